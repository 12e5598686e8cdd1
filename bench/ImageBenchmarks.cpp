// Throughput of the image file formats and the device checksum, in bytes of HEX text per second.
#include "catalogue/DeviceTable.h"
#include "catalogue/DeviceChecksum.h"
#include "image/IntelHex.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace korvane {
namespace {

// A full image with every cell defined and varied contents.
CHexDoc FullImage(const char* device) {
    // Each of the three memories gets varied contents; Data bytes and odd bytes take i * 37
    // truncated to a byte, and even bytes of Code and Special take (i / 2) % 0x40, which is always
    // below 0x40. For example, i = 10 gives 5 and i = 11 gives 407, stored as 151.
    CHexDoc doc;
    doc.NewImage(*FindChip(device));
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
        ImageMemory& memory = doc.Memory(type);
        for (std::uint32_t i = 0; i < memory.Size(); ++i)
            memory.bytes[i] = static_cast<std::uint8_t>(type == MemoryType::Data || i % 2 ? i * 37 : (i / 2) % 0x40);
    }
    return doc;
}

// Renders a document as Intel HEX text. It sizes the throughput counts and supplies the input that
// ReadHex parses.
std::string HexText(const CHexDoc& doc) {
    StringLineSink sink;
    WriteIntelHex(doc, sink);
    return sink.Text();
}

void WriteHex(benchmark::State& state, const char* device) {
    const CHexDoc doc = FullImage(device);
    // The text is measured once, outside the timed loop, so throughput counts bytes of HEX text
    // rather than bytes of image.
    const std::size_t textSize = HexText(doc).size();
    for (auto _ : state) {
        StringLineSink sink;
        WriteIntelHex(doc, sink);
        // Keeping the produced text alive stops the write from being optimised away.
        benchmark::DoNotOptimize(sink.Text().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(textSize));
}

// Every iteration parses the same text into a new document, so each load starts from an empty
// image.
void ReadHex(benchmark::State& state, const char* device) {
    const std::string text = HexText(FullImage(device));
    SilentPrompter prompter;
    for (auto _ : state) {
        // Reading consumes the stream, so it is rebuilt on each pass.
        std::istringstream stream(text);
        StreamLineSource lines(stream);
        CHexDoc doc;
        // A failed load ends the run as an error, so no throughput is reported for it.
        if (!ReadIntelHex(doc, lines, *FindChip(device), prompter).IsOk()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.Code().bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void Checksum16K(benchmark::State& state) {
    const char* device = "PIC16C67";  // 16 KB of Code
    const CHexDoc doc = FullImage(device);
    const ChecksumImage image{doc.Code().bytes, doc.Code().marks, doc.Special().bytes, doc.Special().marks};
    for (auto _ : state) benchmark::DoNotOptimize(CalculateDeviceChecksum(device, image));
    // Only the Code bytes are counted, although the checksum also receives Special.
    state.SetBytesProcessed(state.iterations() * std::int64_t{doc.Code().Size()});
}

// Each device name registers its own instance, so every format is timed on both a Code-heavy and a
// Data-only part.
BENCHMARK_CAPTURE(WriteHex, PIC16F877, "PIC16F877");
BENCHMARK_CAPTURE(WriteHex, 24LC256, "24LC256");
BENCHMARK_CAPTURE(ReadHex, PIC16F877, "PIC16F877");
BENCHMARK_CAPTURE(ReadHex, 24LC256, "24LC256");
BENCHMARK(Checksum16K);

}  // namespace
}  // namespace korvane
