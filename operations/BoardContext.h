#pragma once

#include "automation/Options.h"
#include "image/Prompter.h"
#include "link/Command.h"
#include "link/CommandQueue.h"
#include "link/Notifications.h"

namespace korvane {

// What the board commands need from the application: the one queue and cancel flag, the
// window that receives the worker's notifications, message boxes, and the settings, whose
// "ChipName" is the selected device.
struct BoardContext {
    BoardQueue& queue;
    CancelFlag& cancel;
    NotificationSink& frame;
    Prompter& prompter;
    COptions& options;
};

}  // namespace korvane
