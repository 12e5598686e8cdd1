#pragma once

#include "catalogue/MemoryTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The Destination Memory choice: which memories, and for each an inclusive address range in
// the memory's own units (words for Code and Special, bytes for Data).
struct MemoryRange {
    bool chosen = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct MemoryChoice {
    MemoryRange code, data, special;

    MemoryRange& Of(MemoryType type) {
        switch (type) {
        case MemoryType::Code: return code;
        case MemoryType::Data: return data;
        case MemoryType::Special: return special;
        }
        return code;
    }
    const MemoryRange& Of(MemoryType type) const { return const_cast<MemoryChoice&>(*this).Of(type); }
};

enum class ChooserMode { Ranges, Erase, BlankCheck };

struct MemoryRequest {
    std::string device;
    ChooserMode mode = ChooserMode::Ranges;
    bool dataEnabled = true;
};

// Asks the user (the GUI's dialog, a tool's flags, a test's fake); nothing when cancelled.
class MemoryChooser {
public:
    virtual ~MemoryChooser() = default;
    virtual std::optional<MemoryChoice> ChooseMemories(const MemoryRequest& request) = 0;
};

}  // namespace korvane
