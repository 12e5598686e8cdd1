/*
 * Builds the placement prompt from the device table's socket picture: kAdapterPicture selects the
 * adapter text, and any other picture selects the seating reminder.
 */
#include "catalogue/SocketPlacement.h"

#include "catalogue/DeviceTable.h"

namespace korvane {

SocketPlacement SocketPlacementFor(std::string_view deviceName) {
    const std::string name(deviceName);
    // An unknown name gets picture 0, so it takes the seating reminder.
    const std::uint32_t picture = GetChipBitmap(deviceName);
    std::string text = picture == kAdapterPicture
                           ? "ZIF socket of base board does not support the " + name + "." +
                                 " Please use special adapter from Tovak Electronics for this device"
                           : "Be sure that " + name + " is inserted correctly into ZIF socket of base board";
    return {name, std::move(text), picture};
}

}  // namespace korvane
