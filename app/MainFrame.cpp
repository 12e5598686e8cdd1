#include "app/MainFrame.h"

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/HelpLocation.h"
#include "app/LockIndicators.h"
#include "app/QtNotificationSink.h"
#include "app/RecoveryKeeper.h"
#include "app/SerialNumberDlg.h"
#include "app/TerminationSignals.h"
#include "app/WindowGeometry.h"
#include "automation/Macro.h"
#include "code/windows/DisassemblyBar.h"
#include "code/windows/DisassemblyView.h"
#include "config/windows/DeviceConfiguration.h"
#include "editor/FileView.h"
#include "editor/HexMemDlg.h"
#include "image/DocumentFile.h"
#include "operations/MessageRecord.h"
#include "operations/NotificationTexts.h"
#include "operations/windows/Artwork.h"
#include "operations/windows/Diagram.h"
#include "operations/windows/MacroDlg.h"
#include "operations/windows/MessageBar.h"
#include "operations/windows/ProgressDlg.h"
#include "operations/windows/QtPrompter.h"
#include "operations/windows/RunModeDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QSessionManager>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace korvane {
namespace {

std::string ToStd(const QString& text) { return text.toStdString(); }

// A name from a dialog or a drop, as the file system spells it.
std::filesystem::path LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

CMainFrame::CMainFrame(COptions& options, const CSettingsStore& store, CancelFlag& cancel, Prompter* prompter,
                       QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      store_(store),
      cancel_(cancel),
      ownPrompter_(prompter ? nullptr : std::make_unique<QtPrompter>(this)),
      prompter_(prompter ? prompter : ownPrompter_.get()),
      sink_(std::make_unique<QtNotificationSink>()),
      session_(options, *prompter_),
      recent_(store.LoadRecentFiles()),
      deviceBarModel_(options, *prompter_),
      deviceChange_(session_, deviceBarModel_, *this),
      flows_(session_, deviceBarModel_, options_, recent_, *this, *this),
      queue_(std::make_unique<CCommandQueue>([this] {
          return PortTarget{options_.ResolvePort(options_.commPort), DefaultPortPath};
      })),
      context_{*queue_, cancel_, *sink_, *prompter_, options_},
      operations_(std::make_unique<CMainFrameOperations>(context_, *this, log_)),
      closeFlow_(*this, *queue_, cancel_, log_, operations_->Results().Progress()) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(ProgramIcon());
    setDockOptions(AnimatedDocks | AllowTabbedDocks);

    central_ = new QStackedWidget(this);
    emptyPage_ = new QLabel(tr("No image is open.\nCreate one with File > New, open a file with File > Open,\n"
                               "or read the chip with Operations > Read Device."),
                            central_);
    emptyPage_->setAlignment(Qt::AlignCenter);
    emptyPage_->setEnabled(false);
    central_->addWidget(emptyPage_);
    setCentralWidget(central_);

    CreateActions();
    CreateMenus();
    statusBar()->showMessage(tr("Ready"));
    counters_ = new QLabel(this);
    counters_->setAccessibleName(tr("Counters"));
    counters_->setToolTip(tr("Chips written well and chips that failed since the counters were reset"));
    statusBar()->addPermanentWidget(counters_);
    setAcceptDrops(true);
    KeepMessageRecord();
    if (!store_.LoadProblem().empty()) log_.AddMessage(store_.LoadProblem(), MsgError);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A build often writes a new file in the old one's place: watch the new one.
        if (!watcher_->files().contains(path) && QFileInfo::exists(path)) watcher_->addPath(path);
        flows_.FileChanged(LocalPath(path));
    });
    mismatchCounts_ = new QLabel(statusBar());
    mismatchCounts_->setAccessibleName(tr("Mismatches"));
    statusBar()->addPermanentWidget(mismatchCounts_);
    lockIndicators_ = new CLockIndicators(statusBar());
    statusBar()->addPermanentWidget(lockIndicators_);
    CreateToolBars();
    CreateBars();

    connect(sink_.get(), &QtNotificationSink::notified, this, [this](const std::vector<Notification>& batch) {
        operations_->OnWorkerNotify(batch);
    });
    // The worker says when its run is over; the commands follow at once, without polling.
    queue_->SetRunEndedListener([this] { QMetaObject::invokeMethod(this, [this] { OnRunEnded(); }, Qt::QueuedConnection); });
    serialNumbers_ = std::make_unique<CSerialNumberKeeper>(operations_->Production(), log_,
                                                           store_.File().parent_path() / "Serial.conf");
    serialNumbers_->Load();
    ShowCounters();
    UpdateTitle();
}

