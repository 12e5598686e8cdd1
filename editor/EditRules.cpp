/*
 * Parses and checks the numbers typed into the Edit dialogs (Copy locations, Fill, Go to address)
 * and returns results and messages for the dialogs to act on. CheckCopyLocations reports only the
 * first rule that fails, so the order of its checks decides which message the user sees.
 */
#include "editor/EditRules.h"

#include "editor/FindBytes.h"
#include "image/Prompter.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace korvane {
namespace {

// The cap for ParseLeadingDigits, the largest std::int32_t.
constexpr std::int64_t kLargestAddress = std::numeric_limits<std::int32_t>::max();

// Two closed ranges overlap exactly when an end of one lies within the other. From 0..20 and To
// 5..10 are caught because toStart 5 falls within 0..20.
bool Intersect(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd) {
    auto within = [](std::int64_t value, std::int64_t first, std::int64_t last) {
        return value >= first && value <= last;
    };
    return within(toStart, fromStart, fromEnd) || within(toEnd, fromStart, fromEnd) ||
           within(fromStart, toStart, toEnd) || within(fromEnd, toStart, toEnd);
}

CopyCheck Fail(std::optional<CopyField> focus, std::string message) {
    CopyCheck check;
    check.focus = focus;
    check.message = std::move(message);
    return check;
}

}  // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, int base) {
    // strtoll needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    // Cleared so that an ERANGE seen afterwards comes from this call.
    errno = 0;
    const long long value = std::strtoll(begin, &end, base);
    if (end == begin || *end != '\0' || errno == ERANGE) return std::nullopt;
    return value;
}

std::int64_t ParseLeadingDigits(std::string_view text, int base) {
    std::int64_t value = 0;
    for (char ch : text) {
        const int digit = HexDigitValue(ch);
        if (digit < 0 || digit >= base) break;
        // Clamping at each digit keeps the product well within std::int64_t; once the value
        // reaches the cap it stays there.
        value = std::min(value * base + digit, kLargestAddress);
    }
    return value;
}

std::optional<std::uint16_t> ParseFillValue(std::string_view text, bool hex, bool byteFlag) {
    const std::optional<std::int64_t> value = ParseWholeNumber(text, hex ? 16 : 10);
    if (!value || *value < 0 || *value > (byteFlag ? 0xFF : 0xFFFF)) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

CopyCheck CheckCopyLocations(const CopyTexts& texts, int base, std::int64_t highestAddress) {
    std::array<std::int64_t, 4> v{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::optional<std::int64_t> value = ParseWholeNumber(texts[i], base);
        // The first field that does not parse gets the focus with an empty message, which the
        // dialog turns into a beep.
        if (!value) return Fail(static_cast<CopyField>(i), {});
        v[i] = *value;
    }
    const auto [fromStart, fromEnd, toStart, toEnd] = v;
    // Ends must exceed starts, so a one-cell range is rejected. Because of that, non-negative
    // starts give non-negative ends, and ends within the limit give starts within it.
    if (fromStart >= fromEnd) return Fail(std::nullopt, "FROM range is inverse or empty.");
    if (toStart >= toEnd) return Fail(std::nullopt, "TO range is inverse or empty.");
    if (fromStart < 0) return Fail(CopyField::FromStart, "Value cannot be less than zero.");
    if (toStart < 0) return Fail(CopyField::ToStart, "Value cannot be less than zero.");
    const std::string tooHigh =
        FormatText("Highest allowed address is 0x%llX.", static_cast<unsigned long long>(highestAddress));
    if (fromEnd > highestAddress) return Fail(CopyField::FromEnd, tooHigh);
    // The focus goes to To End, which CCopyDialog moves to To Start.
    if (toEnd > highestAddress) return Fail(CopyField::ToEnd, tooHigh);
    if (Intersect(fromStart, fromEnd, toStart, toEnd)) return Fail(std::nullopt, "TO and FROM ranges cannot intersect.");
    // Lengths compare as end minus start: 0..F and 20..2F both give F.
    if (fromEnd - fromStart != toEnd - toStart) return Fail(std::nullopt, "Ranges must be of the same length.");
    CopyCheck check;
    check.ok = true;
    check.values = v;
    return check;
}

std::optional<std::string> CopyToEndText(const CopyTexts& texts, int base) {
    const auto fromStart = ParseWholeNumber(texts[0], base);
    const auto fromEnd = ParseWholeNumber(texts[1], base);
    const auto toStart = ParseWholeNumber(texts[2], base);
    if (!fromStart || !fromEnd || !toStart) return std::nullopt;
    // An example in base 16: From 10..1F and To Start 40 give 40 + F = 4F, written as "4f".
    const long long toEnd = *toStart + (*fromEnd - *fromStart);
    return base == 16 ? FormatText("%llx", static_cast<unsigned long long>(toEnd)) : FormatText("%lld", toEnd);
}

GotoFields GotoFromHex(std::string_view hexText) {
    // Empty text yields address 0 and empty text for the other field.
    if (hexText.empty()) return {0, {}};
    const std::int64_t address = ParseLeadingDigits(hexText, 16);
    return {address, FormatText("%lld", static_cast<long long>(address))};
}

FillOpening OpenFill(std::optional<AddressSpan> selection) {
    // Without a selection the default FillOpening applies: All, with From and To empty.
    if (!selection) return {};
    return {FillMode::Selection, FormatText("%llx", static_cast<unsigned long long>(selection->start)),
            FormatText("%llx", static_cast<unsigned long long>(selection->end))};
}

GotoFields GotoFromDec(std::string_view decText) {
    if (decText.empty()) return {0, {}};
    const std::int64_t address = ParseLeadingDigits(decText, 10);
    return {address, FormatText("%llX", static_cast<unsigned long long>(address))};
}

}  // namespace korvane
