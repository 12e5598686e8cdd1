#include "app/CloseFlow.h"

#include "image/Prompter.h"

namespace korvane {

bool CCloseFlow::EndRequested(std::string_view request) {
    if (quiet_) return false;
    quiet_ = true;
    reason_ = "Korvane was asked to end (" + std::string(request) + ")";
    if (queue_.IsRunning()) {
        // The copy first: the stop and the wait for it take time that a kill may not leave.
        window_.KeepUnsaved();
        stoppedBefore_ = progress_.cancelled;
        cancel_ = 1;
        stopping_ = true;
    }
    window_.CloseQuestions();
    return true;
}

bool CCloseFlow::Closing() {
    // A request to end that comes while the question is open answers it: read after it.
    if (!quiet_ && !committed_ && !window_.SettleChanges() && !quiet_) return false;
    const bool quiet = quiet_ || committed_;
    const bool runOver = !queue_.IsRunning() || queue_.WaitForRunEnd(kRunWait);
    if (!runOver && !stopping_) {
        reason_ = "the window was closed";
        stoppedBefore_ = progress_.cancelled;
        cancel_ = 1;
        stopping_ = true;
    }
    if (stopping_) {
        const bool stopped = runOver || queue_.WaitForRunEnd(kStopWait);
        window_.DeliverResults();
        SayRunStopped(stopped);
    }
    if (quiet) {
        // The keeper has said it in the log already.
        if (const FileResult kept = window_.KeepUnsaved(); !kept.IsOk()) {
            notes_.push_back(kept.message);
            exitCode_ = kExitCopyLost;
        }
    } else {
        window_.DropCopy();
    }
    // A run still busy works on: the layout of that moment is not the one to keep.
    settingsSaved_ = window_.SaveSettings(runOver);
    return true;
}

void CCloseFlow::CommitSession() {
    const FileResult kept = window_.KeepUnsaved();
    settingsSaved_ = window_.SaveSettings(!queue_.IsRunning());
    committed_ = kept.IsOk();
}

void CCloseFlow::SayRunStopped(bool stopped) {
    std::string line;
    if (!stopped) {
        line = "The board run was broken off because " + reason_ +
               ": it did not stop at the end of a block, so the device may hold part of what was sent.";
    } else if (progress_.cancelled && !stoppedBefore_) {
        switch (progress_.kind) {
        case ProgressModel::Writing:
            line = FormatText("Write stopped at cell %u of %u because %s: the device holds only part of the image.",
                              progress_.done, progress_.total, reason_.c_str());
            break;
        case ProgressModel::Verifying:
            line = FormatText("Verify stopped at cell %u of %u because %s.", progress_.done, progress_.total,
                              reason_.c_str());
            break;
        case ProgressModel::Reading:
            line = FormatText("Read stopped at cell %u of %u because %s.", progress_.done, progress_.total,
                              reason_.c_str());
            break;
        }
    }
    // Otherwise the run ended by itself meanwhile, and its own lines say how.
    if (line.empty()) return;
    log_.AddMessage(line, MsgFailure);
    notes_.push_back(line);
    exitCode_ = kExitRunStopped;
}

}  // namespace korvane
