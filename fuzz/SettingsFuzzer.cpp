// The Qt-free settings reader against whatever a hand-edited settings file holds: every name and
// value comes out as valid UTF-8, and a section lists exactly the values a lookup finds.

#include "fuzz/FuzzCheck.h"
#include "platform/Settings.h"
#include "platform/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool IsUtf8(std::string_view text) {
    return korvane::platform::Utf16ToUtf8(korvane::platform::Utf8ToUtf16(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsValues values = ParseIniSettings(text);
    for (const char* section : {"Ports", "Settings", "Tools", "General"}) {
        for (const auto& [name, value] : values.Section(section)) {
            FUZZ_CHECK(!name.empty() && name.find('/') == std::string::npos);
            FUZZ_CHECK(IsUtf8(name) && IsUtf8(value));
            FUZZ_CHECK(values.Value(std::string(section) + "/" + name) == value);
        }
    }
    return 0;
}
