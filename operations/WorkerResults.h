#pragma once

#include "link/Command.h"
#include "link/Notifications.h"
#include "operations/MessageLog.h"
#include "operations/Operations.h"
#include "operations/OperationsState.h"
#include "operations/OperationsUi.h"
#include "operations/ProgressModel.h"

#include <span>

namespace korvane {

// Turns the worker's notifications, on the window's thread, into log lines, the progress
// display, cell marks on the active image and the run-mode state.
class CWorkerResults {
public:
    // Everything is ignored once the operations are silent.
    CWorkerResults(OperationsState& state, CMessageLog& log, OperationsUi& ui, CancelFlag& cancel,
                   const COperations& operations, const BoardQueue& queue)
        : state_(state), log_(log), ui_(ui), cancel_(cancel), operations_(operations), queue_(queue) {}

    // One notification: a batch of one.
    void OnWorkerNotify(const Notification& notification) { OnWorkerNotify(std::span(&notification, 1)); }
    // Notifications in the order posted. Each one acts as it would alone, except that the
    // progress window shows its count once per batch: the latest one.
    void OnWorkerNotify(std::span<const Notification> batch);
    const ProgressModel& Progress() const { return progress_; }

    // The progress window's buttons.
    void Stop() { cancel_ = 1; }
    void Hide();

private:
    void Handle(const Notification& notification);
    void ShowProgress();
    void StartTransfer(ProgressModel::Kind kind, const char* status, std::uint32_t total);
    void Finish(const char* status, bool hide);
    void MarkCell(std::uint32_t cellWord, bool mismatch);

    OperationsState& state_;
    CMessageLog& log_;
    OperationsUi& ui_;
    CancelFlag& cancel_;
    const COperations& operations_;
    const BoardQueue& queue_;
    ProgressModel progress_;
    bool progressUnshown_ = false;  // a count came that the window does not show yet
};

}  // namespace korvane
