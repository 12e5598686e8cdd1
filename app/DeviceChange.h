#pragma once

#include "app/DocumentSession.h"
#include "operations/DeviceBarModel.h"

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Where a change of the device bar's device comes from.
enum class DeviceChangeCause {
    Pick,       // the user picked or typed a device in the list
    Refill,     // a manufacturer change refilled the list, which may land on another device
    StartUp,    // the selection from the settings
    Operation,  // Write or Verify, from a command or a macro, about to use the image with the bar's device
};

// What a change of the device does to the open image.
enum class DeviceChangeStep {
    Nothing,  // no image, the image's own device, or not the user's selection
    LayOut,   // laid out for the device at once: nothing is lost
    Ask,      // laying out drops values: the user answers first
};

// The one rule for every change of the device. A refill or the start-up selection is not the
// user's selection and leaves the image as it is; before Write and Verify the image follows the
// bar's device, as a pick does, so one device's mode never meets another's layout. An image
// without a device (a binary file) is laid out only by a pick: the operations take it as it is.
DeviceChangeStep DecideDeviceChange(const CHexDoc* image, const CHIPINFO* device, DeviceChangeCause cause);

// The question asked before a layout that drops values; Yes, No and Cancel as "Save changes?".
std::string DeviceChangeQuestion(const CHexDoc& image, std::string_view imageName, const CHIPINFO& device);

enum class DeviceChangeResult {
    Unchanged,  // the image stays as it was
    LaidOut,    // the image is laid out for the bar's device
    Kept,       // the user kept the image: the bar is back on the image's device
};

// Carries out the rule for the device the bar shows now, asking through the prompter.
class CDeviceChange {
public:
    CDeviceChange(CDocumentSession& session, CDeviceBarModel& bar, Prompter& prompter)
        : session_(session), bar_(bar), prompter_(prompter) {}

    // `save` is the usual Save of the image (Save As for an untitled one), in the image's own
    // layout; false when not saved. Yes saves the image as it is, then moves it; No moves it
    // unsaved; Cancel keeps image and bar on the image's device.
    DeviceChangeResult Apply(DeviceChangeCause cause, const std::function<bool()>& save);

    // The bar comes back to the image's own device without moving the image: what a dialog of
    // the image (its configuration) or a recovered image shows. Nothing without one.
    void ShowImageDevice();

private:
    void PutBarBack(DeviceChangeCause cause);

    CDocumentSession& session_;
    CDeviceBarModel& bar_;
    Prompter& prompter_;
};

}  // namespace korvane
