#pragma once

#include <cstdint>
#include <string>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// Both bytes of word i of Special memory hold a value.
bool IsConfigWordDefined(const CHexDoc& doc, std::uint32_t wordIndex);

// The configuration word of the image as its device's editor reads it, in words: each visible
// control by its caption, a choice group as "group: choice", a box as "caption: on" or
// "caption: off", joined with "; ". Empty when the device has no editor or the image holds
// no configuration word. Nothing in the image changes.
std::string DescribeConfigWord(CHexDoc& doc);

}  // namespace korvane::code
