#include "link/Notifications.h"

namespace korvane {

namespace {

constexpr std::uint8_t kData = static_cast<std::uint8_t>(MemoryType::Data);
constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MemoryType::Code);
constexpr std::uint8_t kSpecial = static_cast<std::uint8_t>(MemoryType::Special);

// 93XX parts in 16-bit organisation keep their array as Code memory, yet the log speaks of
// it as data.
bool IsWordMicrowire(std::uint8_t programmingMode) {
    return programmingMode == 130 || programmingMode == 132;
}

}  // namespace

MemoryVariant VariantOf(const COMMAND& cmd, bool eraseRecord) {
    switch (cmd.memoryType) {
    case kCode:
        return !eraseRecord && IsWordMicrowire(cmd.programmingMode) ? MemoryVariant::Data : MemoryVariant::Code;
    case kSpecial:
        return MemoryVariant::Special;
    case kData:
    default:
        // Anything that is not a word memory is handled as bytes, so it reads as Data.
        return MemoryVariant::Data;
    }
}

std::uint32_t VariantCode(std::uint32_t codeVariantCode, const COMMAND& cmd) {
    // Only the start notifications of read, write and verify know the Microwire exception;
    // erase and the blank-check results follow the memory type.
    const bool transfer = codeVariantCode == NTF_READ_STARTED_CODE || codeVariantCode == NTF_WRITE_STARTED_CODE ||
                          codeVariantCode == NTF_VERIFY_STARTED_CODE;
    return codeVariantCode + static_cast<std::uint32_t>(VariantOf(cmd, !transfer));
}

}  // namespace korvane
