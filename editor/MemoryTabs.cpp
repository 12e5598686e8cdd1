#include "editor/MemoryTabs.h"

#include "catalogue/DeviceTable.h"
#include "image/HexDoc.h"

namespace korvane {

std::vector<MemoryTab> BuildMemoryTabs(const CHexDoc& doc, std::string_view selectedDevice) {
    const bool wordEeprom = IsWordEepromMode(GetChipProgrammingMode(selectedDevice));
    std::vector<MemoryTab> tabs;
    if (doc.Code().IsPresent()) tabs.push_back({MemoryType::Code, wordEeprom ? "Data" : "Code", true});
    if (doc.Data().IsPresent()) tabs.push_back({MemoryType::Data, "Data", wordEeprom});
    if (doc.Special().IsPresent()) tabs.push_back({MemoryType::Special, "Special", true});
    return tabs;
}

}  // namespace korvane
