/*
 * Offers device configuration only when an image has a device that is not a serial EEPROM and no
 * run is active.
 */
#include "config/DeviceConfigurationRule.h"

#include "image/HexDoc.h"

namespace korvane {

bool IsDeviceConfigurationEnabled(const CHexDoc* image, bool runActive) {
    return image && image->Device() && !runActive && !IsSerialEepromMode(image->Device()->programmingMode);
}

}  // namespace korvane
