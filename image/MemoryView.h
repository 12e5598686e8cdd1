#pragma once

#include <cstdint>

namespace korvane {

// What the image needs from the view that shows one of its memories: the view tracks
// the user's edits, and redraws a cell whose mark the worker's results changed.
class MemoryView {
public:
    virtual ~MemoryView() = default;
    virtual bool IsChanged() const = 0;
    virtual void ClearChanged() = 0;
    virtual void CellMarkChanged(std::uint32_t byteOffset) = 0;
};

}  // namespace korvane
