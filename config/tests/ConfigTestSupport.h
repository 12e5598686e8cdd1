#pragma once

#include "catalogue/DeviceTable.h"
#include "config/ConfigEditor.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// Where the word sits, from the device's word width alone: 12-bit parts keep it in word 0 of
// Special memory, 14-bit parts in word 7.
inline std::uint32_t WordIndexOf(std::string_view device) { return GetChipWordBits(device) == 12 ? 0 : 7; }

inline void PutWord(CHexDoc& doc, std::uint32_t index, std::uint16_t word) {
    doc.Special().bytes.at(2 * index) = static_cast<std::uint8_t>(word >> 8);
    doc.Special().bytes.at(2 * index + 1) = static_cast<std::uint8_t>(word & 0xFF);
}

inline std::uint16_t WordAt(const CHexDoc& doc, std::uint32_t index) {
    return static_cast<std::uint16_t>((doc.Special().bytes.at(2 * index) << 8) |
                                      doc.Special().bytes.at(2 * index + 1));
}

// A blank image of the device holding `word`, with the device's editor (or the editor of
// `specFeaturesId`) opened on it. Neither copied nor moved: the editor points at the image.
class Session {
public:
    Session(std::string_view device, std::uint16_t word, std::optional<std::uint8_t> specFeaturesId = {})
        : index_(WordIndexOf(device)) {
        doc_.NewImage(testing::Chip(device));
        PutWord(doc_, index_, word);
        editor_ = specFeaturesId ? OpenConfigEditor(doc_, *specFeaturesId) : OpenConfigEditor(doc_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Opened() const { return editor_.has_value(); }
    ConfigEditor& Editor() { return *editor_; }
    CHexDoc& Doc() { return doc_; }
    std::uint16_t StoredWord() const { return WordAt(doc_, index_); }

    // Clicks each id, expecting every click to reach its control.
    void ClickAll(const std::vector<int>& ids) {
        for (int id : ids) EXPECT_EQ(editor_->Click(id), ClickResult::Done) << "control " << id;
    }

private:
    CHexDoc doc_;
    std::uint32_t index_;
    std::optional<ConfigEditor> editor_;
};

inline std::set<int> IdsWhere(const ConfigEditor& editor, bool (*pick)(const ControlState&)) {
    std::set<int> ids;
    for (const ControlState& control : editor.Controls())
        if (pick(control)) ids.insert(control.id);
    return ids;
}

inline std::set<int> CheckedIds(const ConfigEditor& editor) {
    return IdsWhere(editor, [](const ControlState& c) { return c.checked; });
}

inline std::set<int> DisabledIds(const ConfigEditor& editor) {
    return IdsWhere(editor, [](const ControlState& c) { return !c.enabled; });
}

inline std::set<int> HiddenIds(const ConfigEditor& editor) {
    return IdsWhere(editor, [](const ControlState& c) { return !c.visible; });
}

inline std::string Hex(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

}  // namespace korvane::testing