CMainFrame::~CMainFrame() {
    queue_->SetRunEndedListener({});
    log_.SetRecorder({});
    // These widgets detach from the image and the log as they go; QWidget would delete them only
    // after our members, the image and the log among them, are gone.
    delete child_;
    delete messageBar_;
}

void CMainFrame::CreateBars() {
    deviceBar_ = new CDlgBar(deviceBarModel_, this);
    addDockWidget(Qt::TopDockWidgetArea, deviceBar_);
    connect(deviceBar_, &CDlgBar::devicePicked, this, [this] { OnDeviceChanged(DeviceChangeCause::Pick); });
    connect(deviceBar_, &CDlgBar::devicesRefilled, this, [this] { OnDeviceChanged(DeviceChangeCause::Refill); });
    connect(deviceBar_, &CDlgBar::selectionChanged, this, &CMainFrame::UpdateCommandStates);
    connect(deviceBar_, &CDlgBar::portListOpening, this, &CMainFrame::RefreshPorts);
    portWatcher_ = new QFileSystemWatcher(this);
    connect(portWatcher_, &QFileSystemWatcher::directoryChanged, this, &CMainFrame::RefreshPorts);

    messageBar_ = new CMessageBar(log_, this);
    addDockWidget(Qt::BottomDockWidgetArea, messageBar_);
    connect(messageBar_, &CMessageBar::saveMessagesRequested, this, &CMainFrame::AskSaveMessages);
    connect(messageBar_->List(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnLogLineActivated(messageBar_->List()->row(item)); });

    // Hidden until the View menu shows it; the bar layout remembers it from then on.
    disassemblyBar_ = new CDisassemblyBar(this);
    addDockWidget(Qt::RightDockWidgetArea, disassemblyBar_);
    disassemblyBar_->hide();

    progress_ = new CProgressDlg(this);
    connect(progress_, &CProgressDlg::stopRequested, this, [this] { operations_->Results().Stop(); });
    connect(progress_, &CProgressDlg::hideRequested, this, [this] { operations_->Results().Hide(); });
    runMode_ = new CRunMode(this);
    connect(runMode_, &CRunMode::exitRequested, this, [this] {
        operations_->OnRunModeDialogClosed();
        UpdateCommandStates();
    });

    FillViewMenu();
}

void CMainFrame::StartUp(bool upgradeAllowed, bool checksumAllowed) {
    operations_->State().upgradeAllowed = upgradeAllowed;
    operations_->State().checksumAllowed = checksumAllowed;
    deviceBarModel_.FillDevices();
    deviceBarModel_.FillManufacturers();
    deviceBarModel_.FillPorts(serialDevices_->List());
    WatchPortFolders();
    deviceBarModel_.SelectFromSettings(true, upgradeAllowed);
    OnDeviceChanged(DeviceChangeCause::StartUp);

    const WindowLayout layout = store_.LoadWindowLayout();
    if (!layout.barState.empty())
        restoreState(QByteArray(layout.barState.data(), static_cast<qsizetype>(layout.barState.size())));
    const QByteArray placement(layout.placement.data(), static_cast<qsizetype>(layout.placement.size()));
    if (!PlacementFitsScreens(placement) || !restoreGeometry(placement)) resize(1000, 680);
    // The image gets the room; the log starts at its own height until the user moves it.
    if (layout.barState.empty()) resizeDocks({messageBar_}, {messageBar_->sizeHint().height()}, Qt::Vertical);
    statusToggle_->setChecked(layout.statusBar);
    UpdateCommandStates();
    show();
}

