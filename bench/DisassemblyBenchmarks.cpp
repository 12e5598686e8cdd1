// The disassembler's hot paths on the largest Code memory of the catalogue (a PIC16F877,
// 8K words): reading the whole memory into a listing, and painting a full-height Disassembly
// view. Runs on the offscreen platform.
#include "catalogue/DeviceTable.h"
#include "code/CodeListing.h"
#include "code/windows/DisassemblyView.h"
#include "image/HexDoc.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace korvane {
namespace {

// Every Code word defined, with words from all over the instruction set, branches among them.
CHexDoc FullProgram() {
    CHexDoc doc;
    doc.NewImage(*FindChip("PIC16F877"));
    ImageMemory& code = doc.Code();
    for (std::uint32_t w = 0; w < code.Size() / 2; ++w) {
        const auto word = static_cast<std::uint16_t>((w * 2654435761U) >> 18 & 0x3FFF);
        code.bytes[2 * w] = static_cast<std::uint8_t>(word >> 8);
        code.bytes[2 * w + 1] = static_cast<std::uint8_t>(word & 0xFF);
    }
    return doc;
}

void DisassembleFullCode(benchmark::State& state) {
    const CHexDoc doc = FullProgram();
    for (auto _ : state) {
        code::CodeListing listing(doc);
        benchmark::DoNotOptimize(listing.Size());
    }
    state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(DisassembleFullCode)->Unit(benchmark::kMillisecond);

void PaintDisassemblyView(benchmark::State& state) {
    const CHexDoc doc = FullProgram();
    CDisassemblyView view;
    view.resize(600, 1080);
    view.show();
    QApplication::processEvents();
    view.SetListing(code::CodeListing(doc));
    view.FollowCaret(0x1000);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.Paint(painter, image.rect());
    }
    state.SetLabel(std::to_string(view.Model().LinesThatFit()) + " lines");
}
BENCHMARK(PaintDisassemblyView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
