// The editing tools on the largest memory: recording one typed byte (the history compares the
// whole image), walking to a mismatch at the far end, and a find that wraps round it.

#include "catalogue/DeviceTable.h"
#include "editor/EditHistory.h"
#include "editor/FindBytes.h"
#include "editor/MismatchNavigator.h"
#include "image/HexDoc.h"

#include <benchmark/benchmark.h>

namespace korvane {
namespace {

constexpr const char* kDevice = "24LC256";  // a 32 KiB Data memory

void RecordTypedByte(benchmark::State& state) {
    CHexDoc doc;
    doc.NewImage(*FindChip(kDevice));
    EditHistory history;
    history.Reset(doc, true);
    std::uint8_t value = 0;
    for (auto _ : state) {
        doc.Data().bytes[100] = ++value;
        benchmark::DoNotOptimize(history.Record(doc, true));
    }
}
BENCHMARK(RecordTypedByte)->Unit(benchmark::kMicrosecond);

void NextMismatchAtTheFarEnd(benchmark::State& state) {
    CHexDoc doc;
    doc.NewImage(*FindChip(kDevice));
    doc.SetCellMismatch(doc.Data().Size() - 1, MemoryType::Data);
    const MarkedMemory memory{MemoryType::Data, doc.Data().marks.data(), doc.Data().Size(), "Data"};
    for (auto _ : state) benchmark::DoNotOptimize(FindMismatch({&memory, 1}, {MemoryType::Data, 0}, true));
}
BENCHMARK(NextMismatchAtTheFarEnd)->Unit(benchmark::kMicrosecond);

void FindMissingBytes(benchmark::State& state) {
    CHexDoc doc;
    doc.NewImage(*FindChip(kDevice));
    const std::vector<std::uint8_t> pattern{0xFF, 0xFF, 0x00};
    for (auto _ : state) benchmark::DoNotOptimize(FindBytes(doc.Data().bytes, doc.Data().marks, pattern, 0, true));
}
BENCHMARK(FindMissingBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
