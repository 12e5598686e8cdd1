#pragma once

namespace korvane {

class CHexDoc;

// "Device configuration" is offered only for an open image of a PIC (programming mode below 65)
// and no board run active. The image's own device decides, whatever the Settings bar shows: the
// dialog edits that device's configuration word. An EEPROM image, or a binary image without a
// device, disables it.
bool IsDeviceConfigurationEnabled(const CHexDoc* image, bool runActive);

}  // namespace korvane
