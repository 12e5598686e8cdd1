#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The checks of the Edit commands' dialogs, without the dialogs.

// A number that fills the whole text, as the C library reads it (leading blanks, a sign,
// "0x" in base 16); nothing when the text is empty or has characters left over.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, int base);
// The digits of the base up to the first other character; 0 when there are none. Large
// values stop at the largest address the settings can hold.
std::int64_t ParseLeadingDigits(std::string_view text, int base);

// Fill's modes, in the order of its buttons' values.
enum class FillMode { All = 0, Selection = 1, Range = 2 };
// A range of addresses in the memory's own units, both ends included.
struct AddressSpan {
    std::int64_t start;
    std::int64_t end;
};
// How Fill opens: "Selection", with the selection in From and To in lowercase hexadecimal,
// whenever the memory has one (a selection of address 0 alone too); "All" otherwise.
struct FillOpening {
    FillMode mode = FillMode::All;
    std::string from, to;
};
FillOpening OpenFill(std::optional<AddressSpan> selection);

// Fill's value: nothing when it does not parse or does not fit a byte (BYTE) or a word (WORD).
std::optional<std::uint16_t> ParseFillValue(std::string_view text, bool hex, bool byteFlag);

// Copy locations: From Start, From End, To Start, To End.
enum class CopyField { FromStart = 0, FromEnd = 1, ToStart = 2, ToEnd = 3 };
using CopyTexts = std::array<std::string, 4>;

struct CopyCheck {
    bool ok = false;
    std::optional<CopyField> focus;  // the field to put the focus in
    std::string message;             // shown with an OK button; empty means a beep
    std::array<std::int64_t, 4> values{};
};
CopyCheck CheckCopyLocations(const CopyTexts& texts, int base, std::int64_t highestAddress);
// To End from the other three once they all parse: To Start + (From End - From Start).
std::optional<std::string> CopyToEndText(const CopyTexts& texts, int base);

// Go to address: one field typed, the other shown. An empty field empties the other.
struct GotoFields {
    std::int64_t address;
    std::string other;
};
GotoFields GotoFromHex(std::string_view hexText);
GotoFields GotoFromDec(std::string_view decText);

}  // namespace korvane
