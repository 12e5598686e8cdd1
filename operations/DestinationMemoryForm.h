#pragma once

#include "catalogue/MemoryTypes.h"
#include "operations/MemoryChooser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The rules of the Destination Memory dialog without the dialog: which memories start
// checked and enabled, what the range fields hold, and what OK accepts.
class DestinationMemoryForm {
public:
    struct Memory {
        bool checked = false;
        bool boxEnabled = false;
        bool fieldsEnabled = false;
        std::string from;  // hexadecimal, in the memory's own units
        std::string to;
    };

    // What OK gives: the choice, or the message of the first invalid range.
    struct Result {
        std::optional<MemoryChoice> choice;
        std::string error;
    };

    explicit DestinationMemoryForm(const MemoryRequest& request);

    const Memory& Of(MemoryType type) const { return memories_[Index(type)]; }

    // Checking a box enables its fields unless the whole memory is taken; unchecking
    // disables them. A disabled box does not change.
    void SetChecked(MemoryType type, bool checked);
    void SetFrom(MemoryType type, std::string text) { memories_[Index(type)].from = std::move(text); }
    void SetTo(MemoryType type, std::string text) { memories_[Index(type)].to = std::move(text); }

    Result Accept() const;

    // The last address of a memory of the device, in its own units; nothing when it has none.
    static std::optional<std::uint32_t> LastAddress(std::string_view device, MemoryType type);
    // A field's number in base 16, 0 when it is empty; -1 when it holds anything else.
    static std::int64_t ParseField(std::string_view text);

private:
    static std::size_t Index(MemoryType type);

    std::string device_;
    bool wholeMemory_ = false;
    std::array<Memory, 3> memories_;  // Code, Data, Special
};

}  // namespace korvane
