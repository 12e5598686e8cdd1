#include "app/FrameCommands.h"

#include "config/DeviceConfigurationRule.h"

namespace korvane {

std::optional<bool> IsFrameCommandEnabled(int commandId, const CHexDoc* image, bool running) {
    const bool hasDocument = image != nullptr;
    switch (commandId) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_SERIAL_NUMBERS: return !running;
    case ID_FILE_CLOSE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_EDIT_COMPARE: return hasDocument && !running;
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
    case ID_RESET_COUNTERS:
    case ID_HELP: return true;
    case ID_DEVICE_CONFIGURATION: return IsDeviceConfigurationEnabled(image, running);
    default: return std::nullopt;
    }
}

bool IsEditCommandEnabled(bool viewAllows, const CHexDoc* image, bool running) {
    return image && !running && viewAllows;
}

}  // namespace korvane
