#include "config/DeviceConfigurationRule.h"

#include "catalogue/DeviceTable.h"

namespace korvane {

bool IsDeviceConfigurationEnabled(std::string_view selectedDevice, bool hasActiveImage, bool runActive) {
    // An unknown name has mode 255, which counts as no PIC.
    return hasActiveImage && !runActive && !IsSerialEepromMode(GetChipProgrammingMode(selectedDevice));
}

}  // namespace korvane