// ---- command states ----

bool CMainFrame::IsEnabled(int commandId, bool running) const {
    const CHexDoc* image = session_.Document();
    if (IsEditCommand(commandId))
        return IsEditCommandEnabled(child_ && child_->View()->IsEditCommandEnabled(commandId), image, running);
    return IsFrameCommandEnabled(commandId, image, running)
        .value_or(operations_->IsCommandEnabled(static_cast<CommandId>(commandId)));
}

void CMainFrame::UpdateCommandStates() {
    const bool running = queue_->IsRunning();
    if (child_) child_->View()->SetReadOnly(running);
    for (const auto& [id, action] : actions_) action->setEnabled(IsEnabled(id, running));
    deviceBar_->SetDeviceChoiceEnabled(!running);
    UpdateMismatchCounts();
}

void CMainFrame::UpdateMismatchCounts() {
    const std::string summary = child_ ? MismatchSummary(child_->View()->MarkedMemories()) : std::string();
    mismatchCounts_->setText(QString::fromStdString(summary));
    mismatchCounts_->setVisible(!summary.empty());
}

// A double-click on a verify's failure line leads to the first red cell.
void CMainFrame::OnLogLineActivated(int row) {
    const auto& lines = log_.Lines();
    if (!child_ || row < 0 || static_cast<std::size_t>(row) >= lines.size()) return;
    if (IsVerifyFailureLine(lines[static_cast<std::size_t>(row)].text)) child_->View()->GoToFirstMismatch();
}

void CMainFrame::OnRunEnded() {
    sink_->Deliver();  // the run's last cell marks may still wait for their tick
    // A run's marks are not the user's edits; what a read brought in is kept as a change.
    const bool readChangedImage = session_.RunEnded();
    if (child_) child_->View()->AbsorbChanges(readChangedImage);
    // A write's chip is settled before the commands allow the next one.
    operations_->Production().OnRunEnded(queue_->GetExitCode());
    ShowCounters();
    UpdateCommandStates();
    flows_.RunEnded();
}

void CMainFrame::ShowCounters() {
    counters_->setText(QString::fromStdString(operations_->Production().Counters().Text()));
}

DeviceChangeResult CMainFrame::OnDeviceChanged(DeviceChangeCause cause) {
    const DeviceChangeResult result = deviceChange_.Apply(cause, [this] { return flows_.Save(); });
    if (result == DeviceChangeResult::LaidOut && child_) {
        child_->View()->RebuildTabs();
        UpdateTitle();
    }
    deviceBar_->Sync();
    UpdateCommandStates();
    return result;
}

bool CMainFrame::LayOutImageForDeviceBar() {
    return OnDeviceChanged(DeviceChangeCause::Operation) != DeviceChangeResult::Kept;
}

void CMainFrame::RefreshPorts() {
    deviceBarModel_.RefreshPorts(serialDevices_->List());
    deviceBar_->SyncPorts();
    WatchPortFolders();
}

// /dev/serial/by-id comes with the first adapter and goes with the last: watched while it is there.
void CMainFrame::WatchPortFolders() {
    for (const std::filesystem::path& folder : serialDevices_->WatchedFolders()) {
        const QString path = QString::fromStdString(folder.string());
        if (!portWatcher_->directories().contains(path) && QFileInfo(path).isDir()) portWatcher_->addPath(path);
    }
}

// ---- OperationsUi ----

std::optional<MemoryChoice> CMainFrame::ChooseMemories(const MemoryRequest& request) {
    return AskDestinationMemory(request, this);
}

bool CMainFrame::ConfirmPlacement(const SocketPlacement& placement) {
    return CDiagram(placement, this).exec() == QDialog::Accepted;
}

void CMainFrame::CloseChildWindow() {
    if (!child_) return;
    disassemblyBar_->Attach(nullptr, nullptr);
    central_->removeWidget(child_);
    delete child_;
    child_ = nullptr;
}

// ---- DocumentWindow ----

