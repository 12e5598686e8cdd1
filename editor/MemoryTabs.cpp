/*
 * Lists one tab per present memory, in Code, Data, Special order, with captions and word display
 * chosen by the image's device.
 */
#include "editor/MemoryTabs.h"

#include "image/HexDoc.h"

namespace korvane {

std::vector<MemoryTab> BuildMemoryTabs(const CHexDoc& doc) {
    // No device means no word-EEPROM mode.
    const bool wordEeprom = doc.Device() && IsWordEepromMode(doc.Device()->programmingMode);
    std::vector<MemoryTab> tabs;
    if (doc.Code().IsPresent()) tabs.push_back({MemoryType::Code, wordEeprom ? "Data" : "Code", true});
    if (doc.Data().IsPresent()) tabs.push_back({MemoryType::Data, "Data", wordEeprom});
    if (doc.Special().IsPresent()) tabs.push_back({MemoryType::Special, "Special", true});
    return tabs;
}

}  // namespace korvane
