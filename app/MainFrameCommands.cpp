/*
 * Builds one QAction per command id into actions_, then lays the File, Edit, View, Operations,
 * Special and Help menus and the four toolbars out of those actions, and sends every trigger to
 * RunCommand. The order of calls matters: CreateActions must run before CreateMenus and
 * CreateToolBars, since both fetch actions with actions_.at, which throws for an id not yet added.
 * FillViewMenu needs toolBars_ filled and the message, device and disassembly bars created.
 * RunCommand drops disabled commands, hands edit commands to the child's view and everything else
 * to the file flows, the operations object or a dialog, then refreshes command states.
 */
#include "app/MainFrame.h"

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "code/windows/DisassemblyBar.h"
#include "editor/FileView.h"
#include "operations/windows/AboutDlg.h"
#include "operations/windows/Artwork.h"
#include "operations/windows/MessageBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// The main window's commands, menus and toolbars: what they are called, their keys and where
// they sit.
namespace korvane {
namespace {

// Any id equal to this in a menu or toolbar list becomes a separator, so no real command in those
// lists can use 0.
constexpr int kSeparator = 0;

// title and toggleText are marked only with QT_TRANSLATE_NOOP in the korvane::CMainFrame context
// and are translated later by tr; toggleId is the key under which the bar is kept in toolBars_,
// and which Action resolves to the bar's show/hide action.
struct ToolBarLayout {
    const char* title;
    const char* objectName;
    int toggleId;
    const char* toggleText;
    std::vector<int> buttons;
};

// The four toolbars in the order they share their row; 0 is a separator.
const std::vector<ToolBarLayout>& ToolBars() {
    // Built once on first use; CreateToolBars and FillViewMenu both walk this same list, so the
    // View menu's toggles come in the bars' order.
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

// Takes its own copy and strips mnemonic marks and ellipses: "&Open..." becomes "Open", "Save
// &As..." becomes "Save As".
QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

}  // namespace

// Assigning into actions_ replaces any earlier action of the same id. A trigger goes through
// RunCommand rather than straight to a handler, so the enabled check there applies to keys as well
// as clicks.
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

// setShortcuts replaces whatever shortcut the basic overload set with the platform's whole list
// for the standard key.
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
    // setShortcuts replaces the list, so Redo answers to both Ctrl+Y and Ctrl+Shift+Z, the first
    // being the one the menu shows.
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
    // The icon AddAction took from CommandIcon is overwritten here with the mode icon in its false
    // state.
    AddAction(ID_RUN_MODE, tr("Run Mode"))->setIcon(RunModeIcon(false));
    AddAction(ID_SELECT_MODE, tr("Select Mode"))->setIcon(SelectModeIcon(false));
    AddAction(ID_CLEAR_MESSAGES, tr("Clear All Messages"));

    AddAction(ID_HELP, tr("Help"), QKeySequence::HelpContents);
    AddAction(ID_APP_ABOUT, tr("&About Korvane..."));
}

void CMainFrame::CreateMenus() {
    // Adds the actions in list order, turning each kSeparator into a menu separator; an id never
    // added to actions_ throws std::out_of_range.
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == kSeparator) menu->addSeparator();
            else menu->addAction(actions_.at(id));
        }
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, kSeparator});
    // The recent files live in the File menu itself; recentSeparator_ is the anchor they are
    // inserted before, so they sit between the separator after Save As and Exit.
    recentMenu_ = file;
    recentSeparator_ = file->addSeparator();
    add(file, {ID_APP_EXIT});
    // Has to follow the separator's creation, because RebuildRecentMenu inserts in front of
    // recentSeparator_.
    RebuildRecentMenu();

    add(menuBar()->addMenu(tr("&Edit")),
        {kEditUndo, kEditRedo, kSeparator, kEditCopy, kEditPaste, kSeparator, kEditFill, kEditCopyLocations,
         kEditGoToAddress, kSeparator, kEditFind, kEditFindNext, kEditFindPrevious, kSeparator, kEditNextMismatch,
         kEditPreviousMismatch, ID_EDIT_COMPARE, kSeparator, ID_DEVICE_CONFIGURATION, ID_CALCULATE_CHECKSUM});
    // Created empty here only so that it sits between Edit and Operations on the menu bar.
    viewMenu_ = menuBar()->addMenu(tr("&View"));  // filled once the bars exist
    add(menuBar()->addMenu(tr("&Operations")),
        {ID_READ_DEVICE, ID_WRITE_DEVICE, ID_VERIFY_DEVICE, ID_BLANK_CHECK, ID_ERASE, kSeparator, ID_RUN_DEFAULT_MACRO,
         kSeparator, ID_SERIAL_NUMBERS});
    add(menuBar()->addMenu(tr("&Special")),
        {ID_BOARD_INFO, ID_CHECK_CONNECTION, ID_RUN_MODE, ID_SELECT_MODE, kSeparator, ID_CLEAR_MESSAGES});
    add(menuBar()->addMenu(tr("&Help")), {ID_HELP, kSeparator, ID_APP_ABOUT});
}

