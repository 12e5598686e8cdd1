/*
 * Turns the image and the chosen memory ranges into COMMAND records for the board queue, which the
 * worker runs against the image's buffers. ChosenTransfers decides the byte ranges, either whole
 * memories or the chooser's picks. It drops memories the image lacks. QueueTransfers and
 * ReadFromDevice build records through NewRecord, clip them to the image memory and add them to
 * context_.queue. ImageOverflowText checks beforehand that each image memory fits the device.
 */
#include "operations/ImageCommands.h"

#include "catalogue/DeviceTable.h"
#include "image/Prompter.h"

#include <algorithm>

namespace korvane {
namespace {

std::uint8_t TypeByte(MemoryType type) { return static_cast<std::uint8_t>(type); }

// Used to reject a type byte that is not one of the three memories before it is cast to
// MemoryType.
bool IsMemoryType(std::uint8_t value) {
    return value == TypeByte(MemoryType::Data) || value == TypeByte(MemoryType::Code) ||
           value == TypeByte(MemoryType::Special);
}

const char* MemoryTitle(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return "Code";
    case MemoryType::Data: return "Data";
    case MemoryType::Special: return "Special";
    }
    return "";
}

// Picks the singular for one, e.g. "1 byte" but "2 bytes".
std::string Bytes(std::uint32_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

std::optional<std::string> ImageOverflowText(const CHexDoc& image, std::string_view device,
                                             std::string_view imageName) {
    // The first memory in kMemoryOrder that holds more than the device gives the message, e.g.
    // 8192 held against 4096. A device with no room for that memory at all gets the other message.
    for (MemoryType type : kMemoryOrder) {
        const std::uint32_t held = image.Memory(type).Size();
        const std::uint32_t room = GetChipMemorySize(device, type);
        if (held <= room) continue;
        const std::string name(imageName), chip(device), heldText = Bytes(held);
        return room == 0 ? FormatText("%s holds %s, but %s has no %s memory. Probably it was created for another chip.",
                                      name.c_str(), heldText.c_str(), chip.c_str(), MemoryTitle(type))
                         : FormatText("%s holds %s, more than the %s of the %s memory of %s. "
                                      "Probably it was created for another chip.",
                                      name.c_str(), heldText.c_str(), Bytes(room).c_str(), MemoryTitle(type),
                                      chip.c_str());
    }
    return std::nullopt;
}

ByteRange ToByteRange(MemoryType type, const MemoryRange& range) {
    // Data ranges count bytes with an inclusive last, so the end adds 1. Other memories count
    // 2-byte words: words 0..0x7ff become bytes 0..0x1000.
    if (type == MemoryType::Data) return {range.first, range.last + 1};
    return {2 * range.first, 2 * range.last + 2};
}

std::unique_ptr<COMMAND> CImageCommands::NewRecord(std::uint8_t memoryType, std::uint32_t code,
                                                   std::string_view deviceName) {
    ImageMemory& memory = doc_.Memory(static_cast<MemoryType>(memoryType));
    auto cmd = std::make_unique<COMMAND>();
    cmd->code = code;
    // An absent memory gives null buffer and marks pointers.
    cmd->buffer = memory.IsPresent() ? memory.bytes.data() : nullptr;
    cmd->marks = memory.IsPresent() ? memory.marks.data() : nullptr;
    cmd->hwnd = &context_.frame;
    cmd->memoryType = memoryType;
    // Every record points at the one shared cancel flag; resetting it here starts the new command
    // uncancelled.
    cmd->cancel = &context_.cancel;
    context_.cancel = 0;
    cmd->programmingMode = GetChipProgrammingMode(deviceName.empty() ? std::string_view(Device()) : deviceName);
    return cmd;
}

std::string CImageCommands::Device() const {
    const std::string image = doc_.GetDeviceName();
    // The image's device name wins when the table knows it; otherwise the selected chipName is
    // used.
    return IsChipKnown(image) ? image : context_.options.chipName;
}

bool CImageCommands::QueueMemoryCommand(std::uint8_t memoryType, std::uint32_t code, std::uint32_t start,
                                        std::uint32_t end, std::string_view deviceName) {
    if (!IsMemoryType(memoryType)) {
        context_.prompter.ShowMessage("Bad Type Memory", MessageIcon::Error);
        return false;
    }
    // The worker reads and writes the buffer directly: a range never reaches past the image's
    // memory, even when the selected device has more (a binary image, another device).
    const std::uint32_t size = doc_.Memory(static_cast<MemoryType>(memoryType)).Size();
    // With an image size of 0x800, start 0x100 and end 0x1000 give end 0x800 and length 0x700; a
    // start past the end gives length 0.
    end = std::min(end, size);
    start = std::min(start, end);
    auto cmd = NewRecord(memoryType, code, deviceName);
    cmd->length = end - start;
    cmd->address = 0;
    cmd->start = start;
    context_.queue.AddCommand(std::move(cmd));
    return true;
}

std::optional<std::vector<CImageCommands::Transfer>> CImageCommands::ChosenTransfers(bool interactive) {
    const std::string device = Device();
    std::vector<Transfer> transfers;
    if (!interactive) {
        // Whole memories of the selected device; one it lacks still gets a record, with nothing in it.
        for (MemoryType type : kMemoryOrder) transfers.push_back({type, {0, GetChipMemorySize(device, type)}});
    } else {
        const std::optional<MemoryChoice> choice = chooser_.ChooseMemories({device, ChooserMode::Ranges, true});
        // Cancelling the chooser queues nothing.
        if (!choice) return std::nullopt;
        for (MemoryType type : kMemoryOrder) {
            const MemoryRange& range = choice->Of(type);
            if (range.chosen) transfers.push_back({type, ToByteRange(type, range)});
        }
    }
    // A memory of the device that the image lacks (a binary image holds only Data) has nothing
    // to send: its record would report a write or verify that never happened.
    const bool chosen = !transfers.empty();
    std::erase_if(transfers, [&](const Transfer& transfer) {
        // A record is kept when the device has no such memory or the image holds it.
        return GetChipMemorySize(device, transfer.type) != 0 && !doc_.Memory(transfer.type).IsPresent();
    });
    // Only a non-empty choice that lost every entry is reported. A choice with nothing chosen
    // returns an empty list without a message.
    if (chosen && transfers.empty()) {
        context_.prompter.ShowMessage("The image holds none of the chosen memories.", MessageIcon::Error);
        return std::nullopt;
    }
    return transfers;
}

void CImageCommands::QueueTransfer(std::uint32_t code, bool interactive, const std::function<void()>& beforeEach) {
    if (const auto transfers = ChosenTransfers(interactive)) QueueTransfers(code, *transfers, beforeEach);
}

void CImageCommands::QueueTransfers(std::uint32_t code, const std::vector<Transfer>& transfers,
                                    const std::function<void()>& beforeEach) {
    for (const Transfer& transfer : transfers) {
        // VerifyDevice passes onVerifyQueued here, so the callback runs once per record, before
        // that record is queued.
        if (beforeEach) beforeEach();
        QueueMemoryCommand(TypeByte(transfer.type), code, transfer.bytes.start, transfer.bytes.end, {});
    }
}

void CImageCommands::WriteToDevice(bool interactive) { QueueTransfer(CMD_WRITE, interactive, {}); }

void CImageCommands::VerifyDevice(bool interactive, const std::function<void()>& onVerifyQueued) {
    QueueTransfer(CMD_VERIFY, interactive, onVerifyQueued);
}

bool CImageCommands::ReadFromDevice() {
    const auto transfers = ChosenTransfers(true);
    if (!transfers) return false;
    // The image is prepared for a read only when at least one record will follow.
    if (!transfers->empty()) doc_.BeginDeviceRead();
    for (const Transfer& transfer : *transfers) {
        const std::uint32_t size = doc_.Memory(transfer.type).Size();
        const std::uint32_t end = std::min(transfer.bytes.end, size);
        auto cmd = NewRecord(TypeByte(transfer.type), CMD_READ, {});
        // A read record carries its start in address, clipped to the image size as
        // QueueMemoryCommand clips start.
        cmd->address = std::min(transfer.bytes.start, end);
        cmd->length = end - cmd->address;
        context_.queue.AddCommand(std::move(cmd));
    }
    return true;
}

// Both cover the Code memory up to its last word but one, as the board's firmware expects.
void CImageCommands::UpgradeBoard() {
    // A code size of 16384 gives 8191 as the end, which QueueMemoryCommand then clips to the
    // image's Code size.
    QueueMemoryCommand(TypeByte(MemoryType::Code), CMD_UPGRADE, 0,
                       GetChipCodeSize(context_.options.chipName) / 2 - 1, {});
}

void CImageCommands::BoardChecksum() {
    QueueMemoryCommand(TypeByte(MemoryType::Code), CMD_FIRMWARE_CHECKSUM, 0,
                       GetChipCodeSize(context_.options.chipName) / 2 - 1, {});
}

}  // namespace korvane
