/*
 * Reads a registry key under HKEY_CURRENT_USER into SettingsValues that match names in any case,
 * turning each value into text. ReadRegistrySettings opens the key and hands it to ReadKey, which
 * reads the key's values and then recurses into subkeys, each adding its name and a slash to the
 * prefix. TextOf picks a reader by registry type, ValueData fetches the raw bytes, Units makes
 * them UTF-16, and KeyName swaps slashes in names.
 */
#include "platform/SettingsRegistry.h"

#include "platform/StoredText.h"
#include "platform/Utf16.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The window's settings on Windows live where Qt's native format puts them: a section is a
// subkey, a value is named by its key, text is REG_SZ, a list REG_MULTI_SZ, a number REG_DWORD.
namespace korvane::platform {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Tovak\\Korvane";
// Deeper than any group the program writes; a loop of links in the registry stops here.
constexpr int kMaxDepth = 16;

// Lets Key close a registry handle when it leaves scope, including when ReadKey moves on to the
// next subkey.
struct KeyCloser {
    void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// wchar_t is 16 bits on Windows, so each unit copies as it is.
std::u16string FromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::string SystemMessage(LSTATUS status) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates the text; if it fails the buffer stays null and the length zero,
    // and the message falls back to error and the number.
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "error " + std::to_string(status) : Utf16ToUtf8(FromWide(text));
}

// A value's data as the type flags allow, sized by a first call and read by the second.
std::optional<std::vector<BYTE>> ValueData(HKEY key, const std::wstring& name, DWORD flags) {
    std::vector<BYTE> data;
    // The first pass has no buffer, so the call only reports the size; later passes offer that
    // size plus two wide characters. REG_SZ ab reports 6 bytes, the buffer gets 10, and the second
    // call reads 6. ERROR_MORE_DATA retries, giving up after four passes.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS status =
            ::RegGetValueW(key, nullptr, name.c_str(), flags, nullptr, data.empty() ? nullptr : data.data(), &size);
        if (status == ERROR_SUCCESS && !data.empty()) {
            data.resize(size);
            return data;
        }
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
        data.resize(size + sizeof(wchar_t) * 2);  // the value may grow between the calls
    }
    return std::nullopt;
}

std::u16string Units(const std::vector<BYTE>& data) {
    // Pairs bytes little-endian; an odd last byte is dropped.
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

std::optional<std::u16string> TextOf(HKEY key, const std::wstring& name, DWORD type) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const auto data = ValueData(key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND);
        if (!data) return std::nullopt;
        std::u16string text = Units(*data);
        // Stops at the first null, so the terminator and anything after it stay out.
        if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
        return StoredText(text);
    }
    case REG_MULTI_SZ: {
        const auto data = ValueData(key, name, RRF_RT_REG_MULTI_SZ);
        if (!data) return std::nullopt;
        const std::u16string all = Units(*data);
        std::vector<std::u16string> items;
        std::size_t start = 0;
        // Items are null-separated and the list ends at an empty item: a, null, b, null, null
        // gives a and b.
        while (start < all.size() && all[start] != u'\0') {
            const std::size_t end = std::min(all.find(u'\0', start), all.size());
            items.emplace_back(all.substr(start, end - start));
            start = end + 1;
        }
        return StoredList(items);
    }
    case REG_DWORD: {
        const auto data = ValueData(key, name, RRF_RT_REG_DWORD);
        if (!data || data->size() < 4) return std::nullopt;
        // Little-endian and signed: bytes FF FF FF FF read as -1.
        const auto number = static_cast<std::int32_t>((*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16) |
                                                      (static_cast<std::uint32_t>((*data)[3]) << 24));
        return Utf8ToUtf16(std::to_string(number));
    }
    case REG_QWORD: {
        const auto data = ValueData(key, name, RRF_RT_REG_QWORD);
        if (!data || data->size() < 8) return std::nullopt;
        std::uint64_t bits = 0;
        // Builds from the last byte down, so the first byte ends lowest, then reads the bits as
        // signed.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | (*data)[static_cast<std::size_t>(i)];
        return Utf8ToUtf16(std::to_string(static_cast<std::int64_t>(bits)));
    }
    default:
        return std::nullopt;  // binary data holds no text the program reads
    }
}

// Qt swaps '/' and '\' between its key names and the registry's value names.
std::string KeyName(std::wstring_view registryName) {
    std::u16string name = FromWide(registryName);
    // Swaps each slash with a backslash both ways: a registry name a/b becomes key name a\b.
    for (char16_t& c : name) c = c == u'/' ? u'\\' : c == u'\\' ? u'/' : c;
    return Utf16ToUtf8(name);
}

void ReadKey(HKEY key, const std::string& prefix, SettingsValues& values, int depth) {
    DWORD subkeys = 0, longestSubkey = 0, valueCount = 0, longestValue = 0;
    // Asks the counts and longest name lengths up front to size each name buffer, one more for the
    // terminator; a key that cannot be queried adds nothing.
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &valueCount, &longestValue,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < valueCount; ++i) {
        std::wstring name(longestValue + 1, L'\0');
        DWORD length = static_cast<DWORD>(name.size());
        DWORD type = 0;
        // An entry that cannot be listed is skipped; the others are still read.
        if (::RegEnumValueW(key, i, name.data(), &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) continue;
        name.resize(length);
        if (name.empty()) continue;  // the key's default value, which the store never writes
        // Values TextOf has no text for, such as binary or typed ones, are left out.
        if (const std::optional<std::u16string> text = TextOf(key, name, type))
            values.Set(prefix + KeyName(name), Utf16ToUtf8(*text));
    }
    // Values at the deepest level still count; only its subkeys are skipped.
    if (depth >= kMaxDepth) return;
    for (DWORD i = 0; i < subkeys; ++i) {
        std::wstring name(longestSubkey + 1, L'\0');
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        name.resize(length);
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) continue;
        const Key subkey(opened);
        // Subkey Ports with value COM3 becomes Ports/COM3; the subkey handle closes once the
        // recursion returns.
        ReadKey(subkey.get(), prefix + KeyName(name) + '/', values, depth + 1);
    }
}

}  // namespace

std::filesystem::path UserSettingsFile() { return {}; }

SettingsValues ReadRegistrySettings(const std::wstring& subkey) {
    const std::string location = "HKEY_CURRENT_USER\\" + Utf16ToUtf8(FromWide(subkey));
    // false makes lookups ignore case, as registry names do.
    SettingsValues values(location, false);
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &opened);
    // Any other failure to open is named in Problem with the system's text, and the values stay
    // empty.
    if (status == ERROR_FILE_NOT_FOUND) return values;  // nothing saved yet
    if (status != ERROR_SUCCESS) {
        values.SetProblem(location + ": " + SystemMessage(status));
        return values;
    }
    const Key key(opened);
    ReadKey(key.get(), {}, values, 0);
    return values;
}

SettingsValues ReadUserSettings() { return ReadRegistrySettings(kSettingsKey); }

}  // namespace korvane::platform
