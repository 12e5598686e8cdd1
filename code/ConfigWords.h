#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// The configuration word of the image's device when both its bytes hold a value.
std::optional<std::uint16_t> ConfigWordOf(const CHexDoc& doc);

// The configuration word of the image as its device's editor reads it, in words: each visible
// control by its caption, a choice group as "group: choice", a box as "caption: on" or
// "caption: off", joined with "; ". Empty when the device has no editor or the image holds
// no configuration word. Nothing in the image changes.
std::string DescribeConfigWord(CHexDoc& doc);

}  // namespace korvane::code
