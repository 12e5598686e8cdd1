/*
 * Turns the main window's menu, toolbar and macro commands into queued board records, with no
 * window code of its own. Each handler runs its checks in a fixed order (reset verify counts,
 * leave run mode, programming mode, selected device, image layout and fit, socket placement) and
 * stops at the first that fails, so a dialog only appears once the cheaper checks have passed.
 * Image work goes through a CImageCommands made on the spot over the active document, and simple
 * records are built here. state_ is shared with results_, which reads the worker's notifications,
 * so mode, run mode and verify counts change in both places.
 */
#include "operations/MainFrameOperations.h"

#include "catalogue/DeviceChecksum.h"
#include "catalogue/DeviceTable.h"
#include "operations/ImageCommands.h"
#include "operations/NotificationTexts.h"

namespace korvane {
namespace {

// The only chip name accepted for writes in Upgrade mode, both from the menu and from a macro.
constexpr const char* kFirmwareDevice = "PIC16F876";
// The builders take memory types as raw bytes, so each kMemoryOrder loop converts through here.
std::uint8_t TypeByte(MemoryType type) { return static_cast<std::uint8_t>(type); }

}  // namespace

// results_ is handed state_ and builders_, so those members must stay declared before it; members
// are built in declaration order, not in the order of this list.
CMainFrameOperations::CMainFrameOperations(BoardContext& context, OperationsUi& ui, CMessageLog& log, WorkerWait wait)
    : context_(context),
      ui_(ui),
      log_(log),
      builders_(context, ui, wait),
      results_(state_, log, ui, context.cancel, builders_, context.queue),
      production_(log) {
    // The lambda keeps a reference to ui, so the UI object must outlive builders_.
    builders_.SetDeviceBar([&ui] { return ui.DeviceBarDevice(); });
}

// Both values are worked out for every id, even for ids that never use them.
bool CMainFrameOperations::IsCommandEnabled(CommandId id) const {
    const bool hasDocument = ui_.ActiveDocument() != nullptr;
    const bool erasable = IsChipErasable(DeviceBarDevice());
    switch (id) {
    case ID_READ_DEVICE: return InMainMode() && IsWorkerIdle();
    // Unlike Read and Verify, Write stays enabled in Upgrade mode, because OnWrite handles the
    // firmware upgrade there.
    case ID_WRITE_DEVICE: return IsWorkerIdle() && hasDocument;
    case ID_VERIFY_DEVICE: return InMainMode() && IsWorkerIdle() && hasDocument;
    case ID_BLANK_CHECK:
        return InMainMode() && IsWorkerIdle() &&
               !IsSerialEepromMode(GetChipProgrammingMode(context_.options.chipName));
    case ID_ERASE:
    case ID_MACRO_MANAGER:
    case ID_RUN_DEFAULT_MACRO: return InMainMode() && IsWorkerIdle() && erasable;
    case ID_BOARD_INFO:
    case ID_RUN_MODE: return InMainMode();
    case ID_CHECK_CONNECTION: return InMainMode() && IsWorkerIdle();
    case ID_SELECT_MODE: return state_.upgradeAllowed;
    case ID_CALCULATE_CHECKSUM: return hasDocument;
    case ID_CLEAR_MESSAGES: return true;
    }
    // Any id not listed above is disabled.
    return false;
}

// ---- common steps ----

void CMainFrameOperations::LeaveRunMode() {
    // The device-type record is queued ahead of the handler's own records; runMode itself changes
    // only when the board answers.
    if (state_.runMode) QueueDeviceType(DEVICE_NONE);
}

bool CMainFrameOperations::CheckProgrammingMode() {
    // This checks the device bar's chip, whereas CheckDeviceSelected checks the chip saved in the
    // options.
    if (IsKnownDeviceMode(GetChipProgrammingMode(DeviceBarDevice()))) return true;
    ui_.ShowMessage("Unknown programming mode. Please select chip.", MessageIcon::Error);
    return false;
}

bool CMainFrameOperations::CheckDeviceSelected() {
    if (!context_.options.chipName.empty()) return true;
    // This goes to the log rather than a dialog, so macros run on without stopping for the user.
    log_.AddMessage(LoadString(IDS_DEVICE_NOT_SELECTED), MsgPlain);
    return false;
}

bool CMainFrameOperations::CheckImageFits(const CHexDoc* doc) {
    // A missing document passes here; callers test doc themselves before they queue anything.
    if (!doc) return true;
    const auto overflow = ImageOverflowText(*doc, DeviceBarDevice(), ui_.DocumentName(*doc));
    if (!overflow) return true;
    ui_.ShowMessage(*overflow, MessageIcon::Error);
    return false;
}

bool CMainFrameOperations::ConfirmPlacement() { return ui_.ConfirmPlacement(SocketPlacementFor(DeviceBarDevice())); }

void CMainFrameOperations::QueueWrite(CHexDoc& doc, bool interactive) {
    CImageCommands commands(doc, context_, ui_);
    const auto transfers = commands.ChosenTransfers(interactive);
    // Nothing is returned when the chooser was cancelled or the image lacks every chosen memory;
    // production_ may also refuse the write.
    if (!transfers || !production_.BeforeWrite(doc, *transfers)) return;
    // Serial numbers are written into the image before the records are built from its buffers, so
    // the views are refreshed to show them.
    if (production_.SerialNumbers()) ui_.RefreshViews();
    commands.QueueTransfers(CMD_WRITE, *transfers);
    production_.WriteQueued();
}

void CMainFrameOperations::QueueDeviceType(std::uint8_t deviceType) {
    auto cmd = std::make_unique<COMMAND>();
    cmd->code = CMD_SET_DEVICE_TYPE;
    cmd->programmingMode = deviceType;
    // Each record carries the frame to notify and the shared cancel flag; the queue takes
    // ownership of it.
    cmd->hwnd = &context_.frame;
    cmd->cancel = &context_.cancel;
    context_.queue.AddCommand(std::move(cmd));
}

void CMainFrameOperations::QueueSimple(std::uint32_t code) {
    auto cmd = std::make_unique<COMMAND>();
    cmd->code = code;
    cmd->hwnd = &context_.frame;
    cmd->cancel = &context_.cancel;
    context_.queue.AddCommand(std::move(cmd));
}

// ---- handlers ----

void CMainFrameOperations::OnWrite() {
    ResetVerifyTracking();
    LeaveRunMode();
    if (!CheckProgrammingMode()) return;
    CHexDoc* doc = ui_.ActiveDocument();
    if (InMainMode()) {
        // The placement dialog comes last, so the user is only asked once every other check has
        // passed.
        if (!CheckDeviceSelected() || !ui_.LayOutImageForDeviceBar() || !CheckImageFits(doc) || !ConfirmPlacement())
            return;
        if (doc) QueueWrite(*doc, true);
        return;
    }
    // Upgrade mode: any other chip stops here before the firmware confirmation is shown.
    if (context_.options.chipName != kFirmwareDevice) {
        ui_.ShowMessage("You can write only PIC16F876 chip in UPGRADE mode.", MessageIcon::Error);
        return;
    }
    if (!ui_.AskYesNo("Attention!\nThis command can rewrite Korvane firmware.\n"
                      "Please click No if you are not sure about this action.\nAre you sure?",
                      MessageIcon::Question))
        return;
    if (doc) CImageCommands(*doc, context_, ui_).UpgradeBoard();
}

void CMainFrameOperations::OnRead() {
    ResetVerifyTracking();
    LeaveRunMode();
    if (!CheckProgrammingMode()) return;
    // When saving is refused, nothing has been closed yet, so the open documents stay as they
    // were.
    if (!ui_.SaveModifiedDocuments()) return;
    ui_.CloseAllDocuments();
    CHexDoc* doc = ui_.NewDocument();
    if (!doc || !ConfirmPlacement()) return;
    // A cancelled memory choice leaves the new document empty, so it is closed again.
    if (!CImageCommands(*doc, context_, ui_).ReadFromDevice()) ui_.CloseDocument(*doc);
}

void CMainFrameOperations::OnVerify() {
    ResetVerifyTracking();
    LeaveRunMode();
    CHexDoc* doc = ui_.ActiveDocument();
    if (!CheckProgrammingMode() || !CheckDeviceSelected() || !ui_.LayOutImageForDeviceBar() || !CheckImageFits(doc) ||
        !ConfirmPlacement())
        return;
    // Each verify record queued adds one to verifyPending, so the results side knows how many
    // answers to wait for.
    if (doc) CImageCommands(*doc, context_, ui_).VerifyDevice(true, [this] { ++state_.verifyPending; });
}

void CMainFrameOperations::OnBlankCheck() {
    ResetVerifyTracking();
    LeaveRunMode();
    if (!CheckProgrammingMode() || !ConfirmPlacement()) return;
    const std::string device = DeviceBarDevice();
    // The Data option is offered only when the chip has data memory.
    const auto choice = ui_.ChooseMemories({device, ChooserMode::BlankCheck, GetChipDataSize(device) != 0});
    if (!choice) return;
    for (MemoryType type : kMemoryOrder)
        if (choice->Of(type).chosen) builders_.QueueBlankCheck(TypeByte(type));
}

void CMainFrameOperations::OnErase() {
    ResetVerifyTracking();
    LeaveRunMode();
    const std::string device = DeviceBarDevice();
    // This is checked before the programming mode; the posted notification logs the not-erasable
    // line through the same path the worker's notifications use.
    if (!IsChipErasable(device)) {
        context_.frame.Post({NTF_ERASE_MESSAGE, 0, {}});
        return;
    }
    if (!CheckProgrammingMode() || !ConfirmPlacement()) return;
    const auto choice = ui_.ChooseMemories({device, ChooserMode::Erase, GetChipDataSize(device) != 0});
    if (!choice) return;
    for (MemoryType type : kMemoryOrder)
        if (choice->Of(type).chosen) builders_.QueueErase(TypeByte(type), {});
}

// Board info and the connection check do not leave run mode first.
void CMainFrameOperations::OnBoardInfo() {
    ResetVerifyTracking();
    QueueSimple(CMD_BOARD_ID);
}

void CMainFrameOperations::OnCheckConnection() {
    ResetVerifyTracking();
    QueueSimple(CMD_CHECK_CONNECTION);
}

// The run mode itself changes only when the board's answer comes back.
void CMainFrameOperations::OnRunModeToggle() { QueueDeviceType(state_.runMode ? DEVICE_NONE : DEVICE_RUN); }

// This always queues DEVICE_NONE, whatever runMode holds.
void CMainFrameOperations::OnRunModeDialogClosed() { QueueDeviceType(DEVICE_NONE); }

void CMainFrameOperations::OnSelectMode() {
    if (InMainMode()) {
        state_.mode = OperationsState::Upgrade;
        log_.AddMessage("Upgrade Mode", MsgMode);
        log_.AddMessage("Korvane firmware can be updated", MsgInfo);
    } else {
        state_.mode = OperationsState::Main;
        log_.AddMessage("Main Mode", MsgMode);
    }
    ui_.ShowMode(state_.mode == OperationsState::Upgrade);
}

void CMainFrameOperations::OnChecksum() {
    CHexDoc* doc = ui_.ActiveDocument();
    if (!doc) return;
    // In Upgrade mode, with the checksum allowed, the board is asked; otherwise the checksum is
    // worked out locally from the Code and Special buffers and their marks.
    if (state_.mode == OperationsState::Upgrade && state_.checksumAllowed) {
        CImageCommands(*doc, context_, ui_).BoardChecksum();
        return;
    }
    const ChecksumImage image{doc->Code().bytes, doc->Code().marks, doc->Special().bytes, doc->Special().marks};
    // The document's own device name is used, not the device bar's; an empty result means the
    // device has no checksum rule.
    const std::optional<std::uint16_t> checksum = CalculateDeviceChecksum(doc->GetDeviceName(), image);
    if (!checksum) {
        ui_.ShowMessage(kChecksumNotSupportedText, MessageIcon::Error);
        return;
    }
    // The value is padded to four hex digits: 0x3FF shows as "Checksum = 0x03FF.".
    ui_.ShowMessage(FormatText("Checksum = 0x%4.4X.", *checksum), MessageIcon::None);
}

// MsgClear adds no line; it empties the log instead.
void CMainFrameOperations::OnClearMessages() { log_.AddMessage("", MsgClear); }

// ---- macros: the same steps without the dialogs ----

void CMainFrameOperations::MacroErase() {
    ResetVerifyTracking();
    LeaveRunMode();
    // Macros skip the placement dialog and the memory chooser and act on all three memories.
    if (!IsChipErasable(DeviceBarDevice())) {
        context_.frame.Post({NTF_ERASE_MESSAGE, 0, {}});
        return;
    }
    if (!CheckProgrammingMode()) return;
    for (MemoryType type : kMemoryOrder) builders_.QueueErase(TypeByte(type), {});
}

void CMainFrameOperations::MacroBlankCheck() {
    ResetVerifyTracking();
    LeaveRunMode();
    if (!CheckProgrammingMode()) return;
    for (MemoryType type : kMemoryOrder) builders_.QueueBlankCheck(TypeByte(type));
}

void CMainFrameOperations::MacroWrite() {
    ResetVerifyTracking();
    LeaveRunMode();
    if (!CheckProgrammingMode()) return;
    // In Upgrade mode, a macro write for any other chip stops without a message.
    if (!InMainMode() && context_.options.chipName != kFirmwareDevice) return;
    if (!CheckDeviceSelected()) return;
    CHexDoc* doc = ui_.ActiveDocument();
    if (!doc) return;
    if (InMainMode()) {
        if (ui_.LayOutImageForDeviceBar() && CheckImageFits(doc)) QueueWrite(*doc, false);
    } else {
        CImageCommands(*doc, context_, ui_).UpgradeBoard();
    }
}

void CMainFrameOperations::MacroVerify() {
    ResetVerifyTracking();
    LeaveRunMode();
    CHexDoc* doc = ui_.ActiveDocument();
    // Verify in a macro has the same checks as OnVerify, except for the placement dialog.
    if (!CheckProgrammingMode() || !CheckDeviceSelected() || !ui_.LayOutImageForDeviceBar() || !CheckImageFits(doc))
        return;
    if (doc) CImageCommands(*doc, context_, ui_).VerifyDevice(false, [this] { ++state_.verifyPending; });
}

void CMainFrameOperations::RunDefaultMacroFile(const std::filesystem::path& path) {
    std::string text;
    // An empty path is treated as a file that cannot be opened, so the user is sent to the Macro
    // Manager.
    const MacroFileStatus status = path.empty() ? MacroFileStatus::CannotOpen : ReadMacroFile(path, text);
    if (status == MacroFileStatus::CannotOpen) {
        ui_.ShowMessage("You haven't opened macro yet!\nPlease click View->Macro Manager.", MessageIcon::None);
        return;
    }
    if (status != MacroFileStatus::Ok) {
        ui_.ShowMessage(MacroFileMessage(status, path), MessageIcon::Error);
        return;
    }
    // RunMacro calls back into the Macro* overrides of this object.
    RunMacro(text, *this);
}

}  // namespace korvane
