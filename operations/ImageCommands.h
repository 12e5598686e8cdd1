#pragma once

#include "image/HexDoc.h"
#include "operations/BoardContext.h"
#include "operations/MemoryChooser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Byte offsets [start, end) of an inclusive address range in a memory's own units.
struct ByteRange {
    std::uint32_t start = 0, end = 0;
};
ByteRange ToByteRange(MemoryType type, const MemoryRange& range);

// Why the image cannot be written to or verified against the device: a memory of the image
// longer than the device's same memory would be cut short on the chip (a binary image is as
// long as its file, whatever the device). Nothing when every memory fits; the text names the
// image by imageName.
std::optional<std::string> ImageOverflowText(const CHexDoc& image, std::string_view device,
                                             std::string_view imageName);

// The board commands that need the image's buffers: the image builds their records itself
// and hands them to the queue.
class CImageCommands {
public:
    CImageCommands(CHexDoc& doc, BoardContext& context, MemoryChooser& chooser)
        : doc_(doc), context_(context), chooser_(chooser) {}

    // One record over bytes [start, end) of a memory; "Bad Type Memory" for any other type.
    // An empty device name means the selected device.
    bool QueueMemoryCommand(std::uint8_t memoryType, std::uint32_t code, std::uint32_t start,
                            std::uint32_t end, std::string_view deviceName);

    // Interactive: ranges from the chooser, nothing when cancelled. Otherwise all three
    // memories over the selected device's sizes, absent ones with a count of 0.
    void WriteToDevice(bool interactive);
    // Calls onVerifyQueued before each verify record (the verify batch counts them).
    void VerifyDevice(bool interactive, const std::function<void()>& onVerifyQueued = {});
    // False when the choice was cancelled: the caller closes the document.
    bool ReadFromDevice();
    void UpgradeBoard();
    void BoardChecksum();

    struct Transfer {
        MemoryType type;
        ByteRange bytes;
    };
    // The memories and byte ranges to transfer, in the order Code, Data, Special: interactive
    // from the chooser (nothing when cancelled), otherwise whole memories of the selected device.
    // Memories of the device that the image lacks are left out; when that leaves none of the
    // chosen ones, the user is told and nothing is returned.
    std::optional<std::vector<Transfer>> ChosenTransfers(bool interactive);
    // One record per transfer, beforeEach called before each.
    void QueueTransfers(std::uint32_t code, const std::vector<Transfer>& transfers,
                        const std::function<void()>& beforeEach = {});

private:
    void QueueTransfer(std::uint32_t code, bool interactive, const std::function<void()>& beforeEach);
    // The device the image is laid out for, else (a binary image) the selected one: a record
    // never carries one device's mode over another's layout.
    std::string Device() const;
    std::unique_ptr<COMMAND> NewRecord(std::uint8_t memoryType, std::uint32_t code,
                                       std::string_view deviceName);

    CHexDoc& doc_;
    BoardContext& context_;
    MemoryChooser& chooser_;
};


}  // namespace korvane
