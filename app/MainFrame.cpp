#include "app/MainFrame.h"

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/HelpLocation.h"
#include "app/LockIndicators.h"
#include "app/QtNotificationSink.h"
#include "app/SerialNumberDlg.h"
#include "app/WindowPlacement.h"
#include "automation/Macro.h"
#include "catalogue/DeviceTable.h"
#include "code/windows/DisassemblyBar.h"
#include "config/DeviceConfigurationRule.h"
#include "config/windows/DeviceConfiguration.h"
#include "editor/FileView.h"
#include "editor/HexMemDlg.h"
#include "image/DocumentFile.h"
#include "image/ImageCompare.h"
#include "operations/MessageRecord.h"
#include "operations/NotificationTexts.h"
#include "operations/windows/AboutDlg.h"
#include "operations/windows/Artwork.h"
#include "operations/windows/Diagram.h"
#include "operations/windows/MacroDlg.h"
#include "operations/windows/MessageBar.h"
#include "operations/windows/ProgressDlg.h"
#include "operations/windows/QtPrompter.h"
#include "operations/windows/RunModeDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace korvane {
namespace {

constexpr int kSeparator = 0;
constexpr auto kCloseWait = std::chrono::milliseconds(3000);

struct ToolBarLayout {
    const char* title;
    const char* objectName;
    int toggleId;
    const char* toggleText;
    std::vector<int> buttons;
};

// The four toolbars in the order they share their row; 0 is a separator.
const std::vector<ToolBarLayout>& ToolBars() {
    static const std::vector<ToolBarLayout> bars{
        {QT_TRANSLATE_NOOP("korvane::CMainFrame", "Main"), "MainBar", 59392,
         QT_TRANSLATE_NOOP("korvane::CMainFrame", "File Operations"),
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, kSeparator, ID_RUN_DEFAULT_MACRO, kSeparator, ID_APP_ABOUT}},
        {QT_TRANSLATE_NOOP("korvane::CMainFrame", "Edit"), "EditBar", 32824,
         QT_TRANSLATE_NOOP("korvane::CMainFrame", "Edit"),
         {kEditFill, kEditCopy, kEditGoToAddress, ID_DEVICE_CONFIGURATION, ID_CALCULATE_CHECKSUM}},
        {QT_TRANSLATE_NOOP("korvane::CMainFrame", "Special"), "SpecialBar", 32825,
         QT_TRANSLATE_NOOP("korvane::CMainFrame", "System"),
         {ID_BOARD_INFO, ID_CLEAR_MESSAGES, ID_CHECK_CONNECTION, ID_RUN_MODE, ID_SELECT_MODE}},
        {QT_TRANSLATE_NOOP("korvane::CMainFrame", "Operations"), "OperationsBar", 32823,
         QT_TRANSLATE_NOOP("korvane::CMainFrame", "Operations"),
         {ID_ERASE, ID_BLANK_CHECK, ID_READ_DEVICE, ID_WRITE_DEVICE, ID_VERIFY_DEVICE}},
    };
    return bars;
}

QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

std::string ToStd(const QString& text) { return text.toStdString(); }

