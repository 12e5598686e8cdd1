#pragma once

#include "automation/Macro.h"
#include "operations/BoardContext.h"
#include "operations/MessageLog.h"
#include "operations/Operations.h"
#include "operations/OperationsState.h"
#include "operations/OperationsUi.h"
#include "operations/ProductionWrites.h"
#include "operations/WorkerResults.h"

#include <filesystem>
#include <span>
#include <string>

namespace korvane {

// Menu and toolbar commands of the main window that start board work.
enum CommandId : int {
    ID_WRITE_DEVICE = 32783,
    ID_READ_DEVICE = 32785,
    ID_BLANK_CHECK = 32787,
    ID_CHECK_CONNECTION = 32789,
    ID_ERASE = 32790,
    ID_BOARD_INFO = 32794,
    ID_CLEAR_MESSAGES = 32795,
    ID_VERIFY_DEVICE = 32797,
    ID_RUN_MODE = 32804,
    ID_CALCULATE_CHECKSUM = 32826,
    ID_SELECT_MODE = 32832,
    ID_MACRO_MANAGER = 32836,
    ID_RUN_DEFAULT_MACRO = 32837,
};

// The main window's operations without the window: each handler checks its preconditions,
// asks through the UI, and queues the records; the worker's notifications come back
// through OnWorkerNotify. Everything runs on the window's thread.
class CMainFrameOperations final : public MacroTarget {
public:
    CMainFrameOperations(BoardContext& context, OperationsUi& ui, CMessageLog& log, WorkerWait wait = {});

    OperationsState& State() { return state_; }
    COperations& Builders() { return builders_; }
    CWorkerResults& Results() { return results_; }
    CProductionWrites& Production() { return production_; }

    bool IsCommandEnabled(CommandId id) const;

    void OnWrite();
    void OnRead();
    void OnVerify();
    void OnBlankCheck();
    void OnErase();
    void OnBoardInfo();
    void OnCheckConnection();
    void OnRunModeToggle();
    void OnRunModeDialogClosed();  // its Exit button or close box
    void OnSelectMode();
    void OnChecksum();
    void OnClearMessages();

    void OnWorkerNotify(const Notification& notification) { OnWorkerNotify(std::span(&notification, 1)); }
    void OnWorkerNotify(std::span<const Notification> batch) {
        for (const Notification& notification : batch) production_.OnWorkerNotify(notification);
        results_.OnWorkerNotify(batch);
    }

    // Runs the macro file kept as the default; a message when there is none to open.
    void RunDefaultMacroFile(const std::filesystem::path& path);

    void MacroErase() override;
    void MacroBlankCheck() override;
    void MacroWrite() override;
    void MacroVerify() override;

private:
    // The common steps of the handlers.
    void ResetVerifyTracking() { state_.ResetVerifyTracking(); }             // A
    void LeaveRunMode();                                                     // B
    bool CheckProgrammingMode();                                             // C
    bool CheckDeviceSelected();                                              // D
    bool ConfirmPlacement();                                                 // E
    // Every memory of the image fits the selected device; the user is told when one does not.
    bool CheckImageFits(const CHexDoc* doc);

    // Write's records for the image, numbered when the batch has serial numbers.
    void QueueWrite(CHexDoc& doc, bool interactive);
    void QueueDeviceType(std::uint8_t deviceType);
    void QueueSimple(std::uint32_t code);
    bool IsWorkerIdle() const { return !context_.queue.IsRunning(); }
    bool InMainMode() const { return state_.mode == OperationsState::Main; }
    std::string DeviceBarDevice() const { return ui_.DeviceBarDevice(); }

    BoardContext& context_;
    OperationsUi& ui_;
    CMessageLog& log_;
    OperationsState state_;
    COperations builders_;
    CWorkerResults results_;
    CProductionWrites production_;
};

}  // namespace korvane
