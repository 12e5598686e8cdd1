// The Intel HEX reader over the kinds of device whose layouts differ: the first input byte
// picks the device, the rest is the file.

#include "catalogue/DeviceTable.h"
#include "fuzz/FuzzCheck.h"
#include "image/IntelHex.h"
#include "tests/support/FakePrompter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using namespace korvane;

constexpr std::array kDevices = {
    "PIC16F84",   // 14-bit PIC: Code, PIC Data at 0x4200, Special at 0x4000
    "PIC16F877",  // 14-bit PIC with the largest Code
    "PIC16C54",   // 12-bit PIC: no Data, Special at 0x1FFE
    "24LC00",     // the smallest byte EEPROM
    "24LC256",    // the largest byte EEPROM
    "93C46B",     // 93XX in x16: words in Code
};

struct Load {
    FileResult result;
    CHexDoc doc;
    FakePrompter prompter;
};

void Read(Load& load, const std::string& text, const CHIPINFO& device) {
    std::istringstream stream(text);
    StreamLineSource lines(stream);
    load.result = ReadIntelHex(load.doc, lines, device, load.prompter);
}

// In the layout of the image's own device.
std::string Write(const CHexDoc& doc) {
    StringLineSink sink;
    WriteIntelHex(doc, sink);
    return sink.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const CHIPINFO& device = *FindChip(kDevices[data[0] % kDevices.size()]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    Load load;
    Read(load, text, device);

    // The image is laid out for the device whatever the file holds.
    for (MemoryType type : kMemoryOrder) {
        const ImageMemory& memory = load.doc.Memory(type);
        FUZZ_CHECK(memory.Size() == MemorySize(device, type));
        FUZZ_CHECK(memory.marks.size() == memory.bytes.size());
    }
    FUZZ_CHECK(load.doc.Device() == &device);
    FUZZ_CHECK(load.prompter.questions.empty());

    // A failed load shows exactly one message, the one it returns; a load that works shows none.
    if (!load.result.IsOk()) {
        FUZZ_CHECK(load.prompter.messages.size() == 1);
        FUZZ_CHECK(load.prompter.messages[0].first == load.result.message);
        return 0;
    }
    FUZZ_CHECK(load.prompter.messages.empty());

    // What the writer makes of the image reads back, and writes again as the same text.
    const std::string first = Write(load.doc);
    Load again;
    Read(again, first, device);
    FUZZ_CHECK(again.result.IsOk());
    FUZZ_CHECK(Write(again.doc) == first);
    return 0;
}
