/*
 * Tests ReadRegistrySettings against real values written under HKEY_CURRENT_USER. Subkeys act as
 * sections, and text values go through the same "@" rules as the INI file. Other registry types
 * are either turned into text or left out. RegistryKey makes a fresh key for each test and deletes
 * it afterwards, so every test starts and ends with nothing there.
 */
#include "platform/SettingsRegistry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace korvane::platform {
namespace {

// A key of the test's own under HKEY_CURRENT_USER, written as Qt's native format writes the
// window's settings, removed at the end.
class RegistryKey {
public:
    // The process id keeps concurrent test runs apart. The first delete clears any tree left
    // behind by an earlier run that had the same id.
    RegistryKey() : subkey_(L"Software\\Tovak\\KorvaneTest-" + std::to_wstring(::GetCurrentProcessId())) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    ~RegistryKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str()); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    const std::wstring& Subkey() const { return subkey_; }

    // An empty section writes to the test's own key; otherwise RegCreateKeyExW creates the subkey
    // if needed. A failed ASSERT here returns only from Set, not from the whole test.
    void Set(const std::wstring& section, const std::wstring& name, DWORD type, const void* data, std::size_t size) {
        HKEY key = nullptr;
        const std::wstring path = section.empty() ? subkey_ : subkey_ + L"\\" + section;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    void SetText(const std::wstring& section, const std::wstring& name, const std::wstring& text) {
        // The size is in bytes and includes the terminating NUL, since REG_SZ data is stored with
        // it.
        Set(section, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }

private:
    std::wstring subkey_;
};

TEST(SettingsRegistry, ReadsSectionsAsSubkeys) {
    RegistryKey registry;
    registry.SetText(L"Ports", L"COM3", L"rfc2217://127.0.0.1:7000");
    registry.SetText(L"Ports", L"bench \u00E9 7", L"tcp://[::1]:4000");
    registry.SetText(L"Settings", L"CommPort", L"COM3");
    registry.SetText(L"Settings", L"LastDir", L"C:\\Users\\\u00E9l\u00E8ve\\hex files");
    registry.SetText(L"Settings", L"Home", L"@@home");
    registry.SetText(L"Settings", L"Placement", L"@ByteArray(abc)");
    registry.SetText(L"Settings", L"Typed", L"@Variant(\\0\\0\\0\\x7f)");
    registry.SetText(L"Ports\\old", L"COM1", L"tcp://127.0.0.1:1");
    // This value must read back as "-1", so a DWORD is read as a signed 32-bit number.
    const DWORD number = 0xFFFFFFFF;
    registry.Set(L"Settings", L"BPR", REG_DWORD, &number, sizeof number);
    // The string literal adds one more NUL after the written ones, which gives the empty string
    // that ends a REG_MULTI_SZ list; sizeof counts all of it.
    const wchar_t list[] = L"a\0b\0";
    registry.Set(L"Settings", L"List", REG_MULTI_SZ, list, sizeof list);
    const BYTE bytes[] = {1, 2, 3};
    registry.Set(L"Settings", L"Binary", REG_BINARY, bytes, sizeof bytes);

    const SettingsValues values = ReadRegistrySettings(registry.Subkey());
    EXPECT_EQ(values.Problem(), "");
    const std::map<std::string, std::string> ports{{"COM3", "rfc2217://127.0.0.1:7000"},
                                                   {"bench \xC3\xA9 7", "tcp://[::1]:4000"}};
    EXPECT_EQ(values.Section("Ports"), ports);
    EXPECT_EQ(values.Value("Settings/CommPort"), "COM3");
    EXPECT_EQ(values.Value("Settings/LastDir"), "C:\\Users\\\xC3\xA9l\xC3\xA8ve\\hex files");
    EXPECT_EQ(values.Value("Settings/Home"), "@home");
    EXPECT_EQ(values.Value("Settings/Placement"), "abc");
    EXPECT_EQ(values.Value("Settings/Typed"), std::nullopt);
    EXPECT_EQ(values.Value("Settings/BPR"), "-1");
    // The two items of the multi-string come back joined by ',', just as an unquoted list reads
    // from the INI file.
    EXPECT_EQ(values.Value("Settings/List"), "a,b");
    // Raw bytes have no text, so this value reads as absent.
    EXPECT_EQ(values.Value("Settings/Binary"), std::nullopt);
    // The nested subkey Ports\old is reached as a deeper group, and its COM1 is not part of
    // Section("Ports").
    EXPECT_EQ(values.Value("Ports/old/COM1"), "tcp://127.0.0.1:1");
    // The registry ignores case, and so does everything that reads it.
    EXPECT_EQ(values.Value("ports/com3"), "rfc2217://127.0.0.1:7000");
}

// A key that was never written gives empty settings and no problem, just like a missing INI file.
TEST(SettingsRegistry, MissingKeyHoldsNothingAndIsNoProblem) {
    const RegistryKey registry;
    const SettingsValues values = ReadRegistrySettings(registry.Subkey());
    EXPECT_TRUE(values.Section("Ports").empty());
    EXPECT_EQ(values.Problem(), "");
}

}  // namespace
}  // namespace korvane::platform
