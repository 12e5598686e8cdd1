// The board operations against whatever the board replies: a fake port hands out the input as
// the bytes received. The first bytes choose the operation, device, memory and range.

#include "catalogue/DeviceTable.h"
#include "fuzz/FuzzCheck.h"
#include "image/HexDoc.h"
#include "link/BoardOperations.h"
#include "link/ComPort.h"
#include "link/Notifications.h"
#include "link/Protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace korvane;

// Takes every frame sent; each read gets the next bytes of the input, and a read past its end
// times out as a silent board would.
class FakePort final : public BoardPort {
public:
    FakePort(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override {
        const std::size_t got = std::min<std::size_t>(count, left_);
        if (got != 0) std::memcpy(buffer, data_, got);
        data_ += got;
        left_ -= got;
        if (got == count) {
            errorEcho_ = count == 2 && buffer[1] == BOARD_ERROR;
            return 0;
        }
        cutErrorReply_ = cutErrorReply_ || errorEcho_;
        return got == 0 ? PORT_NOTHING_READ : PORT_PARTLY_READ;
    }
    std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }

    // An error reply stopped after its echo: its code never arrived, so nothing names it.
    bool CutErrorReply() const { return cutErrorReply_; }

private:
    const std::uint8_t* data_;
    std::size_t left_;
    bool errorEcho_ = false;
    bool cutErrorReply_ = false;
};

class Recorder final : public NotificationSink {
public:
    void Post(Notification notification) override { posted.push_back(std::move(notification)); }
    std::vector<Notification> posted;
};

constexpr std::array kDevices = {"PIC16F84", "PIC16C54", "24LC00", "24LC256", "93C46B"};
constexpr std::array kMemories = {MemoryType::Code, MemoryType::Data, MemoryType::Special};

// A range of the memory from two input bytes: its first byte and its length.
struct Range {
    std::uint32_t first, length;
};
Range RangeOf(std::uint32_t size, std::uint8_t a, std::uint8_t b) {
    if (size == 0) return {0, 0};
    const std::uint32_t first = a * size / 256;
    return {first, std::min<std::uint32_t>(size - first, 1 + b * size / 256)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kChoices = 5;
    if (size < kChoices) return 0;
    const std::uint8_t operation = data[0] % 10;
    const char* device = kDevices[data[1] % kDevices.size()];
    const MemoryType memory = kMemories[data[2] % kMemories.size()];
    const bool cancelled = data[0] >= 250;

    CHexDoc doc;
    doc.NewImage(*FindChip(device));
    ImageMemory& image = doc.Memory(memory);
    // Marks from the input's own bytes, so that write and verify walk broken runs too.
    for (std::size_t i = 0; i < image.marks.size(); ++i)
        if (data[(i % size)] & 0x80) image.marks[i] = CellMark::MarkEmpty;
    const std::vector<CellMark> marksBefore = image.marks;
    const Range range = RangeOf(image.Size(), data[3], data[4]);

    Recorder sink;
    CancelFlag cancel{cancelled ? 1U : 0U};
    COMMAND cmd;
    cmd.hwnd = &sink;
    cmd.cancel = &cancel;
    cmd.memoryType = static_cast<std::uint8_t>(memory);
    cmd.programmingMode = GetChipProgrammingMode(device);
    cmd.buffer = image.IsPresent() ? image.bytes.data() : nullptr;
    cmd.marks = image.IsPresent() ? image.marks.data() : nullptr;
    cmd.length = range.length;
    // Reads place the range by address, writes and verifies by start.
    if (operation == 6) cmd.address = range.first;
    else cmd.start = range.first;

    FakePort port(data + kChoices, size - kChoices);
    bool ok = false;
    VerifyResult verify;
    switch (operation) {
    case 0: ok = DoCheckConnection(port, cmd); break;
    case 1: ok = DoReadBoardId(port, cmd); break;
    case 2: ok = DoSetDeviceType(port, cmd); break;
    case 3: ok = DoIdle(port, cmd); break;
    case 4: ok = DoErase(port, cmd); break;
    case 5: ok = DoBlankCheck(port, cmd); break;
    case 6: ok = DoRead(port, cmd); break;
    case 7: ok = DoWrite(port, cmd); break;
    case 8:
        verify = DoVerify(port, cmd);
        ok = verify.ok;
        break;
    default: ok = DoChecksum(port, cmd); break;
    }

    // A failure names its reason, unless the board's error reply broke off before its code.
    FUZZ_CHECK(ok || !sink.posted.empty() || port.CutErrorReply());

    // Cells the operation reports lie inside the range it was given, in its memory; a word
    // memory's range with an odd edge takes that edge's whole word.
    const bool words = IsWordMemory(cmd.memoryType);
    const std::uint32_t firstCell = words ? range.first / 2 : range.first;
    const std::uint32_t endCell = words ? (range.first + range.length + 1) / 2 : range.first + range.length;
    std::uint32_t mismatches = 0;
    for (const Notification& n : sink.posted) {
        if (n.code != NTF_CELL_OK && n.code != NTF_CELL_MISMATCH) continue;
        FUZZ_CHECK(operation == 7 || operation == 8);
        FUZZ_CHECK(n.value >> 24 == cmd.memoryType);
        const std::uint32_t cell = n.value & 0xFFFF;
        FUZZ_CHECK(cell >= firstCell && cell < endCell);
        mismatches += n.code == NTF_CELL_MISMATCH;
    }
    if (operation == 8) FUZZ_CHECK(mismatches == verify.mismatches);

    // A read marks only the range it read; nothing else changes the marks.
    for (std::size_t i = 0; i < image.marks.size(); ++i) {
        const bool inRead = operation == 6 && i >= range.first && i < range.first + range.length;
        if (!inRead) FUZZ_CHECK(image.marks[i] == marksBefore[i]);
    }
    return 0;
}
