/*
 * Routes each worker notification through Handle in a fixed order. Handle first updates the
 * progress model, the cell marks and the run-mode state, then adds the notification's log lines,
 * then refreshes the views or reports verify errors. The model reaches the window through
 * ShowProgress. A bare count update only sets progressUnshown_, so a batch shows its last count
 * once, at the end.
 */
#include "operations/WorkerResults.h"

#include "operations/NotificationTexts.h"

namespace korvane {

// Every path that shows the model clears the pending-count flag, so OnWorkerNotify does not show
// it a second time.
void CWorkerResults::ShowProgress() {
    progressUnshown_ = false;
    ui_.ShowProgress(progress_);
}

void CWorkerResults::Hide() {
    progress_.shown = false;
    ShowProgress();
}

void CWorkerResults::StartTransfer(ProgressModel::Kind kind, const char* status, std::uint32_t total) {
    // The progress name comes from the active document, and is empty when none is open.
    CHexDoc* doc = ui_.ActiveDocument();
    progress_.kind = kind;
    progress_.name = doc ? ui_.DocumentName(*doc) : std::string();
    progress_.status = status;
    progress_.done = 0;
    progress_.total = total;
    progress_.shown = true;
    progress_.hideEnabled = false;
    progress_.cancelled = false;
    ShowProgress();
}

// The transfer is over: the cancel flag is cleared for the next one and Hide is offered.
void CWorkerResults::Finish(const char* status, bool hide) {
    cancel_ = 0;
    progress_.status = status;
    progress_.hideEnabled = true;
    if (hide) progress_.shown = false;
    ShowProgress();
}

void CWorkerResults::MarkCell(std::uint32_t cellWord, bool mismatch) {
    CHexDoc* doc = ui_.ActiveDocument();
    if (!doc) return;
    // The low 24 bits carry the cell address and the top 8 bits the memory type. For example,
    // 0x0100003F marks address 0x3F of type 1.
    const std::uint32_t address = cellWord & 0xFFFFFF;
    const auto type = static_cast<MemoryType>(cellWord >> 24);
    if (mismatch) doc->SetCellMismatch(address, type);
    else doc->SetCellDefined(address, type);
}

void CWorkerResults::OnWorkerNotify(std::span<const Notification> batch) {
    for (const Notification& notification : batch) Handle(notification);
    if (progressUnshown_) ShowProgress();
}

void CWorkerResults::Handle(const Notification& n) {
    // Returns before the log step too, so a silent run records nothing at all.
    if (operations_.IsSilent()) return;
    // Finishing a transfer comes before its log line, as the window shows them.
    switch (n.code) {
    case NTF_WRITE_STARTED: StartTransfer(ProgressModel::Writing, "Writing...", n.value); break;
    case NTF_READ_STARTED: StartTransfer(ProgressModel::Reading, "Reading...", n.value); break;
    case NTF_VERIFY_PROGRESS: StartTransfer(ProgressModel::Verifying, "Verifying...", n.value); break;
    case NTF_WRITE_OK:
    case NTF_READ_OK:
    case NTF_VERIFY_OK: Finish("Done", true); break;
    case NTF_WRITE_FAILED:
    case NTF_READ_FAILED:
    case NTF_VERIFY_FAILED: Finish("Failure", false); break;
    case NTF_PROGRESS:
        progress_.done = n.value;
        progressUnshown_ = true;
        break;
    case NTF_CANCELLED:
        progress_.status = "Canceled by user";
        progress_.cancelled = true;
        progress_.hideEnabled = true;
        ShowProgress();
        break;
    case NTF_CELL_MISMATCH:
        state_.verifyMismatch = true;
        MarkCell(n.value, true);
        break;
    case NTF_CELL_OK: MarkCell(n.value, false); break;
    case NTF_RUN_MODE_OFF:
    case NTF_RUN_MODE_ON:
        state_.runMode = n.code == NTF_RUN_MODE_ON;
        ui_.ShowRunMode(state_.runMode);
        break;
    default: break;
    }

    for (const LogLine& line : LogLinesFor(n)) log_.Add(line);
    // The port's failure says why and what to do below the line that reports it.
    if (n.code == NTF_PORT_FAILED) {
        // The port's error text is added only when it is non-empty.
        if (const std::string why = queue_.LastPortError(); !why.empty()) log_.AddMessage(why, MsgInfo);
    }

    switch (n.code) {
    case NTF_READ_OK:
    case NTF_READ_FAILED:
    case NTF_VERIFY_FAILED:
    case NTF_CANCELLED: ui_.RefreshViews(); break;
    case NTF_VERIFY_OK:
        ui_.RefreshViews();
        // The error summary waits until no verify is pending and a mismatch was seen.
        // verifyPending counts down only through NTF_VERIFY_MISMATCHES.
        if (state_.verifyPending == 0 && state_.verifyMismatch) {
            log_.AddMessage("", MsgPlain);
            log_.AddMessage("VERIFY OPERATION COMPLETED WITH ERRORS.", MsgFailure);
        }
        break;
    case NTF_VERIFY_MISMATCHES:
        // Guarded so an extra mismatch summary never takes the count below zero.
        if (state_.verifyPending > 0) --state_.verifyPending;
        break;
    default: break;
    }
}

}  // namespace korvane
