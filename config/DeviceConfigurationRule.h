#pragma once

#include <string_view>

namespace korvane {

// "Device configuration" is offered only for a PIC selected in the device bar (programming
// mode below 65), with an image open and no board run active. An EEPROM or an unknown name
// in the bar disables it, whatever device the image was made for.
bool IsDeviceConfigurationEnabled(std::string_view selectedDevice, bool hasActiveImage, bool runActive);

}  // namespace korvane
