/*
 * Keeps settings as a key-to-text map in which lookups, section listings and writes match keys the
 * same way: exactly, or ignoring ASCII case when the store is case-insensitive. Also turns the
 * text forms the settings store writes into plain text, leaving typed values out.
 */
#include "platform/Settings.h"

#include "platform/StoredText.h"
#include "platform/Utf16.h"

#include <algorithm>

namespace korvane::platform {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<std::string> SettingsValues::Value(std::string_view key) const {
    if (const auto found = values_.find(std::string(key)); found != values_.end()) return found->second;
    // An exact match is tried first; only a case-insensitive store then scans every key and
    // returns the first whose name differs only in case.
    if (!caseSensitive_)
        for (const auto& [name, value] : values_)
            if (SameIgnoringCase(name, key)) return value;
    return std::nullopt;
}

std::map<std::string, std::string> SettingsValues::Section(std::string_view section) const {
    std::map<std::string, std::string> inside;
    for (const auto& [name, value] : values_) {
        // Keeps names with a slash right after the section's length and something after it: for
        // section Ports, Ports/COM3 passes with child COM3, while Ports/ and PortsX are skipped.
        if (name.size() <= section.size() + 1 || name[section.size()] != '/') continue;
        const std::string_view head = std::string_view(name).substr(0, section.size());
        if (caseSensitive_ ? head != section : !SameIgnoringCase(head, section)) continue;
        const std::string child = name.substr(section.size() + 1);
        // Only direct children count: Ports/a/b is left out.
        if (child.find('/') == std::string::npos) inside.emplace(child, value);
    }
    return inside;
}

void SettingsValues::Set(std::string key, std::string value) {
    // In a case-insensitive store, any key differing only in case is dropped first, so each name
    // stays single and the last write wins.
    if (!caseSensitive_) Erase(key);
    values_.insert_or_assign(std::move(key), std::move(value));
}

void SettingsValues::Erase(std::string_view key) {
    std::erase_if(values_, [&](const auto& entry) {
        return caseSensitive_ ? entry.first == key : SameIgnoringCase(entry.first, key);
    });
}

std::optional<std::u16string> StoredText(std::u16string_view text) {
    // A leading @ marks a typed value; @@ is an escaped @, so @@x reads as @x.
    if (!StartsWith(text, u"@")) return std::u16string(text);
    if (StartsWith(text, u"@@")) return std::u16string(text.substr(1));
    if (text.ends_with(u')')) {
        if (StartsWith(text, u"@ByteArray(")) {
            // Each unit is a byte (Latin-1), and the bytes are the text in UTF-8.
            std::string bytes;
            // Drops the 11-character prefix and the closing parenthesis: @ByteArray(abc) gives
            // abc; a unit above 0xFF becomes ?.
            for (const char16_t unit : text.substr(11, text.size() - 12))
                bytes += static_cast<char>(unit <= 0xFF ? unit : u'?');
            return Utf8ToUtf16(bytes);
        }
        if (StartsWith(text, u"@String(")) return std::u16string(text.substr(8, text.size() - 9));
        // Typed values other than text are left out; any other text starting with @ is kept as it
        // is.
        for (const std::u16string_view typed : {u"@Variant(", u"@DateTime(", u"@Rect(", u"@Size(", u"@Point("})
            if (StartsWith(text, typed)) return std::nullopt;
        if (text == u"@Invalid()") return std::nullopt;
    }
    return std::u16string(text);
}

std::optional<std::u16string> StoredList(const std::vector<std::u16string>& items) {
    std::u16string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::u16string& item = items[i];
        // One typed item leaves out the whole list; items join with commas, so a and @@b give
        // a,@b, and no items give empty text.
        if (StartsWith(item, u"@") && !StartsWith(item, u"@@")) return std::nullopt;
        if (i != 0) joined += u',';
        joined += StartsWith(item, u"@@") ? std::u16string_view(item).substr(1) : std::u16string_view(item);
    }
    return joined;
}

std::string UnreadablePortsText(std::string_view port, std::string_view problem) {
    return "cannot read the settings, which map " + std::string(port) + " to its device: " + std::string(problem);
}

}  // namespace korvane::platform
