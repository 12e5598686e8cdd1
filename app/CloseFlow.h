#pragma once

#include "image/FileResult.h"
#include "link/Command.h"
#include "link/CommandQueue.h"
#include "operations/MessageLog.h"
#include "operations/ProgressModel.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Exit codes of the window besides 0 (sysexits.h's numbers).
// A board run was stopped before its end: the device may hold part of what was sent.
inline constexpr int kExitRunStopped = 75;  // EX_TEMPFAIL: run it again
// Ended without a question, the unsaved image could not be kept in its recovery copy.
inline constexpr int kExitCopyLost = 73;    // EX_CANTCREAT

// What the close flow needs from the window.
class ClosingWindow {
public:
    virtual ~ClosingWindow() = default;
    // "Save changes to NAME?": true once the changes are settled (saved, or No), false on Cancel.
    virtual bool SettleChanges() = 0;
    // Every open dialog and question ends as Cancel or Escape would end it.
    virtual void CloseQuestions() = 0;
    // The worker's notifications still on their way reach the log and the progress display.
    virtual void DeliverResults() = 0;
    // Writes the unsaved image's recovery copy now and keeps it (nothing when all is saved).
    // Failed with a text that names the folder and the reason.
    virtual FileResult KeepUnsaved() = 0;
    // The user settled the changes: no copy is kept.
    virtual void DropCopy() = 0;
    // The settings, and the window's layout with them when asked.
    virtual bool SaveSettings(bool withLayout) = 0;
};

// How the window ends: by its close box, which asks about unsaved changes, or quietly, when
// asked from outside (a signal), which asks nothing and keeps the unsaved image in its copy. A
// board run still busy is waited for a moment, then stopped at the end of a block and said so.
// What a script needs to know is left in the exit code and in lines for standard error.
class CCloseFlow {
public:
    static constexpr auto kRunWait = std::chrono::milliseconds(3000);
    // After the stop: a block is a few tens of milliseconds, a board that does not answer times
    // out within a second or two.
    static constexpr auto kStopWait = std::chrono::milliseconds(3000);

    CCloseFlow(ClosingWindow& window, BoardQueue& queue, CancelFlag& cancel, CMessageLog& log,
               const ProgressModel& progress)
        : window_(window), queue_(queue), cancel_(cancel), log_(log), progress_(progress) {}

    // A request to end from outside, named for the log ("SIGTERM"). The unsaved image is copied
    // first, a running transfer is asked to stop, every open question is closed. True when the
    // window is to be closed now; false for a request that comes while it already ends.
    bool EndRequested(std::string_view request);
    // The window is about to close: false keeps it (Cancel to "Save changes?").
    bool Closing();
    // The desktop session's end is near: the copy and the settings are written; ending is the
    // session manager's business. The window's next close asks nothing once the copy is there.
    void CommitSession();

    bool EndingQuietly() const { return quiet_; }
    bool SettingsSaved() const { return settingsSaved_; }
    int ExitCode() const { return exitCode_; }
    // For standard error, one line each.
    const std::vector<std::string>& EndNotes() const { return notes_; }

private:
    void SayRunStopped(bool stopped);

    ClosingWindow& window_;
    BoardQueue& queue_;
    CancelFlag& cancel_;
    CMessageLog& log_;
    const ProgressModel& progress_;
    bool quiet_ = false;
    bool committed_ = false;
    bool stopping_ = false;       // the cancel flag was set to end a run
    bool stoppedBefore_ = false;  // the progress said "cancelled" already before that
    std::string reason_;
    bool settingsSaved_ = false;
    int exitCode_ = 0;
    std::vector<std::string> notes_;
};

}  // namespace korvane
