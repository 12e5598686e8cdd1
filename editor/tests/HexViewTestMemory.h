#pragma once

#include "editor/HexViewModel.h"

#include <cstdint>
#include <vector>

namespace korvane::testing {

// A memory of its own for one model: bytes, marks, and the model attached to them.
struct TestMemory {
    TestMemory(std::int64_t size, bool wordMode, std::uint8_t value = 0x00, CellMark mark = CellMark::MarkDefined)
        : bytes(static_cast<std::size_t>(size), value), marks(static_cast<std::size_t>(size), mark) {
        model.SetWordMode(wordMode);
        model.Attach(bytes.data(), marks.data(), size);
        model.SetMetrics(8, 16);
        model.SetViewportSize(800, 16 * 10);  // ten rows fit
    }
    std::uint8_t Byte(std::int64_t i) const { return bytes[static_cast<std::size_t>(i)]; }
    CellMark Mark(std::int64_t i) const { return marks[static_cast<std::size_t>(i)]; }

    std::vector<std::uint8_t> bytes;
    std::vector<CellMark> marks;
    HexViewModel model;
};

}  // namespace korvane::testing
