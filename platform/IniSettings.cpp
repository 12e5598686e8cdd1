/*
 * Turns INI text into SettingsValues following QSettings' reading rules. NextLine cuts the text
 * into logical lines and marks the first unquoted '='; section lines set a "Section/" prefix, and
 * key lines are split at that '=' into a name decoded by UnescapedName and a value decoded by
 * UnescapedValue. Values are stored under prefix plus name, and a later duplicate key replaces an
 * earlier one. ReadIniSettings reads the file with a size cap: a missing file gives empty values,
 * and an unreadable, oversized or non-regular one gives empty values carrying a problem text.
 */
#include "platform/Settings.h"

#include "platform/FilePath.h"
#include "platform/SmallFile.h"
#include "platform/StoredText.h"
#include "platform/Utf16.h"

#include <vector>

// The reading rules follow what QSettings does with its INI files, so that values written by
// hand read the same in the window and in the command-line tools.
namespace korvane::platform {
namespace {

// '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// These are the characters NextLine stops at; everything else is skipped over in bulk.
bool IsSpecial(char c) { return c == '=' || c == '\n' || c == '\r' || c == '\\' || c == '"' || c == ';'; }

// Returns -1 for a non-hex character; it takes char16_t so it can read both decoded name units and
// raw value bytes.
int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
int OctValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// Offsets into the whole text; equals is the first '=' outside quotes, or npos when the line has
// none.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t equals = std::string_view::npos;
};

// The next logical line: leading space skipped, comment lines dropped, a quoted part may span
// line ends, a ';' outside quotes ends the line. False at the end of the text.
bool NextLine(std::string_view text, std::size_t& pos, Line& line) {
    bool inQuotes = false;
    line = Line{};
    std::size_t start = pos;
    while (start < text.size() && IsSpace(text[start])) ++start;
    std::size_t i = start;
    bool ended = false;
    while (!ended && i < text.size()) {
        while (i < text.size() && !IsSpecial(text[i])) ++i;
        if (i == text.size()) break;
        const char c = text[i++];
        if (c == '=') {
            if (!inQuotes && line.equals == std::string_view::npos) line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            // A line end right at the line's start moves the start past it instead of ending an
            // empty line.
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The line end is left unread; the next call skips it as leading space.
                --i;
                ended = true;
            }
        } else if (c == '\\') {
            if (i < text.size()) {
                const char escaped = text[i++];
                if (i < text.size()) {
                    const char after = text[i];
                    // A backslash before a CR LF or LF CR pair takes both characters, so the line
                    // continues past them; UnescapedValue later drops the escaped line end.
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n')) ++i;
                }
            }
        } else if (c == '"') {
            // Inside quotes neither '=' nor a line end nor ';' ends anything.
            inQuotes = !inQuotes;
        } else if (i == start + 1) {  // ';' opening a line: a comment
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
            while (i < text.size() && IsSpace(text[i])) ++i;
            // The comment runs to the line end, and the spaces after it are skipped, so the next
            // line starts afresh.
            start = i;
        } else if (!inQuotes) {  // ';' after something: the rest is a comment, read as a line of its own
            --i;
            ended = true;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    // A line of length 0 only happens when nothing but space is left, which ends the parse.
    return line.length > 0;
}

// A section or key name: '\' separates groups, %XX and %UXXXX are one UTF-16 unit each.
std::u16string UnescapedName(std::string_view raw) {
    // Decoding UTF-8 first makes every %XX escape stand for one whole UTF-16 unit.
    const std::u16string decoded = Utf8ToUtf16(raw);
    std::u16string name;
    std::size_t i = 0;
    while (i < decoded.size()) {
        const char16_t c = decoded[i];
        if (c == u'\\') {
            // A backslash separates groups and is stored as '/', the same separator the section
            // prefix uses.
            name += u'/';
            ++i;
            continue;
        }
        // A '%' as the last character stays literal.
        if (c != u'%' || i == decoded.size() - 1) {
            name += c;
            ++i;
            continue;
        }
        std::size_t first = i + 1;
        std::size_t digits = 2;
        // "%20" gives one space; "%U00E9" reads four digits into the single unit 0x00E9.
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        // Too few characters left for the digits means this is not an escape.
        bool ok = first + digits <= decoded.size();
        char16_t unit = 0;
        for (std::size_t k = 0; ok && k < digits; ++k) {
            const int digit = HexValue(decoded[first + k]);
            ok = digit >= 0;
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        if (!ok) {
            // An invalid escape keeps its '%' and resumes scanning right after it, so the
            // characters that followed stay as plain text.
            name += u'%';
            ++i;
            continue;
        }
        name += unit;
        i = first + digits;
    }
    return name;
}

// Chopping never goes below limit, so spaces that came from an escape or from inside quotes
// survive.
void ChopTrailingSpaces(std::u16string& text, std::size_t limit) {
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
}

// A value: quotes, C escapes, and unquoted commas that make it a list.
std::optional<std::u16string> UnescapedValue(std::string_view raw) {
    static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'},  {'n', '\n'},   {'r', '\r'}, {'t', '\t'},
                                          {'v', '\v'}, {'"', '"'},  {'?', '?'},   {'\'', '\''}, {'\\', '\\'}};
    std::u16string current;
    std::vector<std::u16string> list;
    bool isList = false;
    bool inQuotes = false;
    bool currentQuoted = false;
    bool keepTrailing = false;  // a value that ends in a lone backslash or "\\x" keeps its trailing spaces
    std::size_t i = 0;
    // How much of current is protected from chopping; it moves forward after every escape, closing
    // quote and list separator.
    std::size_t chopLimit = 0;

    auto skipSpaces = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
        // Anything already in current is protected, so spaces after a closing quote are dropped,
        // while those inside it are kept.
        chopLimit = current.size();
    };
    // A number escape runs as long as its digits do, into one UTF-16 unit.
    auto numberEscape = [&](int base, char16_t value) {
        // Digits are taken greedily and folded into one 16-bit unit: "\x41" gives 0x41, and "\101"
        // gives 0x41 too, with the first octal digit passed in as value.
        while (i < raw.size()) {
            const int digit = base == 16 ? HexValue(static_cast<unsigned char>(raw[i])) : OctValue(raw[i]);
            if (digit < 0) break;
            value = static_cast<char16_t>(value * base + digit);
            ++i;
        }
        current += value;
        chopLimit = current.size();
    };

    skipSpaces();
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            // A backslash at the very end adds nothing and keeps the value's trailing spaces.
            if (++i >= raw.size()) {
                keepTrailing = true;
                break;
            }
            const char escaped = raw[i++];
            bool known = false;
            for (const auto& code : kEscapes)
                if (escaped == code[0]) {
                    current += static_cast<char16_t>(code[1]);
                    known = true;
                    break;
                }
            if (known) {
                chopLimit = current.size();
                continue;
            }
            if (escaped == 'x') {
                // A "\x" at the end behaves the same; a "\x" followed by a non-hex character adds
                // nothing, and that character is read as ordinary text.
                if (i >= raw.size()) {
                    keepTrailing = true;
                    break;
                }
                if (HexValue(static_cast<unsigned char>(raw[i])) >= 0) {
                    numberEscape(16, 0);
                    continue;
                }
            } else if (OctValue(escaped) >= 0) {
                numberEscape(8, static_cast<char16_t>(OctValue(escaped)));
                continue;
            } else if (escaped == '\n' || escaped == '\r') {
                // An escaped line end is a line continuation and adds nothing; a following
                // line-end character of the other kind is skipped with it.
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != escaped) ++i;
            }
            // An unknown escape adds nothing at all.
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            // Any quote marks the current element as quoted, so its trailing spaces are not
            // chopped at the end of the element.
            currentQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) skipSpaces();
        } else if (c == ',' && !inQuotes) {
            // "a , b" gives the list a and b: the space before the comma is chopped, and the one
            // after it is skipped.
            if (!currentQuoted) ChopTrailingSpaces(current, chopLimit);
            isList = true;
            list.push_back(std::move(current));
            current.clear();
            currentQuoted = false;
            ++i;
            skipSpaces();
        } else {
            // A plain run lasts up to the next backslash, quote or comma and is decoded as a
            // whole, so multi-byte UTF-8 sequences stay intact.
            std::size_t j = i + 1;
            while (j < raw.size() && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',') ++j;
            current += Utf8ToUtf16(raw.substr(i, j - i));
            i = j;
        }
    }
    if (!currentQuoted && !keepTrailing) ChopTrailingSpaces(current, chopLimit);
    // A single value goes through StoredText and a list through StoredList; the caller erases the
    // key when the result is empty.
    if (!isList) return StoredText(current);
    list.push_back(std::move(current));
    return StoredList(list);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, which is enough for the section names compared here.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