bool CMainFrame::ImageInUse() const { return queue_->IsRunning() || QApplication::activeModalWidget() != nullptr; }

void CMainFrame::HideDocument() {
    CloseChildWindow();
    UpdateTitle();
    UpdateCommandStates();
}

void CMainFrame::DocumentClosed() {
    if (recovery_) recovery_->Changed();
}

void CMainFrame::DocumentSaved() {
    if (child_) child_->View()->MarkSaved();
    RefreshViews();
    UpdateTitle();
}

void CMainFrame::WatchFile(const std::filesystem::path& path) {
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!path.empty()) watcher_->addPath(QFile::decodeName(path.c_str()));
}

void CMainFrame::RecentFilesChanged() {
    std::string error;
    if (!store_.SaveRecentFiles(recent_.Files(), error)) log_.AddMessage(error, MsgError);
    RebuildRecentMenu();
}

std::optional<std::filesystem::path> CMainFrame::AskSaveAsPath(const std::string& suggestedName) {
    QFileDialog dialog(this, tr("Save As"), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("Hex Files (*.hex)")});
    dialog.setDefaultSuffix(QStringLiteral("hex"));
    dialog.selectFile(QString::fromStdString(suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return LocalPath(dialog.selectedFiles().constFirst());
}

void CMainFrame::RefreshViews() {
    if (child_) {
        child_->View()->AbsorbChanges();
        child_->View()->RefreshViews();
    }
    UpdateMismatchCounts();
}

void CMainFrame::ShowProgress(const ProgressModel& progress) { progress_->Show(progress); }

void CMainFrame::ShowRunMode(bool on) {
    runMode_->setVisible(on);
    actions_.at(ID_RUN_MODE)->setIcon(RunModeIcon(on));
    UpdateCommandStates();
}

void CMainFrame::ShowMode(bool upgrade) {
    actions_.at(ID_SELECT_MODE)->setIcon(SelectModeIcon(upgrade));
    UpdateCommandStates();
}

// Opened from the menu, the Disassembly dock gets the width of its lines without cutting the hex
// rows.
void CMainFrame::MakeRoomForDisassembly() {
    const int centralNeeded =
        child_ ? child_->View()->WholeRowWidth() + central_->width() - child_->View()->width() : 0;
    MakeRoomForSideDock(*this, *disassemblyBar_, disassemblyBar_->View()->sizeHint().width(), *central_,
                        centralNeeded);
}

// ---- documents ----

void CMainFrame::ShowDocument() {
    CHexDoc* doc = session_.Document();
    if (!doc) return;
    child_ = new CChildWnd(*doc, options_, central_);
    child_->View()->SetPrompter(*prompter_);
    connect(child_->View(), &CFileView::modifiedChanged, this, &CMainFrame::UpdateTitle);
    connect(child_->View(), &CFileView::modifiedChanged, this, &CMainFrame::UpdateCommandStates);
    disassemblyBar_->Attach(child_->View(), doc);
    if (recovery_) recovery_->Watch(child_->View());
    central_->addWidget(child_);
    central_->setCurrentWidget(child_);
    child_->View()->FocusActiveView();
    UpdateTitle();
    UpdateCommandStates();
}

void CMainFrame::UpdateTitle() {
    if (!session_.HasDocument()) {
        setWindowTitle(tr("Korvane"));
        setWindowModified(false);
        return;
    }
    setWindowTitle(QString::fromStdString(session_.ShortName()) + QStringLiteral("[*] - ") + tr("Korvane"));
    setWindowModified(session_.IsModified());
}

QString CMainFrame::FileDialogFolder() const {
    const QString folder = QString::fromStdString(options_.lastDir);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::currentPath();
}

// The changes are settled once, before the file is chosen; a cancelled choice keeps the image.
void CMainFrame::FileOpen() {
    flows_.OpenChosen([this]() -> std::optional<std::filesystem::path> {
        const QString path = AskFileToRead(tr("Open"));
        return path.isEmpty() ? std::nullopt : std::optional(LocalPath(path));
    });
}

void CMainFrame::CompareFile() {
    const QString path = AskFileToRead(tr("Compare with file"));
    if (!path.isEmpty()) CompareWithFile(path);
}

bool CMainFrame::CompareWithFile(const QString& path) {
    const auto comparison = flows_.CompareWith(LocalPath(path));
    if (!comparison) return false;
    log_.Add(comparison->line);
    if (comparison->marked) RefreshViews();  // the marks are a result, not an edit
    return comparison->marked;
}

void CMainFrame::KeepMessageRecord() {
    if (options_.messageLogFile.empty()) return;
    record_ = std::make_unique<MessageRecord>(options_.messageLogFile);
    log_.SetRecorder([this](const LogLine& line) {
        if (record_->Append(line, std::time(nullptr)) || recordFailed_) return;
        // Said once, after the line being added: the log is in the middle of adding it.
        recordFailed_ = true;
        const std::string text = tr("Cannot write the message log file %1: %2.")
                                     .arg(QString::fromStdString(record_->Path().string()),
                                          QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString();
        QMetaObject::invokeMethod(this, [this, text] { log_.AddMessage(text, MsgError); }, Qt::QueuedConnection);
    });
}

void CMainFrame::AskSaveMessages() {
    QFileDialog dialog(this, tr("Save messages"), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("Text Files (*.txt)"), tr("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveMessages(dialog.selectedFiles().constFirst());
}

// Replaced only once the new text is whole on disk, as every save is.
bool CMainFrame::SaveMessages(const QString& path) {
    const FileResult saved = ReplaceFileContent(ToStd(path), MessagesText(log_.Lines()));
    if (!saved.IsOk()) prompter_->ShowMessage(saved.message, MessageIcon::Error);
    return saved.IsOk();
}

QString CMainFrame::DroppedImageFile(const QMimeData* mime) const {
    std::vector<std::string> paths;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls()) paths.push_back(url.isLocalFile() ? ToStd(url.toLocalFile()) : std::string());
    const std::optional<std::string> file = korvane::DroppedImageFile(paths);
    return file ? QString::fromStdString(*file) : QString();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (IsEnabled(ID_FILE_OPEN, queue_->IsRunning()) && !DroppedImageFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = DroppedImageFile(event->mimeData());
    if (path.isEmpty() || !IsEnabled(ID_FILE_OPEN, queue_->IsRunning())) return;
    event->acceptProposedAction();
    OpenFile(path);
    UpdateCommandStates();
}

QString CMainFrame::AskFileToRead(const QString& title) {
    QFileDialog dialog(this, title, FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters{tr("Hex Files (*.hex)"), tr("All Files (*)")};
    dialog.setNameFilters(filters);
    if (const std::optional<int> remembered = RememberedFilter(options_.filterIndex, static_cast<int>(filters.size())))
        dialog.selectNameFilter(filters.at(*remembered));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    options_.filterIndex = FilterIndexOf(static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return chosen ? dialog.selectedFiles().constFirst() : QString();
}

bool CMainFrame::OpenFile(const QString& path) { return OpenFile(LocalPath(path)); }

bool CMainFrame::OpenFile(const std::filesystem::path& path) { return flows_.Open(path); }

void CMainFrame::Activate(const QByteArray& file) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (!file.isEmpty()) OpenFile(std::filesystem::path(file.toStdString()));
}

// ---- other commands ----

void CMainFrame::MacroManager() {
    CMacroDlg dialog(options_.defMacroPath, *prompter_, this);
    connect(&dialog, &CMacroDlg::defaultMacroPathChanged, this, [this](const QString& path) {
        options_.defMacroPath = ToStd(path);
        std::string error;
        if (!store_.SaveDefaultMacroPath(options_.defMacroPath, error)) log_.AddMessage(error, MsgError);
    });
    if (dialog.exec() == QDialog::Accepted) RunMacro(dialog.MacroText(), *operations_);
}

void CMainFrame::DeviceConfiguration() {
    CHexDoc* doc = session_.Document();
    if (!doc) return;
    // The bar shows the image's device while its configuration is edited.
    deviceChange_.ShowImageDevice();
    deviceBar_->Sync();
    if (EditDeviceConfiguration(*doc, *prompter_, this) == ConfigurationResult::Stored) {
        if (child_) child_->View()->RecordEdit();
        RefreshViews();
        UpdateTitle();
    }
}

std::filesystem::path CMainFrame::SerialNumberFile() const { return serialNumbers_->File(); }

void CMainFrame::SerialNumbers() {
    serialNumbers_->Edit(*prompter_, [this](const SerialNumberSetting& setting) -> std::optional<SerialNumberSetting> {
        CSerialNumberDlg dialog(setting, DeviceBarDevice(), this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Setting();
    });
}

void CMainFrame::Help() {
    const QString folder = QCoreApplication::applicationDirPath();
    const std::filesystem::path page = FindHelpPage(folder.toStdString());
    if (page.empty()) {
        prompter_->ShowMessage(tr("The help page was not found: it belongs in help/index.html beside the program "
                                  "(%1) or in the share/korvane/help folder of its installation.")
                                   .arg(folder)
                                   .toStdString(),
                               MessageIcon::Error);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string()))))
        prompter_->ShowMessage(tr("No program to show %1 was found: open it in a web browser.")
                                   .arg(QString::fromStdString(page.string()))
                                   .toStdString(),
                               MessageIcon::Error);
}

// ---- closing ----

void CMainFrame::KeepRecoveryCopies(const std::filesystem::path& folder) {
    recovery_ = new CRecoveryKeeper(session_, CRecoveryFolder(folder), this);
    connect(recovery_, &CRecoveryKeeper::problem, this, [this](const QString& text) {
        log_.AddMessage(text.toStdString(), MsgError);
    });
}

void CMainFrame::OfferRecoveryCopies() {
    if (!recovery_ || closeFlow_.EndingQuietly()) return;
    recovery_->OfferCopies(this, *prompter_, [this](std::unique_ptr<CHexDoc> doc, const RecoveryInfo& info) {
        if (!flows_.Recover(std::move(doc), info.original)) return false;
        deviceChange_.ShowImageDevice();
        deviceBar_->Sync();
        return true;
    });
    UpdateCommandStates();
}

void CMainFrame::EndOnRequests(CTerminationSignals& requests) {
    connect(&requests, &CTerminationSignals::terminationRequested, this,
            [this](int signal) { EndWithoutQuestion(CTerminationSignals::Name(signal)); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { CommitSession(); });
}

void CMainFrame::EndWithoutQuestion(const QString& request) {
    if (closeFlow_.EndRequested(request.toStdString())) close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!closeFlow_.Closing()) {
        event->ignore();
        return;
    }
    progress_->hide();
    runMode_->hide();
    event->accept();
}

// An open dialog is cancelled as Cancel or Escape would; its event loop ends as the window's does.
void CMainFrame::CloseQuestions() {
    for (int open = 0; open < 16; ++open) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) break;
        dialog->reject();
    }
}

// The run's last notifications may still wait for their tick.
void CMainFrame::DeliverResults() { sink_->Deliver(); }

FileResult CMainFrame::KeepUnsaved() { return recovery_ ? recovery_->EndQuietly() : FileResult::Ok(); }

void CMainFrame::DropCopy() {
    if (recovery_) recovery_->SettledByUser();
}

// The settings are written once, as the window closes; a failed write is tried again, and
// reported, at exit.
bool CMainFrame::SaveSettings(bool withLayout) {
    std::optional<WindowLayout> layout;
    if (withLayout) {
        const QByteArray geometry = saveGeometry();
        const QByteArray state = saveState();
        layout = WindowLayout{std::string(geometry.constData(), static_cast<std::size_t>(geometry.size())),
                              std::string(state.constData(), static_cast<std::size_t>(state.size())),
                              statusToggle_->isChecked()};
    }
    std::string error;
    return store_.SaveAtExit(options_, layout, error);
}

}  // namespace korvane