ScreenArea Area(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Tried on a hidden stand-in first, so that a placement no screen can show is never applied.
bool PlacementFitsScreens(const QByteArray& placement) {
    QWidget probe;
    if (placement.isEmpty() || !probe.restoreGeometry(placement)) return false;
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(Area(screen->availableGeometry()));
    return PlacementFits(Area(probe.normalGeometry()), screens);
}

// A name from a dialog or a drop, as the file system spells it.
std::filesystem::path LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// For messages only: a name that is not valid text shows replacement characters.
QString ShownPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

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
      queue_(std::make_unique<CCommandQueue>([this] {
          return PortTarget{options_.ResolvePort(options_.commPort), DefaultPortPath};
      })),
      context_{*queue_, cancel_, *sink_, *prompter_, options_},
      operations_(std::make_unique<CMainFrameOperations>(context_, *this, log_)) {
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
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &CMainFrame::OnFileChangedOnDisk);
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
    LoadSerialNumbers();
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

// ---- construction ----

QAction* CMainFrame::AddAction(int id, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setToolTip(Plain(text));
    action->setStatusTip(Plain(text));
    action->setIcon(CommandIcon(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = action;
    return action;
}

QAction* CMainFrame::AddAction(int id, const QString& text, QKeySequence::StandardKey keys) {
    QAction* action = AddAction(id, text);
    action->setShortcuts(keys);
    return action;
}

void CMainFrame::CreateActions() {
    AddAction(ID_FILE_NEW, tr("&New"), QKeySequence::New);
    AddAction(ID_FILE_OPEN, tr("&Open..."), QKeySequence::Open);
    AddAction(ID_FILE_CLOSE, tr("&Close"));
    AddAction(ID_FILE_SAVE, tr("&Save"), QKeySequence::Save);
    AddAction(ID_FILE_SAVE_AS, tr("Save &As..."));
    AddAction(ID_APP_EXIT, tr("E&xit"), QKeySequence::Quit);

    AddAction(kEditUndo, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddAction(kEditRedo, tr("&Redo"))->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y),
                                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    AddAction(kEditCopy, tr("&Copy"), QKeySequence::Copy);
    AddAction(kEditPaste, tr("&Paste"), QKeySequence::Paste);
    AddAction(kEditFind, tr("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    AddAction(kEditFindNext, tr("Find next"), QKeySequence(Qt::CTRL | Qt::Key_G));
    AddAction(kEditFindPrevious, tr("Find previous"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    AddAction(kEditFill, tr("Fill"));
    AddAction(kEditCopyLocations, tr("Copy locations"));
    AddAction(kEditGoToAddress, tr("Go to address"));
    AddAction(kEditNextMismatch, tr("Next mismatch"), QKeySequence(Qt::Key_F3));
    AddAction(kEditPreviousMismatch, tr("Previous mismatch"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    AddAction(ID_EDIT_COMPARE, tr("Compare with file..."));
    AddAction(ID_DEVICE_CONFIGURATION, tr("Device configuration"));
    AddAction(ID_CALCULATE_CHECKSUM, tr("Calculate Checksum"));

    AddAction(ID_READ_DEVICE, tr("Read Device"));
    AddAction(ID_WRITE_DEVICE, tr("Write Device"));
    AddAction(ID_VERIFY_DEVICE, tr("Verify Device"));
    AddAction(ID_BLANK_CHECK, tr("Blank check"));
    AddAction(ID_ERASE, tr("Erase"));
    AddAction(ID_RUN_DEFAULT_MACRO, tr("Run Default Macro File"));
    AddAction(ID_MACRO_MANAGER, tr("Macro Manager"));
    AddAction(ID_SERIAL_NUMBERS, tr("Serial Numbers..."));
    AddAction(ID_RESET_COUNTERS, tr("Reset counters"));

    AddAction(ID_BOARD_INFO, tr("Board Info"));
    AddAction(ID_CHECK_CONNECTION, tr("Check connection"));
    AddAction(ID_RUN_MODE, tr("Run Mode"))->setIcon(RunModeIcon(false));
    AddAction(ID_SELECT_MODE, tr("Select Mode"))->setIcon(SelectModeIcon(false));
    AddAction(ID_CLEAR_MESSAGES, tr("Clear All Messages"));

    AddAction(ID_HELP, tr("Help"), QKeySequence::HelpContents);
    AddAction(ID_APP_ABOUT, tr("&About Korvane..."));
}

void CMainFrame::CreateMenus() {
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == kSeparator) menu->addSeparator();
            else menu->addAction(actions_.at(id));
        }
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, kSeparator});
    recentMenu_ = file;
    recentSeparator_ = file->addSeparator();
    add(file, {ID_APP_EXIT});
    RebuildRecentMenu();

    add(menuBar()->addMenu(tr("&Edit")),
        {kEditUndo, kEditRedo, kSeparator, kEditCopy, kEditPaste, kSeparator, kEditFill, kEditCopyLocations,
         kEditGoToAddress, kSeparator, kEditFind, kEditFindNext, kEditFindPrevious, kSeparator, kEditNextMismatch,
         kEditPreviousMismatch, ID_EDIT_COMPARE, kSeparator, ID_DEVICE_CONFIGURATION, ID_CALCULATE_CHECKSUM});
    viewMenu_ = menuBar()->addMenu(tr("&View"));  // filled once the bars exist
    add(menuBar()->addMenu(tr("&Operations")),
        {ID_READ_DEVICE, ID_WRITE_DEVICE, ID_VERIFY_DEVICE, ID_BLANK_CHECK, ID_ERASE, kSeparator, ID_RUN_DEFAULT_MACRO,
         kSeparator, ID_SERIAL_NUMBERS});
    add(menuBar()->addMenu(tr("&Special")),
        {ID_BOARD_INFO, ID_CHECK_CONNECTION, ID_RUN_MODE, ID_SELECT_MODE, kSeparator, ID_CLEAR_MESSAGES});
    add(menuBar()->addMenu(tr("&Help")), {ID_HELP, kSeparator, ID_APP_ABOUT});
}

void CMainFrame::CreateToolBars() {
    for (const ToolBarLayout& layout : ToolBars()) {
        QToolBar* bar = addToolBar(tr(layout.title));
        bar->setObjectName(QString::fromLatin1(layout.objectName));
        bar->setIconSize(QSize(21, 21));
        bar->setAccessibleName(tr(layout.title));
        for (int id : layout.buttons) {
            if (id == kSeparator) bar->addSeparator();
            else bar->addAction(actions_.at(id));
        }
        QAction* toggle = bar->toggleViewAction();
        toggle->setText(tr(layout.toggleText));
        toolBars_[layout.toggleId] = bar;
        // The "»" button that shows the buttons a narrow window has no room for.
        if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(tr("More %1 buttons").arg(tr(layout.title)));
    }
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

    QMenu* view = viewMenu_;
    for (const ToolBarLayout& layout : ToolBars()) view->addAction(toolBars_.at(layout.toggleId)->toggleViewAction());
    statusToggle_ = view->addAction(tr("&Status Bar"));
    statusToggle_->setCheckable(true);
    statusToggle_->setChecked(true);
    connect(statusToggle_, &QAction::toggled, statusBar(), &QWidget::setVisible);
    QAction* messagesToggle = messageBar_->toggleViewAction();
    messagesToggle->setText(tr("Messages window"));
    view->addAction(messagesToggle);
    QAction* settingsToggle = deviceBar_->toggleViewAction();
    settingsToggle->setText(tr("Settings window"));
    view->addAction(settingsToggle);
    QAction* disassemblyToggle = disassemblyBar_->toggleViewAction();
    disassemblyToggle->setText(tr("Disassembly window"));
    view->addAction(disassemblyToggle);
    view->addSeparator();
    view->addAction(actions_.at(ID_MACRO_MANAGER));
    view->addAction(actions_.at(ID_RESET_COUNTERS));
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

// ---- commands ----

QAction* CMainFrame::Action(int commandId) const {
    const auto it = actions_.find(commandId);
    if (it != actions_.end()) return it->second;
    if (commandId == ID_VIEW_STATUS_BAR) return statusToggle_;
    const auto bar = toolBars_.find(commandId);
    return bar != toolBars_.end() ? bar->second->toggleViewAction() : nullptr;
}

void CMainFrame::RunCommand(int commandId) {
    if (QAction* action = Action(commandId); action && !action->isEnabled()) return;
    if (IsEditCommand(commandId)) {
        if (child_) child_->View()->RunEditCommand(commandId);
        UpdateCommandStates();
        return;
    }
    switch (commandId) {
    case ID_FILE_NEW: FileNew(); break;
    case ID_FILE_OPEN: FileOpen(); break;
    case ID_FILE_CLOSE:
        if (SaveModifiedDocuments()) CloseAllDocuments();
        break;
    case ID_FILE_SAVE: FileSave(); break;
    case ID_FILE_SAVE_AS: FileSaveAs(); break;
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: CAboutDlg(this).exec(); break;
    case ID_HELP: Help(); break;
    case ID_DEVICE_CONFIGURATION: DeviceConfiguration(); break;
    case ID_SERIAL_NUMBERS: SerialNumbers(); break;
    case ID_RESET_COUNTERS:
        operations_->Production().Counters().Reset();
        ShowCounters();
        break;
    case ID_EDIT_COMPARE: CompareFile(); break;
    case ID_READ_DEVICE: operations_->OnRead(); break;
    case ID_WRITE_DEVICE: operations_->OnWrite(); break;
    case ID_VERIFY_DEVICE: operations_->OnVerify(); break;
    case ID_BLANK_CHECK: operations_->OnBlankCheck(); break;
    case ID_ERASE: operations_->OnErase(); break;
    case ID_BOARD_INFO: operations_->OnBoardInfo(); break;
    case ID_CHECK_CONNECTION: operations_->OnCheckConnection(); break;
    case ID_RUN_MODE: operations_->OnRunModeToggle(); break;
    case ID_SELECT_MODE: operations_->OnSelectMode(); break;
    case ID_CALCULATE_CHECKSUM: operations_->OnChecksum(); break;
    case ID_CLEAR_MESSAGES: operations_->OnClearMessages(); break;
    case ID_MACRO_MANAGER: MacroManager(); break;
    case ID_RUN_DEFAULT_MACRO: operations_->RunDefaultMacroFile(options_.defMacroPath); break;
    default: break;
    }
    UpdateCommandStates();
}

bool CMainFrame::IsEnabled(int commandId, bool running) const {
    const bool hasDocument = session_.HasDocument();
    if (IsEditCommand(commandId)) return child_ && !running && child_->View()->IsEditCommandEnabled(commandId);
    switch (commandId) {
    // The worker reads and writes the image during a run: it must not change or go away.
    case ID_FILE_NEW:
    case ID_FILE_OPEN: return !running;
    case ID_FILE_CLOSE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: return hasDocument && !running;
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
    case ID_RESET_COUNTERS:
    case ID_HELP: return true;
    case ID_SERIAL_NUMBERS: return !running;
    case ID_EDIT_COMPARE: return hasDocument && !running;
    case ID_DEVICE_CONFIGURATION: return IsDeviceConfigurationEnabled(DeviceBarDevice(), hasDocument, running);
    default: return operations_->IsCommandEnabled(static_cast<CommandId>(commandId));
    }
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
    if (changedWhileInUse_ && session_.HasDocument()) OnFileChangedOnDisk(QString::fromStdString(session_.Path().string()));
    changedWhileInUse_ = false;
}

void CMainFrame::ShowCounters() {
    counters_->setText(QString::fromStdString(operations_->Production().Counters().Text()));
}

DeviceChangeResult CMainFrame::OnDeviceChanged(DeviceChangeCause cause) {
    const DeviceChangeResult result = deviceChange_.Apply(cause, [this] { return FileSave(); });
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

Answer CMainFrame::AskYesNoCancel(std::string_view text, MessageIcon icon) {
    return QtPrompter(this).AskYesNoCancel(text, icon);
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

bool CMainFrame::SaveModifiedDocuments() {
    if (!session_.IsModified()) return true;
    const auto answer = QMessageBox::question(
        this, tr("Korvane"), tr("Save changes to %1?").arg(QString::fromStdString(session_.Name())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    return answer == QMessageBox::No || FileSave();
}

void CMainFrame::CloseChildWindow() {
    if (!child_) return;
    disassemblyBar_->Attach(nullptr, nullptr);
    central_->removeWidget(child_);
    delete child_;
    child_ = nullptr;
}

bool CMainFrame::ImageInUse() const { return queue_->IsRunning() || QApplication::activeModalWidget() != nullptr; }

void CMainFrame::CloseAllDocuments() {
    CloseChildWindow();
    session_.Close();
    WatchDocumentFile();
    UpdateTitle();
    UpdateCommandStates();
}

CHexDoc* CMainFrame::NewDocument() {
    CloseAllDocuments();
    session_.New(DeviceBarDevice());
    ShowDocument();
    return session_.Document();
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

// ---- documents ----

void CMainFrame::ShowDocument() {
    CHexDoc* doc = session_.Document();
    if (!doc) return;
    child_ = new CChildWnd(*doc, options_, central_);
    child_->View()->SetPrompter(*prompter_);
    connect(child_->View(), &CFileView::modifiedChanged, this, &CMainFrame::UpdateTitle);
    connect(child_->View(), &CFileView::modifiedChanged, this, &CMainFrame::UpdateCommandStates);
    disassemblyBar_->Attach(child_->View(), doc);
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

void CMainFrame::FileNew() {
    if (!SaveModifiedDocuments()) return;
    NewDocument();
}

// The changes are settled once, before the file is chosen; a cancelled choice keeps the image.
void CMainFrame::FileOpen() {
    if (!SaveModifiedDocuments()) return;
    const QString path = AskFileToRead(tr("Open"));
    if (!path.isEmpty()) LoadFile(LocalPath(path));
}

void CMainFrame::CompareFile() {
    const QString path = AskFileToRead(tr("Compare with file"));
    if (!path.isEmpty()) CompareWithFile(path);
}

bool CMainFrame::CompareWithFile(const QString& path) {
    CHexDoc* doc = session_.Document();
    if (!doc || queue_->IsRunning()) return false;
    CHexDoc file;
    if (!LoadDocument(file, ToStd(path), doc->GetDeviceName(), *prompter_).IsOk()) return false;
    log_.Add(VerifyCountLine(CompareWithFileImage(*doc, file, !IsHexFileName(ToStd(path)))));
    RefreshViews();  // the marks are a result, not an edit
    return true;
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
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile()) return {};
    const QString path = mime->urls().constFirst().toLocalFile();
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("hex") || suffix == QLatin1String("bin") ? path : QString();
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

void CMainFrame::WatchDocumentFile(const std::string& content) {
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    watchedContent_.clear();
    if (!session_.HasDocument() || session_.Path().empty()) return;
    const QString path = QString::fromStdString(session_.Path().string());
    // The load or save that just happened usually has the bytes already.
    if (!content.empty()) {
        watchedContent_ = QByteArray::fromStdString(content);
    } else if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        watchedContent_ = file.readAll();
    }
    watcher_->addPath(path);
}

void CMainFrame::OnFileChangedOnDisk(const QString& path) {
    if (!session_.HasDocument() || path != QString::fromStdString(session_.Path().string())) return;
    // A build often writes a new file in the old one's place: watch the new one.
    if (!watcher_->files().contains(path) && QFileInfo::exists(path)) watcher_->addPath(path);
    // A change while the image is in use is looked at when the run ends.
    if (ImageInUse()) {
        changedWhileInUse_ = true;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;  // gone or half written: the next change tells
    const QByteArray content = file.readAll();
    if (content == watchedContent_) return;
    watchedContent_ = content;
    const bool modified = session_.IsModified();
    if (modified || !options_.reloadChangedFile) {
        const QString question = modified ? tr("%1 has changed on disk. Reload it and lose your changes?")
                                          : tr("%1 has changed on disk. Reload it?");
        if (!prompter_->AskYesNo(question.arg(path).toStdString(), MessageIcon::Question)) return;
    }
    // A file that does not load (a build still writing it) leaves the image open as it was.
    CloseChildWindow();
    const FileResult reloaded = session_.Reload(DeviceBarDevice());
    ShowDocument();
    WatchDocumentFile(reloaded.content);
}

QString CMainFrame::AskFileToRead(const QString& title) {
    QFileDialog dialog(this, title, FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters{tr("Hex Files (*.hex)"), tr("All Files (*)")};
    dialog.setNameFilters(filters);
    if (options_.filterIndex >= 1 && options_.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(options_.filterIndex - 1));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The filter the user leaves selected is kept whether the dialog ends with OK or Cancel.
    options_.filterIndex = static_cast<std::int32_t>(filters.indexOf(dialog.selectedNameFilter()) + 1);
    return chosen ? dialog.selectedFiles().constFirst() : QString();
}

bool CMainFrame::OpenFile(const QString& path) { return OpenFile(LocalPath(path)); }

bool CMainFrame::OpenFile(const std::filesystem::path& path) {
    // A file handed over by a second start may come while a dialog or a run holds the image.
    if (ImageInUse()) {
        prompter_->ShowMessage(tr("%1 was not opened: the open image is in use. Finish the board operation or "
                                  "close the dialog, then open it again.")
                                   .arg(ShownPath(path))
                                   .toStdString(),
                               MessageIcon::Warning);
        return false;
    }
    return SaveModifiedDocuments() && LoadFile(path);
}

bool CMainFrame::LoadFile(const std::filesystem::path& path) {
    CloseAllDocuments();
    const FileResult result = session_.Open(path, DeviceBarDevice());
    const bool opened = result.IsOk();
    if (opened) ShowDocument();
    WatchDocumentFile(result.content);
    RememberRecent(opened ? session_.Path().string() : path.string(), opened);
    return opened;
}

void CMainFrame::Activate(const QByteArray& file) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (!file.isEmpty()) OpenFile(std::filesystem::path(file.toStdString()));
}

bool CMainFrame::FileSave() {
    if (session_.Path().empty()) return FileSaveAs();
    return SaveTo(session_.Path());
}

bool CMainFrame::FileSaveAs() {
    QFileDialog dialog(this, tr("Save As"), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("Hex Files (*.hex)")});
    dialog.setDefaultSuffix(QStringLiteral("hex"));
    dialog.selectFile(QString::fromStdString(session_.ShortName()));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    options_.filterIndex = 1;
    return chosen && SaveTo(LocalPath(dialog.selectedFiles().constFirst()));
}

bool CMainFrame::SaveTo(const std::filesystem::path& path) {
    const FileResult saved = session_.Save(path, DeviceBarDevice());
    if (!saved.IsOk()) return false;
    RememberRecent(session_.Path().string(), true);
    if (child_) child_->View()->MarkSaved();
    WatchDocumentFile(saved.content);
    RefreshViews();
    UpdateTitle();
    return true;
}

void CMainFrame::RememberRecent(const std::string& path, bool opened) {
    if (opened) recent_.Add(path);
    else recent_.Remove(path);
    std::string error;
    if (!store_.SaveRecentFiles(recent_.Files(), error)) log_.AddMessage(error, MsgError);
    RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
    for (QAction* action : recentMenu_->actions()) {
        if (!action->property("recentFile").isValid()) continue;
        recentMenu_->removeAction(action);
        action->deleteLater();
    }
    int number = 0;
    for (const std::string& file : recent_.Files()) {
        const QString path = QString::fromStdString(file);
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(++number).arg(path), recentMenu_);
        action->setProperty("recentFile", path);
        connect(action, &QAction::triggered, this, [this, file] {
            if (IsEnabled(ID_FILE_OPEN, queue_->IsRunning())) OpenFile(std::filesystem::path(file));
            UpdateCommandStates();
        });
        recentMenu_->insertAction(recentSeparator_, action);
    }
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
    deviceBarModel_.ShowDevice(doc->GetDeviceName());
    deviceBar_->Sync();
    if (EditDeviceConfiguration(*doc, *prompter_, this) == ConfigurationResult::Stored) {
        if (child_) child_->View()->RecordEdit();
        RefreshViews();
        UpdateTitle();
    }
}

std::filesystem::path CMainFrame::SerialNumberFile() const { return store_.File().parent_path() / "Serial.conf"; }

// A missing file is a batch not set up yet. One that cannot be read may be a numbered batch:
// writes are refused until it is fixed, so that no chip goes out without its number.
void CMainFrame::LoadSerialNumbers() {
    operations_->Production().SetSerialNumbers({});
    serialLock_.reset();
    const std::filesystem::path file = SerialNumberFile();
    if (!std::filesystem::exists(file)) return;
    // Locked before it is read, so another program's numbers are settled first.
    auto lock = std::make_unique<CSerialNumberLock>();
    std::string lockError, error;
    const bool locked = lock->Acquire(file, lockError);
    SerialNumberSetting setting;
    if (!LoadSerialNumberFile(file, setting, error)) {
        error += tr(". Writes are refused until the serial numbers are fixed: correct the file (it needs a line "
                    "next=NUMBER) or delete it, then open Operations > Serial Numbers...")
                     .toStdString();
        log_.AddMessage(error, MsgError);
        operations_->Production().RefuseWrites(error);
        return;
    }
    if (!setting.enabled || !setting.place) return;
    auto batch = std::make_unique<CSerialNumberBatch>(file, setting);
    if (locked) {
        serialLock_ = std::move(lock);
    } else {
        // Another program hands out these numbers: the window's writes are refused, not unnumbered.
        log_.AddMessage(lockError, MsgError);
        batch->Stop(lockError);
    }
    operations_->Production().SetSerialNumbers(std::move(batch));
}

// Only the holder of the batch's lock changes it, from what the file holds now: a batch another
// program is numbering, or one that cannot be read, is never overwritten with stale numbers.
void CMainFrame::SerialNumbers() {
    // A batch refused for its file is read again: the file may have been fixed by hand.
    if (operations_->Production().WritesRefused()) LoadSerialNumbers();
    const std::filesystem::path file = SerialNumberFile();
    std::string error;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    CSerialNumberLock lock;
    if (!serialLock_ && !lock.Acquire(file, error)) {
        prompter_->ShowMessage(error, MessageIcon::Error);
        return;
    }
    SerialNumberSetting setting;
    const CSerialNumberBatch* batch = operations_->Production().SerialNumbers();
    if (batch && serialLock_) {
        setting = batch->Saved();
    } else if (std::filesystem::exists(file) && !LoadSerialNumberFile(file, setting, error)) {
        prompter_->ShowMessage(error, MessageIcon::Error);
        return;
    }
    CSerialNumberDlg dialog(setting, DeviceBarDevice(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (!SaveSerialNumberFile(file, dialog.Setting(), error)) {
        prompter_->ShowMessage(error, MessageIcon::Error);
        return;
    }
    lock.Release();
    LoadSerialNumbers();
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

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveModifiedDocuments()) {
        event->ignore();
        return;
    }
    // A run still busy after the wait is left to the queue, which stops it; the layout is
    // then not saved.
    std::optional<WindowLayout> layout;
    if (!queue_->IsRunning() || queue_->WaitForRunEnd(kCloseWait)) {
        const QByteArray geometry = saveGeometry();
        const QByteArray state = saveState();
        layout = WindowLayout{std::string(geometry.constData(), static_cast<std::size_t>(geometry.size())),
                              std::string(state.constData(), static_cast<std::size_t>(state.size())),
                              statusToggle_->isChecked()};
    }
    // The settings are written once, here; a failed write is tried again, and reported, at exit.
    std::string error;
    settingsSaved_ = store_.SaveAtExit(options_, layout, error);
    progress_->hide();
    runMode_->hide();
    event->accept();
}

}  // namespace korvane