SettingsValues ParseIniSettings(std::string_view text, std::string location) {
    SettingsValues values(std::move(location));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string prefix;  // "Section/", empty for [General] and what precedes every section
    std::size_t pos = 0;
    Line line;
    while (NextLine(text, pos, line)) {
        const std::string_view content = text.substr(line.start, line.length);
        if (content.starts_with('[')) {
            // A section line without ']' takes everything after '[' as the name.
            const std::size_t close = content.find(']');
            const std::string_view name =
                Trimmed(close == std::string_view::npos ? content.substr(1) : content.substr(1, close - 1));
            // [General] in any case means no prefix; "%General" is the escaped way to name a real
            // section called General, and it becomes "General/".
            if (EqualsIgnoringCase(name, "general"))
                prefix.clear();
            else if (EqualsIgnoringCase(name, "%general"))
                prefix = std::string(name.substr(1)) + '/';
            else
                prefix = Utf16ToUtf8(UnescapedName(name)) + '/';
            continue;
        }
        if (line.equals == std::string_view::npos) continue;  // neither a key nor a comment: skipped
        std::size_t keyEnd = line.equals;
        while (keyEnd > line.start && (text[keyEnd - 1] == ' ' || text[keyEnd - 1] == '\t')) --keyEnd;
        const std::u16string name = UnescapedName(text.substr(line.start, keyEnd - line.start));
        if (name.empty()) continue;  // "=value": no name the store can ask for
        const std::string key = prefix + Utf16ToUtf8(name);
        // The value runs from just after the '=' to the end of the logical line, with any
        // continuation lines included.
        const std::optional<std::u16string> value =
            UnescapedValue(text.substr(line.equals + 1, line.start + line.length - line.equals - 1));
        // A later line with the same key wins, as in the store; a typed value hides an earlier text.
        if (value)
            values.Set(key, Utf16ToUtf8(*value));
        else
            values.Erase(key);
    }
    return values;
}

SettingsValues ReadIniSettings(const std::filesystem::path& file) {
    const std::string location = Utf8Of(file);
    std::string text, problem;
    // The read is capped at kMaxSettingsFileSize, so a huge or endless file is refused instead of
    // being read.
    switch (ReadSmallFile(location, kMaxSettingsFileSize, text, problem)) {
    case SmallFileStatus::Ok: return ParseIniSettings(text, location);
    // A missing file is not an error: the values are empty and no problem is set.
    case SmallFileStatus::Missing: return SettingsValues(location);
    case SmallFileStatus::Failed:
    case SmallFileStatus::NotRegular:
    case SmallFileStatus::TooLarge: break;
    }
    // The remaining statuses give empty values carrying the problem text that ReadSmallFile filled
    // in.
    SettingsValues unread(location);
    unread.SetProblem(std::move(problem));
    return unread;
}

}  // namespace korvane::platform
