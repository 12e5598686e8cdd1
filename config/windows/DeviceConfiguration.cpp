/*
 * Runs the device configuration command: if the image's device has no editor, it shows the
 * not-supported message and returns NotSupported; otherwise it runs the editor in a modal
 * ConfigDialog and maps Accepted to Stored and anything else to Cancelled.
 */
#include "config/windows/DeviceConfiguration.h"

#include "config/ConfigEditor.h"
#include "config/windows/ConfigDialog.h"

#include <optional>
#include <utility>

namespace korvane {

ConfigurationResult EditDeviceConfiguration(CHexDoc& doc, Prompter& prompter, QWidget* parent) {
    std::optional<ConfigEditor> editor = OpenConfigEditor(doc);
    if (!editor) {
        prompter.ShowMessage(kConfigNotSupportedText, MessageIcon::None);
        return ConfigurationResult::NotSupported;
    }
    ConfigDialog dialog(std::move(*editor), parent);
    return dialog.exec() == QDialog::Accepted ? ConfigurationResult::Stored : ConfigurationResult::Cancelled;
}

}  // namespace korvane
