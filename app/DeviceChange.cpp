/*
 * Decides and carries out what a change of the bar's device does to the open image.
 * DecideDeviceChange is the rule alone, with no window or prompter. CDeviceChange::Apply reads the
 * session's image and the bar's selected chip, asks through the prompter when some memory would be
 * cut, then either lays the image out or puts the bar back. The question names the cut memories in
 * a readable list.
 */
#include "app/DeviceChange.h"

#include "catalogue/DeviceTable.h"

namespace korvane {
namespace {

const char* MemoryName(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return "Code";
    case MemoryType::Data: return "Data";
    case MemoryType::Special: return "Special";
    }
    // Reached only for a value outside the three listed types, which then gets an empty name.
    return "";
}

// "Code", "Code and Special", "Code, Data and Special".
std::string MemoryNames(const std::vector<MemoryType>& types) {
    std::string names;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // The separator goes before each name after the first: " and " before the last, ", "
        // otherwise. For three types, i=1 adds ", " and i=2 adds " and ".
        if (i > 0) names += i + 1 == types.size() ? " and " : ", ";
        names += MemoryName(types[i]);
    }
    return names;
}

}  // namespace

DeviceChangeStep DecideDeviceChange(const CHexDoc* image, const CHIPINFO* device, DeviceChangeCause cause) {
    // The same chip pointer means the image already has this device, so there is nothing to lay
    // out.
    if (!image || !device || image->Device() == device) return DeviceChangeStep::Nothing;
    switch (cause) {
    case DeviceChangeCause::Refill:
    case DeviceChangeCause::StartUp: return DeviceChangeStep::Nothing;
    case DeviceChangeCause::Operation:
        // An image without a device is taken as it is by Write and Verify, so only a pick lays it
        // out.
        if (!image->Device()) return DeviceChangeStep::Nothing;
        break;
    case DeviceChangeCause::Pick: break;
    }
    // Ask only when laying out cuts at least one memory; otherwise the layout happens without a
    // question.
    return image->MemoriesCutBy(*device).empty() ? DeviceChangeStep::LayOut : DeviceChangeStep::Ask;
}

std::string DeviceChangeQuestion(const CHexDoc& image, std::string_view imageName, const CHIPINFO& device) {
    const std::string name(imageName), memories = MemoryNames(image.MemoriesCutBy(device));
    return FormatText("%s holds values in its %s memory that %s has no room for: they are lost when the image is "
                      "laid out for %s.\n\nSave changes to %s?",
                      name.c_str(), memories.c_str(), device.name, device.name, name.c_str());
}

DeviceChangeResult CDeviceChange::Apply(DeviceChangeCause cause, const std::function<bool()>& save) {
    CHexDoc* image = session_.Document();
    const CHIPINFO* device = bar_.SelectedChip();
    switch (DecideDeviceChange(image, device, cause)) {
    case DeviceChangeStep::Nothing:
        // Browsing the manufacturers comes back to the image's device where the list holds it.
        if (image && (cause == DeviceChangeCause::Refill || cause == DeviceChangeCause::StartUp) &&
            bar_.Devices().IndexOf(image->GetDeviceName()) >= 0)
            bar_.SelectDevice(image->GetDeviceName());
        return DeviceChangeResult::Unchanged;
    case DeviceChangeStep::LayOut: break;
    case DeviceChangeStep::Ask:
        switch (prompter_.AskYesNoCancel(DeviceChangeQuestion(*image, session_.Name(), *device), MessageIcon::Question)) {
        case Answer::Yes:
            // A save that fails or is cancelled falls through to Cancel, so the image stays on its
            // own device and the bar goes back.
            if (save()) break;
            [[fallthrough]];
        case Answer::Cancel: PutBarBack(cause); return DeviceChangeResult::Kept;
        case Answer::No: break;
        }
        break;
    }
    session_.LayOutFor(*device);
    return DeviceChangeResult::LaidOut;
}

void CDeviceChange::ShowImageDevice() {
    const CHexDoc* image = session_.Document();
    if (image && image->Device()) bar_.ShowDevice(*image->Device());
}

void CDeviceChange::PutBarBack(DeviceChangeCause cause) {
    // This dereferences the document without a check; it is reached only from Apply after the Ask
    // step, which needs an image.
    if (session_.Document()->Device()) {
        ShowImageDevice();
    } else if (const CHIPINFO* before = FindChip(bar_.DeviceBeforePick()); before && cause == DeviceChangeCause::Pick) {
        bar_.ShowDevice(*before);
    }
}

}  // namespace korvane
