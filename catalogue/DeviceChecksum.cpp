/*
 * Works out a 16-bit checksum for a fixed list of PIC devices from their Code and Special memory
 * images. Each device's rule is constexpr data: where its configuration word sits, up to four
 * guarded branches of one or two terms, and an added part made of configuration bits plus a
 * constant. Apply reads the configuration word, takes the first branch whose test holds, adds up
 * that branch's terms over Code words, adds the added part and keeps the low 16 bits. RuleOf turns
 * each rule into a plain function pointer after a compile-time check. kTable maps device names to
 * those pointers, and the lookups scan it by name, ignoring letter case.
 */
#include "catalogue/DeviceChecksum.h"

#include "catalogue/TextCompare.h"

#include <array>

namespace korvane {
namespace {

// What an undefined word, or one beyond the Code memory, counts as in every rule,
// whatever the device's word width.
constexpr std::uint32_t kEmptyWord = 0x0FFF;
// What ID reads beyond the Code memory: the erased byte.
constexpr std::uint8_t kPastEndByte = 0xFF;

// ---- Reading the image ---------------------------------------------------------------

// Word i sits high byte first at Code bytes 2i, 2i+1; the mark of the high byte decides
// whether it holds a value. A word not wholly inside the buffers counts as empty.
std::uint32_t CodeWord(const ChecksumImage& image, std::uint32_t index) {
    // Word index 3 reads bytes 6 and 7. Only the high byte's mark is checked, so a word whose low
    // byte alone is marked empty still counts as defined.
    const std::size_t high = 2 * static_cast<std::size_t>(index);
    if (high + 1 >= image.code.size() || high >= image.codeMarks.size() ||
        image.codeMarks[high] == CellMark::MarkEmpty) {
        return kEmptyWord;
    }
    // The value is not masked to the device's word width: bytes 0x0A, 0xBC give 0x0ABC.
    return image.code[high] * 256u + image.code[high + 1];
}

std::uint8_t CodeByte(const ChecksumImage& image, std::size_t offset) {
    return offset < image.code.size() ? image.code[offset] : kPastEndByte;
}

// Where a family keeps its configuration word in the Special memory (offset of the high byte).
enum class CfgAt : std::uint8_t { Bytes0And1 = 0, Bytes14And15 = 14 };

// The enum value is the byte offset itself, so Bytes14And15 needs at least 16 Special bytes before
// the word counts as defined.
std::uint32_t ConfigWord(const ChecksumImage& image, CfgAt at) {
    const auto high = static_cast<std::size_t>(at);
    if (high + 1 >= image.special.size() || high >= image.specialMarks.size() ||
        image.specialMarks[high] == CellMark::MarkEmpty) {
        return kEmptyWord;
    }
    return image.special[high] * 256u + image.special[high + 1];
}

// ---- The primitives ------------------------------------------------------------------

template <typename PerWord>
std::uint32_t Fold(const ChecksumImage& image, std::uint32_t lo, std::uint32_t hi, PerWord perWord) {
    // The total may wrap modulo 2^32, but Apply keeps only 16 bits, and modular addition makes the
    // two truncations agree.
    std::uint32_t total = 0;
    // Inclusive on both ends: lo..hi covers hi - lo + 1 words, and each undefined word still adds
    // perWord(0x0FFF).
    for (std::uint32_t i = lo; i <= hi; ++i) {
        total += perWord(CodeWord(image, i));
    }
    return total;
}

std::uint32_t Sum(const ChecksumImage& image, std::uint32_t lo, std::uint32_t hi) {
    // On a fully undefined image, SumOf(0, 511) gives 512 * 0x0FFF = 0x1FFE00, which Apply cuts to
    // 0xFE00.
    return Fold(image, lo, hi, [](std::uint32_t w) { return w; });
}

std::uint32_t Nib(const ChecksumImage& image, std::uint32_t lo, std::uint32_t hi) {
    // Adds the XOR of the word's three low nibbles: 0x0ABC gives 0xA ^ 0xB ^ 0xC = 0xD, and an
    // empty 0x0FFF gives 0xF.
    return Fold(image, lo, hi, [](std::uint32_t w) { return ((w >> 8) ^ (w >> 4) ^ w) & 0xFu; });
}

std::uint32_t X7(const ChecksumImage& image, std::uint32_t lo, std::uint32_t hi) {
    // Folds bits 5 and up onto the low seven bits. An empty 0x0FFF gives (0x7F ^ 0xFFF) & 0x7F =
    // 0, so undefined words add nothing here.
    return Fold(image, lo, hi, [](std::uint32_t w) { return ((w >> 5) ^ w) & 0x7Fu; });
}

// The low nibbles of the four words starting at byte offset k, packed a.b.c.d; marks play
// no part. The low nibble of a word is in its second (low) byte.
std::uint32_t Id(const ChecksumImage& image, std::uint32_t k) {
    // Here k is a byte offset, not a word index. IdAt(8192) reads bytes 8193, 8195, 8197 and 8199,
    // and the first word ends up in the top byte.
    std::uint32_t value = 0;
    for (std::size_t word = 0; word < 4; ++word) {
        const std::uint8_t low = CodeByte(image, k + 2 * word + 1);
        // Four erased bytes past the end give 0x0F0F0F0F, of which Apply keeps 0x0F0F.
        value = value * 256u + (low & 0xFu);
    }
    return value;
}

// ---- Rules as data ---------------------------------------------------------------------

enum class Op : std::uint8_t { Nothing, Sum, Nib, X7, Id, Const };

// One addend of a branch: a primitive over words lo..hi, ID at byte lo, or the constant lo.
struct Term {
    // With Nothing a term adds 0, which is what a one-term branch leaves in its second slot.
    Op op = Op::Nothing;
    std::uint16_t lo = 0;
    std::uint16_t hi = 0;
};

constexpr Term SumOf(std::uint16_t lo, std::uint16_t hi) { return {Op::Sum, lo, hi}; }
constexpr Term NibOf(std::uint16_t lo, std::uint16_t hi) { return {Op::Nib, lo, hi}; }
constexpr Term X7Of(std::uint16_t lo, std::uint16_t hi) { return {Op::X7, lo, hi}; }
// IdAt takes a byte offset, while SumOf, NibOf and X7Of take inclusive word indices.
constexpr Term IdAt(std::uint16_t k) { return {Op::Id, k, 0}; }
constexpr Term Plus(std::uint16_t constant) { return {Op::Const, constant, 0}; }

// (cfg AND mask) is non-zero when anyBit, else (cfg AND mask) equals value.
struct Test {
    std::uint16_t mask = 0;
    std::uint16_t value = 0;
    bool anyBit = false;
};

// Any needs at least one masked bit set, None needs every masked bit clear, and All needs every
// masked bit set. Masked compares against an exact pattern.
constexpr Test Any(std::uint16_t mask) { return {mask, 0, true}; }
constexpr Test None(std::uint16_t mask) { return {mask, 0, false}; }
constexpr Test All(std::uint16_t mask) { return {mask, mask, false}; }
constexpr Test Masked(std::uint16_t mask, std::uint16_t value) { return {mask, value, false}; }
// With a zero mask and zero value the masked config is always 0 == 0, so this test holds for every
// configuration word.
constexpr Test kAlways{};

// Any(0xFF8) with cfg 0x00B: 0x00B & 0xFF8 = 0x008, which is non-zero, so it holds.
constexpr bool Holds(const Test& test, std::uint32_t cfg) {
    const std::uint32_t masked = cfg & test.mask;
    return test.anyBit ? masked != 0 : masked == test.value;
}

struct Branch {
    Test test;
    Term first;
    Term second;
};

constexpr Branch If(Test test, Term first, Term second = {}) { return {test, first, second}; }
constexpr Branch Else(Term first, Term second = {}) { return {kAlways, first, second}; }

// (cfg AND cfgMask) + constant, added whichever branch was taken.
struct Added {
    std::uint16_t cfgMask = 0;
    std::uint16_t constant = 0;
};

// The constant defaults to 0, so Cfg(0x00B) adds only the masked configuration bits.
constexpr Added Cfg(std::uint16_t mask, std::uint16_t constant = 0) { return {mask, constant}; }

using Branches = std::array<Branch, 4>;  // the first branch whose test holds is taken

struct Rule {
    CfgAt cfgAt;
    Branches branches;
    Added added;
};

// The two builders differ only in where the configuration word is read: Special bytes 0/1 or bytes
// 14/15.
constexpr Rule Rule12(Branches branches, Added added) { return {CfgAt::Bytes0And1, branches, added}; }
constexpr Rule Rule14(Branches branches, Added added) { return {CfgAt::Bytes14And15, branches, added}; }
// Replaces the added part wholesale. kPic16C54A keeps the branches of kPic16C54 but drops its
// 0xFF0 constant.
constexpr Rule WithAdded(const Rule& rule, Added added) { return {rule.cfgAt, rule.branches, added}; }

// Every rule must end in a branch that always holds, or a value could slip through unsummed.
constexpr bool EndsInElse(const Rule& rule) {
    // Unused array slots are default branches, whose test always holds and whose term is Nothing.
    // A rule made only of If branches therefore reaches an empty always-branch and fails here.
    for (const Branch& branch : rule.branches) {
        if (branch.test.mask == 0 && !branch.test.anyBit && branch.test.value == 0) {
            // Any branches after the first always-true one can never be taken, so only this one is
            // checked.
            return branch.first.op != Op::Nothing;
        }
    }
    return false;
}

std::uint32_t Evaluate(const Term& term, const ChecksumImage& image) {
    switch (term.op) {
    case Op::Nothing: return 0;
    case Op::Sum: return Sum(image, term.lo, term.hi);
    case Op::Nib: return Nib(image, term.lo, term.hi);
    case Op::X7: return X7(image, term.lo, term.hi);
    case Op::Id: return Id(image, term.lo);
    case Op::Const: return term.lo;
    }
    // Reached only by a value outside the listed enumerators.
    return 0;
}

std::uint16_t Apply(const Rule& rule, const ChecksumImage& image) {
    // An undefined configuration word reads as 0x0FFF, and that value still steers branch
    // selection and feeds the added part.
    const std::uint32_t cfg = ConfigWord(image, rule.cfgAt);
    std::uint32_t total = 0;
    for (const Branch& branch : rule.branches) {
        if (Holds(branch.test, cfg)) {
            // Assigned, not accumulated: exactly one branch contributes. EndsInElse guarantees
            // that some branch holds.
            total = Evaluate(branch.first, image) + Evaluate(branch.second, image);
            break;
        }
    }
    // For kPic16C52 with cfg 0x00B, the sum branch is taken and 0x00B & 0x00B = 0x00B is added to
    // it.
    total += (cfg & rule.added.cfgMask) + rule.added.constant;
    return static_cast<std::uint16_t>(total);  // only the low 16 bits survive
}

// Templating on a reference to a constexpr rule gives each rule its own function matching
// ChecksumRule. Names that share a rule, such as PIC16C54B and PIC16C54C, share one instantiation.
template <const Rule& R>
std::uint16_t RuleOf(const ChecksumImage& image) {
    // A rule without a usable else branch stops the build instead of failing at run time.
    static_assert(EndsInElse(R));
    return Apply(R, image);
}

// ---- The rules, one per distinct row of the published table ---------------------------

// Families with a 12-bit program word, and PIC14000: configuration word in Special bytes 0/1.
constexpr Rule kPic14000 = Rule12({If(Any(0x3FB0), NibOf(0, 4031), IdAt(8192)),
                                   Else(SumOf(0, 4031))},
                                  Cfg(0x3FBD));
// An undefined configuration word 0x0FFF has bits inside 0xFF8, so an image with no configuration
// data takes the plain sum.
constexpr Rule kPic16C52 = Rule12({If(Any(0xFF8), SumOf(0, 383)), Else(NibOf(0, 383))}, Cfg(0x00B));
constexpr Rule kPic16C54 = Rule12({If(Any(0xFF8), SumOf(0, 511)), Else(NibOf(0, 511))},
                                  Cfg(0x00B, 0xFF0));
constexpr Rule kPic16C54A = WithAdded(kPic16C54, Cfg(0x00B));
// The nibble branch covers only words 0..63 and adds the ID nibbles at byte 512, that is from word
// 256 on.
constexpr Rule kPic16C54B = Rule12({If(None(0xFF8), NibOf(0, 63), IdAt(512)), Else(SumOf(0, 511))},
                                   Cfg(0xFFF));  // also PIC16C54C, PIC16C55A
constexpr Rule kPic16CR54 = Rule12({If(None(0xFF8), NibOf(0, 63), IdAt(2048)), Else(SumOf(0, 511))},
                                   Cfg(0xFFF));  // PIC16CR54A/B/C
// Same branches as kPic16C54, with mask 0x00F instead of 0x00B.
constexpr Rule kPic16C55 = WithAdded(kPic16C54, Cfg(0x00F, 0xFF0));
constexpr Rule kPic16C56 = Rule12({If(Any(0xFF8), SumOf(0, 1023)), Else(NibOf(0, 1023))},
                                  Cfg(0xFFF, 0xFF0));
constexpr Rule kPic16C56A = Rule12({If(None(0xFF8), NibOf(0, 63), IdAt(1024)), Else(SumOf(0, 1023))},
                                   Cfg(0xFFF, 0xFF0));
constexpr Rule kPic16C57 = Rule12({If(Any(0x008), SumOf(0, 2047)), Else(NibOf(0, 2047))},
                                  Cfg(0x00F, 0xFF0));  // also PIC16C58A
constexpr Rule kPic16C57C = Rule12({If(None(0x008), NibOf(0, 2047), IdAt(2048)), Else(SumOf(0, 2047))},
                                   Cfg(0xFFF));
constexpr Rule kPic16CR57 = Rule12({If(None(0xFF8), NibOf(0, 63), IdAt(2048)), Else(SumOf(0, 2047))},
                                   Cfg(0xFFF));  // PIC16CR57B/C, PIC16CR58A/B
constexpr Rule kPic16C58B = Rule12({If(None(0xFF8), NibOf(0, 2047), IdAt(2048)), Else(SumOf(0, 2047))},
                                   Cfg(0xFFF));
constexpr Rule kPic16C505 = Rule12({If(None(0xFD0), SumOf(0, 63), IdAt(1024)), Else(SumOf(0, 1022))},
                                   Cfg(0xFFF));
// Unlike most rules here, this one sums the words when the test holds and falls back to nibbles of
// the first 64 words.
constexpr Rule kPic16C508 = Rule12({If(Any(0xFD0), SumOf(0, 510)), Else(NibOf(0, 63))}, Cfg(0x01F));
constexpr Rule kPic16C509 = Rule12({If(Any(0xFF7), SumOf(0, 1022)), Else(NibOf(0, 63))}, Cfg(0x01F));

// Families with a 14-bit program word: configuration word in Special bytes 14/15.
constexpr Rule kPic16C554 = Rule14({If(Any(0x008), SumOf(0, 511)), Else(IdAt(8192))}, Cfg(0x3F3F));
constexpr Rule kPic16C556 = Rule14({If(Any(0x3FB0), SumOf(0, 1023)),
                                    If(Any(0x1590), SumOf(0, 511), IdAt(8192)),
                                    Else(IdAt(8192))},
                                   Cfg(0x3F3F));
constexpr Rule kPic16C558 = Rule14({If(Any(0x3FB0), SumOf(0, 2047)),
                                    If(Any(0x1590), SumOf(0, 511), IdAt(8192)),
                                    If(Any(0x2AA0), SumOf(0, 1023), IdAt(8192)),
                                    Else(IdAt(8192))},
                                   Cfg(0x3F3F));
// (cfg AND 0x1F) OR 0x60 adds as (cfg AND 0x1F) + 0x60: the bits do not overlap.
constexpr Rule kPic16C61 = Rule14({If(Any(0x010), SumOf(0, 1023), Plus(0x3FE0)),
                                   Else(X7Of(0, 1023), Plus(0x60))},
                                  Cfg(0x1F));
constexpr Rule kPic16C620 = WithAdded(kPic16C554, Cfg(0x3F7F));
constexpr Rule kPic16C621 = WithAdded(kPic16C556, Cfg(0x3F7F));
constexpr Rule kPic16C622 = WithAdded(kPic16C558, Cfg(0x3F7F));
constexpr Rule kPic16C62 = Rule14({If(Any(0x3FB0), SumOf(0, 2047)),
                                   If(Any(0x1590), SumOf(0, 511), X7Of(512, 2047)),
                                   If(Any(0x2AA0), SumOf(0, 1023), X7Of(1024, 2047)),
                                   Else(X7Of(0, 2047))},
                                  Cfg(0x3F, 0x3F80));
constexpr Rule kPic16C62A = WithAdded(kPic16C622, Cfg(0x3F7F, 0x3F80));
constexpr Rule kPic16C63 = Rule14({If(Any(0x3FB0), SumOf(0, 4095)),
                                   If(Any(0x1590), SumOf(0, 1023), IdAt(8192)),
                                   If(Any(0x2AA0), SumOf(0, 2047), IdAt(8192)),
                                   Else(IdAt(8192))},
                                  Cfg(0x3F7F, 0x3F80));
constexpr Rule kPic16C64 = Rule14({If(Any(0x3FB0), SumOf(0, 4095)),
                                   If(Any(0x3FA0), SumOf(0, 1023), IdAt(8192)),
                                   If(Any(0x3F90), SumOf(0, 511), IdAt(8192)),
                                   Else(IdAt(8192))},
                                  Cfg(0x3F7F));
constexpr Rule kPic16C64A = Rule14({If(Any(0x3FB0), SumOf(0, 4095)),
                                    If(Any(0x2AA0), SumOf(0, 1023), IdAt(8192)),
                                    If(Any(0x1590), SumOf(0, 511), IdAt(8192)),
                                    Else(IdAt(8192))},
                                   Cfg(0x3F7F));
constexpr Rule kPic16C65 = Rule14({If(Any(0x3FB0), SumOf(0, 4095)),
                                   If(Any(0x3FA0), SumOf(0, 2047), X7Of(2048, 4095)),
                                   If(Any(0x3F90), SumOf(0, 1023), X7Of(1024, 4095)),
                                   Else(X7Of(0, 4095))},
                                  Cfg(0x3F, 0x3F80));
constexpr Rule kPic16C65A = Rule14({If(Any(0x3FB0), SumOf(0, 4095)),
                                    If(Any(0x2AA0), SumOf(0, 2047), IdAt(8192)),
                                    If(Any(0x1590), SumOf(0, 1023), IdAt(8192)),
                                    Else(IdAt(8192))},
                                   Cfg(0x3F, 0x3F7F));  // also PIC16C66
constexpr Rule kPic16C67 = Rule14({If(Any(0x3FB0), SumOf(0, 8191)),
                                   If(Any(0x2AA0), SumOf(0, 4095), IdAt(8192)),
                                   If(Any(0x1590), SumOf(0, 2047), IdAt(8192)),
                                   Else(IdAt(8192))},
                                  Cfg(0x3F7F));
constexpr Rule kPic16C710 = Rule14({If(None(0x3FB0), SumOf(0, 63), IdAt(8192)), Else(SumOf(0, 511))},
                                   Cfg(0x3FFF));
// Needs every bit of 0x3FE0 set. An undefined 0x0FFF gives 0x0FE0, so it takes the else branch.
constexpr Rule kPic16C71 = Rule14({If(All(0x3FE0), X7Of(0, 1023), Plus(0x60)),
                                   Else(SumOf(0, 1023), Plus(0x3FE0))},
                                  Cfg(0x1F));
constexpr Rule kPic16C711 = Rule14({If(All(0x3FE0), SumOf(0, 63), IdAt(8192)), Else(SumOf(0, 1023))},
                                   Cfg(0x3FFF));
// Exact-pattern tests: cfg 0x008F & 0x3FB0 = 0x0080 picks the first branch, which is only the ID
// at byte 512. A pattern matching none of the three falls through to the full sum.
constexpr Rule kPic16C72 = Rule14({If(Masked(0x3FB0, 0x0080), IdAt(512)),
                                   If(Masked(0x3FB0, 0x1590), SumOf(0, 511), IdAt(512)),
                                   If(Masked(0x3FB0, 0x2AA0), SumOf(0, 1023), IdAt(8192)),
                                   Else(SumOf(0, 2047))},
                                  Cfg(0x3F7F));

// The element count is fixed at 44 and is what GetChecksumEntryCount reports. Lookups return the
// first matching name, so the order of rows counts for names that compare equal.
constexpr std::array<ChecksumEntry, 44> kTable = {{
    {"PIC14000", &RuleOf<kPic14000>},
    {"PIC16C52", &RuleOf<kPic16C52>},
    {"PIC16C54", &RuleOf<kPic16C54>},
    {"PIC16C54A", &RuleOf<kPic16C54A>},
    {"PIC16C54B", &RuleOf<kPic16C54B>},
    {"PIC16C54C", &RuleOf<kPic16C54B>},
    {"PIC16CR54A", &RuleOf<kPic16CR54>},
    {"PIC16CR54B", &RuleOf<kPic16CR54>},
    {"PIC16CR54C", &RuleOf<kPic16CR54>},
    {"PIC16C55", &RuleOf<kPic16C55>},
    {"PIC16C55A", &RuleOf<kPic16C54B>},
    {"PIC16C56", &RuleOf<kPic16C56>},
    {"PIC16C56A", &RuleOf<kPic16C56A>},
    {"PIC16C57", &RuleOf<kPic16C57>},
    {"PIC16C57C", &RuleOf<kPic16C57C>},
    {"PIC16CR57B", &RuleOf<kPic16CR57>},
    {"PIC16CR57C", &RuleOf<kPic16CR57>},
    {"PIC16C58A", &RuleOf<kPic16C57>},
    {"PIC16C58B", &RuleOf<kPic16C58B>},
    {"PIC16CR58A", &RuleOf<kPic16CR57>},
    {"PIC16CR58B", &RuleOf<kPic16CR57>},
    {"PIC16C505", &RuleOf<kPic16C505>},
    {"PIC16C508", &RuleOf<kPic16C508>},
    {"PIC16C509", &RuleOf<kPic16C509>},
    {"PIC16C554", &RuleOf<kPic16C554>},
    {"PIC16C556", &RuleOf<kPic16C556>},
    {"PIC16C558", &RuleOf<kPic16C558>},
    {"PIC16C61", &RuleOf<kPic16C61>},
    {"PIC16C620", &RuleOf<kPic16C620>},
    {"PIC16C621", &RuleOf<kPic16C621>},
    {"PIC16C622", &RuleOf<kPic16C622>},
    {"PIC16C62", &RuleOf<kPic16C62>},
    {"PIC16C62A", &RuleOf<kPic16C62A>},
    {"PIC16C63", &RuleOf<kPic16C63>},
    {"PIC16C64", &RuleOf<kPic16C64>},
    {"PIC16C64A", &RuleOf<kPic16C64A>},
    {"PIC16C65", &RuleOf<kPic16C65>},
    {"PIC16C65A", &RuleOf<kPic16C65A>},
    {"PIC16C66", &RuleOf<kPic16C65A>},
    {"PIC16C67", &RuleOf<kPic16C67>},
    {"PIC16C710", &RuleOf<kPic16C710>},
    {"PIC16C71", &RuleOf<kPic16C71>},
    {"PIC16C711", &RuleOf<kPic16C711>},
    {"PIC16C72", &RuleOf<kPic16C72>},
}};

}  // namespace

std::span<const ChecksumEntry> ChecksumTable() { return kTable; }

std::size_t GetChecksumEntryCount() { return kTable.size(); }

// Linear scan, first match wins. Whole names are compared ignoring letter case, so "pic16c54a"
// finds PIC16C54A while "PIC16C54" never matches it.
const ChecksumEntry* FindChecksumRule(std::string_view deviceName) {
    for (const ChecksumEntry& entry : kTable) {
        if (EqualsIgnoringCase(entry.name, deviceName)) {
            return &entry;
        }
    }
    return nullptr;
}

std::optional<std::uint16_t> CalculateDeviceChecksum(std::string_view deviceName,
                                                     const ChecksumImage& image) {
    const ChecksumEntry* entry = FindChecksumRule(deviceName);
    // An unsupported device yields nothing rather than 0, which could be a real checksum.
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->rule(image);
}

}  // namespace korvane
