#pragma once

#include "app/CloseFlow.h"
#include "app/DeviceChange.h"
#include "app/DocumentFlows.h"
#include "app/DocumentSession.h"
#include "app/FrameCommands.h"
#include "app/RecentFileList.h"
#include "app/SerialNumberKeeper.h"
#include "app/SettingsStore.h"
#include "link/CommandQueue.h"
#include "link/SerialDevices.h"
#include "operations/DeviceBarModel.h"
#include "operations/MainFrameOperations.h"
#include "operations/MessageLog.h"
#include "operations/OperationsUi.h"

#include <QByteArray>
#include <QMainWindow>

#include <map>
#include <memory>

class QAction;
class QFileSystemWatcher;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace korvane {

class CChildWnd;
class CDisassemblyBar;
class CLockIndicators;
class MessageRecord;
class CDlgBar;
class CMessageBar;
class CProgressDlg;
class CRecoveryKeeper;
class CRunMode;
class CTerminationSignals;
class QtNotificationSink;

// The main window: menus, toolbars, the device bar, the message bar, the progress and run-mode
// windows, and the child window of the open image. A thin shell: GUI-free classes decide every
// rule (CMainFrameOperations, CDeviceBarModel, CDeviceChange, CDocumentFlows, CDocumentSession,
// CSerialNumberKeeper); this class shows their questions and results and keeps the commands'
// enabled state up to date. The prompter shows every message box and question.
class CMainFrame final : public QMainWindow, public OperationsUi, private DocumentWindow, private ClosingWindow {
    Q_OBJECT
public:
    // Message boxes when no prompter is given.
    CMainFrame(COptions& options, const CSettingsStore& store, CancelFlag& cancel, Prompter* prompter = nullptr,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Fills the device bar from the settings, restores the window's layout and shows it.
    void StartUp(bool upgradeAllowed, bool checksumAllowed);
    // Where the port list finds the system's serial ports (the system's by default); before StartUp.
    void SetSerialDevices(std::unique_ptr<SerialDeviceSource> source) { serialDevices_ = std::move(source); }
    // Opens an image file as File Open does after its dialog; false when it was not opened.
    bool OpenFile(const std::filesystem::path& path);
    bool OpenFile(const QString& path);
    // A later start's request: the window comes to the front and opens the file, if one is
    // named (the bytes the file system knows it by).
    void Activate(const QByteArray& file);
    // Compare with file: loads the file for the image's device and marks the image's cells as
    // a verify would, logging the count; the image's values stay. False when it did not load.
    bool CompareWithFile(const QString& path);
    // Keeps a recovery copy of the unsaved image in the folder; OfferRecoveryCopies asks about
    // the copies an earlier run left there.
    void KeepRecoveryCopies(const std::filesystem::path& folder);
    void OfferRecoveryCopies();
    CRecoveryKeeper* Recovery() const { return recovery_; }
    // "Save messages...": the current log written to the file; false (with a message) on failure.
    bool SaveMessages(const QString& path);

    QAction* Action(int commandId) const;
    CMainFrameOperations& Operations() { return *operations_; }
    CMessageLog& Log() { return log_; }
    CDocumentSession& Session() { return session_; }
    CDlgBar* DeviceBar() const { return deviceBar_; }
    CMessageBar* MessageBar() const { return messageBar_; }
    CDisassemblyBar* DisassemblyBar() const { return disassemblyBar_; }
    CProgressDlg* ProgressDialog() const { return progress_; }
    CRunMode* RunModeDialog() const { return runMode_; }
    CChildWnd* ChildWindow() const { return child_; }
    BoardQueue& Queue() { return *queue_; }
    const CRecentFileList& RecentFiles() const { return recent_; }
    // The status bar's chip counters.
    QLabel* CountersLabel() const { return counters_; }
    CLockIndicators* LockIndicators() const { return lockIndicators_; }
    // Whether closing wrote the settings (the eight values and the layout).
    bool SettingsSaved() const { return closeFlow_.SettingsSaved(); }
    // How the window ended, for the exit code and standard error.
    const CCloseFlow& Ending() const { return closeFlow_; }
    // The requests to end from outside: the signals and the desktop session's end.
    void EndOnRequests(CTerminationSignals& requests);
    // The file of the serial numbers of the window's writes, beside the settings.
    std::filesystem::path SerialNumberFile() const;

    // OperationsUi
    void ShowMessage(std::string_view text, MessageIcon icon) override { prompter_->ShowMessage(text, icon); }
    bool AskYesNo(std::string_view text, MessageIcon icon) override { return prompter_->AskYesNo(text, icon); }
    Answer AskYesNoCancel(std::string_view text, MessageIcon icon) override {
        return prompter_->AskYesNoCancel(text, icon);
    }
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest& request) override;
    std::string DeviceBarDevice() const override { return deviceBarModel_.GetSelectedDevice(); }
    bool ConfirmPlacement(const SocketPlacement& placement) override;
    CHexDoc* ActiveDocument() override { return session_.Document(); }
    std::string DocumentName(const CHexDoc&) override { return session_.Name(); }
    bool SaveModifiedDocuments() override { return flows_.SaveModified(); }
    void CloseAllDocuments() override { flows_.Close(); }
    CHexDoc* NewDocument() override { return flows_.NewImage(); }
    void CloseDocument(CHexDoc&) override { CloseAllDocuments(); }
    void RefreshViews() override;
    bool LayOutImageForDeviceBar() override;
    void ShowProgress(const ProgressModel& progress) override;
    void ShowRunMode(bool on) override;
    void ShowMode(bool upgrade) override;

public slots:
    // Every command of the menus and toolbars, by its id.
    void RunCommand(int commandId);
    // Re-reads every command's enabled state: after a command, when a run ends, when the
    // image or the device changes.
    void UpdateCommandStates();
    // Closes the window as its close box does, but asks nothing and closes any question that is
    // open: unsaved work stays in its recovery copy, a running transfer is stopped at the end of
    // a block (a signal to end, named by `request`).
    void EndWithoutQuestion(const QString& request = QStringLiteral("a request"));
    // The desktop session asks to save what there is before it ends: the recovery copy and the
    // settings are written, the window stays until the session ends it.
    void CommitSession() { closeFlow_.CommitSession(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A .hex or .bin file dropped on the window opens as File > Open opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateBars();
    void FillViewMenu();
    QAction* AddAction(int id, const QString& text, const QKeySequence& shortcut = {});
    // Every key the desktop binds to the command (Copy is Ctrl+C and Ctrl+Insert).
    QAction* AddAction(int id, const QString& text, QKeySequence::StandardKey keys);
    bool IsEnabled(int commandId, bool running) const;
    void OnRunEnded();
    // The device bar's device changed: the image follows it, or the bar goes back.
    DeviceChangeResult OnDeviceChanged(DeviceChangeCause cause);
    void UpdateMismatchCounts();
    // The port list follows the adapters plugged in and out.
    void RefreshPorts();
    void WatchPortFolders();
    void OnLogLineActivated(int row);

    void FileOpen();
    void CompareFile();
    void AskSaveMessages();
    void KeepMessageRecord();
    QString DroppedImageFile(const QMimeData* mime) const;
    void CloseChildWindow();
    QString AskFileToRead(const QString& title);
    void MakeRoomForDisassembly();
    void UpdateTitle();
    void RebuildRecentMenu();

    // DocumentWindow
    bool ImageInUse() const override;
    std::optional<std::filesystem::path> AskSaveAsPath(const std::string& suggestedName) override;
    void HideDocument() override;
    void DocumentClosed() override;
    void ShowDocument() override;
    void DocumentSaved() override;
    void WatchFile(const std::filesystem::path& path) override;
    void RecentFilesChanged() override;
    // ClosingWindow
    bool SettleChanges() override { return flows_.SaveModified(); }
    void CloseQuestions() override;
    void DeliverResults() override;
    FileResult KeepUnsaved() override;
    void DropCopy() override;
    bool SaveSettings(bool withLayout) override;

    void MacroManager();
    void DeviceConfiguration();
    void SerialNumbers();
    void ShowCounters();
    void Help();
    QString FileDialogFolder() const;

    COptions& options_;
    const CSettingsStore& store_;
    CancelFlag& cancel_;
    std::unique_ptr<Prompter> ownPrompter_;
    Prompter* prompter_;
    CMessageLog log_;
    std::unique_ptr<QtNotificationSink> sink_;
    CDocumentSession session_;
    CRecentFileList recent_;
    CDeviceBarModel deviceBarModel_;
    CDeviceChange deviceChange_;
    CDocumentFlows flows_;
    // After everything its worker uses (the sink, the image), so it is stopped before they go.
    std::unique_ptr<CCommandQueue> queue_;
    BoardContext context_;
    std::unique_ptr<CMainFrameOperations> operations_;
    std::unique_ptr<CSerialNumberKeeper> serialNumbers_;
    CCloseFlow closeFlow_;

    std::map<int, QAction*> actions_;
    QMenu* recentMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QAction* statusToggle_ = nullptr;
    std::map<int, QToolBar*> toolBars_;
    CDlgBar* deviceBar_ = nullptr;
    CMessageBar* messageBar_ = nullptr;
    CDisassemblyBar* disassemblyBar_ = nullptr;
    CProgressDlg* progress_ = nullptr;
    CRunMode* runMode_ = nullptr;
    QStackedWidget* central_ = nullptr;
    QLabel* emptyPage_ = nullptr;
    QLabel* counters_ = nullptr;
    CChildWnd* child_ = nullptr;
    QLabel* mismatchCounts_ = nullptr;
    CLockIndicators* lockIndicators_ = nullptr;  // CAP, NUM, SCRL
    QFileSystemWatcher* watcher_ = nullptr;  // the open file
    std::unique_ptr<SerialDeviceSource> serialDevices_ = std::make_unique<SystemSerialDevices>();
    QFileSystemWatcher* portWatcher_ = nullptr;
    std::unique_ptr<MessageRecord> record_;  // the log kept in a file, when the settings name one
    bool recordFailed_ = false;
    CRecoveryKeeper* recovery_ = nullptr;
};

}  // namespace korvane