// Each bar is registered in toolBars_ under its toggleId and gets the same 21×21 icon size.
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
        // The toggle's text can differ from the bar's title: the "Main" bar is listed as "File
        // Operations", the "Special" bar as "System".
        QAction* toggle = bar->toggleViewAction();
        toggle->setText(tr(layout.toggleText));
        toolBars_[layout.toggleId] = bar;
        // The "»" button that shows the buttons a narrow window has no room for.
        if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(tr("More %1 buttons").arg(tr(layout.title)));
    }
}

// The View menu: the toolbars in the order they share their row, the status bar, the docking
// bars and the view's own commands.
void CMainFrame::FillViewMenu() {
    QMenu* view = viewMenu_;
    // toolBars_.at throws if CreateToolBars has not run first.
    for (const ToolBarLayout& layout : ToolBars()) view->addAction(toolBars_.at(layout.toggleId)->toggleViewAction());
    // Starts checked, matching a shown status bar; Action returns this for ID_VIEW_STATUS_BAR.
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
    // Hooked to triggered, not toggled, so only the user showing the window makes room for it, not
    // a programmatic show.
    connect(disassemblyToggle, &QAction::triggered, this, [this](bool shown) {
        if (shown) MakeRoomForDisassembly();
    });
    view->addSeparator();
    view->addAction(actions_.at(ID_MACRO_MANAGER));
    view->addAction(actions_.at(ID_RESET_COUNTERS));
}

// Only actions carrying the recentFile property are removed, so the File commands and both
// separators stay. deleteLater keeps an action alive in case this runs from inside its own
// trigger.
void CMainFrame::RebuildRecentMenu() {
    for (QAction* action : recentMenu_->actions()) {
        if (!action->property("recentFile").isValid()) continue;
        recentMenu_->removeAction(action);
        action->deleteLater();
    }
    // Numbering starts at 1, giving mnemonics such as "&1 path" for the newest file.
    int number = 0;
    for (const std::string& file : recent_.Files()) {
        const QString path = QString::fromStdString(file);
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(++number).arg(path), recentMenu_);
        action->setProperty("recentFile", path);
        // The path is captured as a string by value, so a later rebuild of recent_ cannot change
        // what this entry opens; it opens only while ID_FILE_OPEN is enabled for the queue's
        // running state.
        connect(action, &QAction::triggered, this, [this, file] {
            if (IsEnabled(ID_FILE_OPEN, queue_->IsRunning())) OpenFile(std::filesystem::path(file));
            UpdateCommandStates();
        });
        recentMenu_->insertAction(recentSeparator_, action);
    }
}

// Looks in actions_ first, then the status bar toggle, then the toolbars' toggles; any other id
// gives nullptr.
QAction* CMainFrame::Action(int commandId) const {
    const auto it = actions_.find(commandId);
    if (it != actions_.end()) return it->second;
    if (commandId == ID_VIEW_STATUS_BAR) return statusToggle_;
    const auto bar = toolBars_.find(commandId);
    return bar != toolBars_.end() ? bar->second->toggleViewAction() : nullptr;
}

void CMainFrame::RunCommand(int commandId) {
    // A disabled action stops the command; an id with no action at all, such as one only reachable
    // by code, still runs.
    if (QAction* action = Action(commandId); action && !action->isEnabled()) return;
    // With no child window an edit command does nothing but still refreshes the command states.
    if (IsEditCommand(commandId)) {
        if (child_) child_->View()->RunEditCommand(commandId);
        UpdateCommandStates();
        return;
    }
    switch (commandId) {
    case ID_FILE_NEW: flows_.New(); break;
    case ID_FILE_OPEN: FileOpen(); break;
    case ID_FILE_CLOSE: flows_.CloseAsked(); break;
    case ID_FILE_SAVE: flows_.Save(); break;
    case ID_FILE_SAVE_AS: flows_.SaveAs(); break;
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: CAboutDlg(this).exec(); break;
    case ID_HELP: Help(); break;
    case ID_DEVICE_CONFIGURATION: DeviceConfiguration(); break;
    case ID_SERIAL_NUMBERS: SerialNumbers(); break;
    // The counters are reset, then shown again so the display matches.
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
    // Every command that reaches the switch, including unknown ids, ends by refreshing the enabled
    // states.
    UpdateCommandStates();
}

}  // namespace korvane
