#pragma once

#include "image/Prompter.h"

class QWidget;

namespace korvane {

class CHexDoc;

enum class ConfigurationResult {
    Stored,        // OK: the word is in the image (unless Special memory has no room for it)
    Cancelled,     // Cancel or Escape: the image is unchanged
    NotSupported,  // the image's device has no editor; the message was shown
};

// The "Device configuration" command on an image: opens the editor of the image's device as
// a modal dialog over parent, or shows that the device has none. The frame copies the image's
// device into the settings before, and refreshes the image's views after Stored.
ConfigurationResult EditDeviceConfiguration(CHexDoc& doc, Prompter& prompter, QWidget* parent);

}  // namespace korvane
