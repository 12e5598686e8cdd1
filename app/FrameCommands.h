#pragma once

#include <optional>

namespace korvane {

class CHexDoc;

// Commands of the frame itself, besides the operations' and the Edit commands.
enum FrameCommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_DEVICE_CONFIGURATION = 32791,
    ID_SERIAL_NUMBERS = 32900,
    ID_RESET_COUNTERS = 32901,
    ID_EDIT_COMPARE = 32870,
    ID_VIEW_STATUS_BAR = 59393,
};

// Whether one of the frame's own commands is enabled; nothing for the operations' commands.
// The worker reads and writes the image during a run: it must not change or go away then.
std::optional<bool> IsFrameCommandEnabled(int commandId, const CHexDoc* image, bool running);

// An Edit command goes to the open image's view, which says whether it applies (a selection
// to copy, an edit to undo); none is enabled while a run has the image.
bool IsEditCommandEnabled(bool viewAllows, const CHexDoc* image, bool running);

}  // namespace korvane
