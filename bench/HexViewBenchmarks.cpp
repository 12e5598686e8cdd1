// The hex editor's hot paths on the largest memory of the catalogue (a 24LC256, 32 KiB):
// painting a full-screen viewport, absorbing a verify's burst of cell marks, and opening a
// HEX image up to its first screen. Runs on the offscreen platform.
#include "catalogue/DeviceTable.h"
#include "automation/Options.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvane {
namespace {

constexpr const char* kDevice = "24LC256";

// A full image with varied contents, a few red cells and a selection to paint.
CHexDoc FullImage() {
    CHexDoc doc;
    doc.NewImage(*FindChip(kDevice));
    ImageMemory& data = doc.Data();
    for (std::uint32_t i = 0; i < data.Size(); ++i) {
        data.bytes[i] = static_cast<std::uint8_t>(i * 37);
        if (i % 7 == 0) data.marks[i] = CellMark::MarkMismatch;
    }
    return doc;
}

COptions DeviceOptions() {
    COptions options;
    options.chipName = kDevice;
    return options;
}

struct ShownEditor {
    ShownEditor() : options(DeviceOptions()), doc(FullImage()), view(doc, options) {
        view.resize(1920, 1080);
        view.show();
        QApplication::processEvents();
    }
    COptions options;
    CHexDoc doc;
    CFileView view;
};

void PaintViewport(benchmark::State& state) {
    ShownEditor editor;
    CHexView* hexView = editor.view.ActiveView();
    hexView->SetWordMode(state.range(0) != 0);
    hexView->GoToAddress(0x4000);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        hexView->Paint(painter, image.rect());
    }
    state.SetLabel(state.range(0) ? "word mode" : "byte mode");
}
BENCHMARK(PaintViewport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Counts the paints of the view, to show that the burst was painted and painted once.
class PaintCounter : public QObject {
public:
    std::int64_t paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A verify with every cell mismatched: 32768 notifications, then the one repaint they cause.
void MarkBurst(benchmark::State& state) {
    ShownEditor editor;
    ImageMemory& data = editor.doc.Data();
    PaintCounter counter;
    editor.view.ActiveView()->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(data.marks.begin(), data.marks.end(), CellMark::MarkDefined);
        const std::int64_t before = counter.paints;
        state.ResumeTiming();
        for (std::uint32_t address = 0; address < data.Size(); ++address)
            editor.doc.SetCellMismatch(address, MemoryType::Data);
        while (counter.paints == before) QApplication::processEvents(QEventLoop::AllEvents);
    }
    state.counters["paints/burst"] = benchmark::Counter(static_cast<double>(counter.paints),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(MarkBurst)->Unit(benchmark::kMillisecond);

void OpenHexAndShowFirstScreen(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "korvane-bench-24lc256.hex";
    {
        StringLineSink sink;
        WriteIntelHex(FullImage(), sink);
        std::ofstream(file, std::ios::binary) << sink.Text();
    }
    COptions options = DeviceOptions();
    SilentPrompter prompter;
    for (auto _ : state) {
        CHexDoc doc;
        if (LoadDocument(doc, file, FindChip(kDevice), prompter).status != FileResult::Status::Ok ||
            doc.Data().Size() != 32768 || doc.Data().marks[0x7FFF] != CellMark::MarkDefined) {
            state.SkipWithError("the HEX image did not load whole");
            break;
        }
        CFileView view(doc, options);
        view.resize(1920, 1080);
        view.show();  // a hidden view is never laid out: its grab is one row
        QApplication::processEvents();
        if (view.ActiveView()->Model().RowsThatFit() < 2) {
            state.SkipWithError("the view shows no first screen");
            break;
        }
        benchmark::DoNotOptimize(view.grab());
    }
    std::filesystem::remove(file);
}
BENCHMARK(OpenHexAndShowFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
