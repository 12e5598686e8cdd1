#include "app/FrameCommands.h"

#include "config/DeviceConfigurationRule.h"

namespace korvane {

std::optional<bool> IsFrameCommandEnabled(int commandId, std::string_view device, bool hasDocument, bool running) {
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
    case ID_DEVICE_CONFIGURATION: return IsDeviceConfigurationEnabled(device, hasDocument, running);
    default: return std::nullopt;
    }
}

}  // namespace korvane
