/*
 * Simulates the board's side of the protocol, with no I/O. Feed gathers bytes until the length
 * byte says a frame is complete and hands it to Answer. Answer numbers the frame and finds the
 * fault rules that match it. It then substitutes an error or status reply or lets Execute run the
 * command, and the remaining faults spoil the reply. Execute checks the checksum and dispatches on
 * the command byte. The memory commands act on the chip memories of the device type set by
 * BOARD_SET_DEVICE, or on the firmware image during an upgrade, and count each change in changes_.
 */
#include "board/BoardSimulator.h"

#include "link/Protocol.h"

#include <algorithm>

namespace korvane::board {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kData = static_cast<std::uint8_t>(MemoryType::Data);
constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MemoryType::Code);
// The most data bytes one READ reply or WRITE request may carry: 16 cells of a word memory.
constexpr std::size_t kMaxDataBytes = 32;

bool HasStatusByte(std::uint8_t command) {
    return command == BOARD_SET_DEVICE || command == BOARD_WRITE || command == BOARD_ERASE ||
           command == BOARD_UPGRADE_BEGIN || command == BOARD_UPGRADE_END;
}

// Little-endian: Word16(0x34, 0x12) is 0x1234.
std::uint32_t Word16(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 8;
}

std::uint8_t Low(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t High(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

Bytes BadData() { return MakeErrorReply(BOARD_ERROR_BAD_DATA); }

}  // namespace

std::uint8_t ChecksumByte(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    // The outer % 256 turns a sum already divisible by 256 into 0 rather than 256. Example: bytes
    // 02 00 07 sum to 9 and give 0xF7. A frame summed with its own checksum byte therefore gives
    // 0, which is how received frames are checked.
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (b << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

// Example: echo 0 with field 07 gives 02 00 07 F7. The length byte counts the echo and the fields,
// and the checksum covers every byte before it.
std::vector<std::uint8_t> MakeReply(std::uint8_t echo, std::span<const std::uint8_t> fields) {
    Bytes reply;
    reply.reserve(fields.size() + 3);
    reply.push_back(static_cast<std::uint8_t>(fields.size() + 1));
    reply.push_back(echo);
    reply.insert(reply.end(), fields.begin(), fields.end());
    reply.push_back(ChecksumByte(reply));
    return reply;
}

std::vector<std::uint8_t> MakeErrorReply(std::uint8_t code) {
    const std::uint8_t field[] = {code};
    return MakeReply(BOARD_ERROR, field);
}

BoardSimulator::BoardSimulator(std::vector<FaultRule> faults)
    : faults_(std::move(faults)), faultMatches_(faults_.size(), 0) {}

std::vector<BoardExchange> BoardSimulator::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<BoardExchange> exchanges;
    for (const std::uint8_t b : bytes) {
        pending_.push_back(b);
        // N counts command, parameters and data; the length byte and the checksum come on top.
        if (pending_.size() == static_cast<std::size_t>(pending_[0]) + 2) {
            // Example: N = 2 completes at 4 bytes (length, command, one parameter, checksum), and
            // N = 0 at 2. The clear matters because a moved-from vector has unspecified contents.
            exchanges.push_back(Answer(std::move(pending_)));
            pending_.clear();
        }
    }
    return exchanges;
}

// Neither counts a frame nor consults the fault rules, so frame=K numbers only complete frames.
BoardExchange BoardSimulator::DropPartialFrame() {
    BoardExchange exchange;
    exchange.request = std::move(pending_);
    pending_.clear();
    exchange.reply = MakeErrorReply(BOARD_ERROR_TIMEOUT);
    return exchange;
}

BoardExchange BoardSimulator::Answer(std::vector<std::uint8_t> frame) {
    BoardExchange exchange;
    // Incremented first, so the first frame is 1 and matches frame=1.
    exchange.frameNumber = ++frames_;
    // A frame with N = 0 carries no command byte.
    const bool hasCommand = frame[0] != 0;
    // Without hasCommand, an N = 0 frame would read its checksum as a command and could count
    // toward or match a cmd=0 rule.
    const std::uint8_t command = hasCommand ? frame[1] : 0;

    std::vector<const FaultRule*> active;
    for (std::size_t i = 0; i < faults_.size(); ++i) {
        const FaultRule& rule = faults_[i];
        bool matches = false;
        // A cmd rule counts every frame with its command, intact or not. With occurrence 0 it
        // fires on each of them; with K, only on the K-th.
        if (rule.byCommand) {
            if (hasCommand && command == rule.command) {
                ++faultMatches_[i];
                matches = rule.occurrence == 0 || faultMatches_[i] == rule.occurrence;
            }
        } else {
            matches = frames_ == rule.occurrence;
        }
        if (matches) {
            active.push_back(&rule);
        }
    }
    // Returns the earliest active rule of a kind, in faults_ order, so among several error or
    // status rules for one frame the first one's argument is used.
    const auto find = [&](FaultKind kind) -> const FaultRule* {
        const auto it = std::find_if(active.begin(), active.end(),
                                     [kind](const FaultRule* rule) { return rule->kind == kind; });
        return it == active.end() ? nullptr : *it;
    };

    const bool intact = ChecksumByte(frame) == 0;
    // Error beats status, and status beats running the command. An error fault replies even to a
    // corrupt frame. A status fault needs an intact frame whose command has a status byte;
    // otherwise Execute runs and reports any checksum error itself.
    if (const FaultRule* error = find(FaultKind::Error)) {
        exchange.reply = MakeErrorReply(static_cast<std::uint8_t>(error->argument));
    } else if (const FaultRule* status = find(FaultKind::Status);
               status != nullptr && intact && hasCommand && HasStatusByte(command)) {
        const std::uint8_t field[] = {static_cast<std::uint8_t>(status->argument)};
        exchange.reply = MakeReply(command, field);
    } else {
        exchange.reply = Execute(frame);
    }

    Bytes& reply = exchange.reply;
    // Only a successful echo reply is four bytes with BOARD_ECHO as echo. The sequence byte is
    // bumped (255 wraps to 0) and the checksum recomputed, so only the number is wrong.
    if (find(FaultKind::BadEcho) != nullptr && hasCommand && command == BOARD_ECHO && reply.size() == 4 &&
        reply[1] == BOARD_ECHO) {
        reply[2] = static_cast<std::uint8_t>(reply[2] + 1);
        reply[3] = ChecksumByte(std::span(reply).first(3));
    }
    // Runs after badecho, so the two together still leave a bad checksum.
    if (find(FaultKind::BadSum) != nullptr && !reply.empty()) {
        reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
    }
    // Every short and late rule applies, so the shortest length and the longest delay win.
    // Truncating after badsum can cut the spoiled checksum off, and short:0 sends nothing.
    for (const FaultRule* rule : active) {
        if (rule->kind == FaultKind::Short) {
            reply.resize(std::min<std::size_t>(reply.size(), rule->argument));
        } else if (rule->kind == FaultKind::Late) {
            exchange.delayMs = std::max(exchange.delayMs, rule->argument);
        }
    }
    // Applied last, so it overrides all other spoiling; a late delay is still recorded, but no
    // bytes go out.
    if (find(FaultKind::NoReply) != nullptr) {
        reply.clear();
    }
    exchange.request = std::move(frame);
    return exchange;
}

std::vector<std::uint8_t> BoardSimulator::Execute(const std::vector<std::uint8_t>& frame) {
    if (ChecksumByte(frame) != 0) {
        return MakeErrorReply(BOARD_ERROR_CHECKSUM);
    }
    if (frame[0] == 0) {
        return MakeErrorReply(BOARD_ERROR_UNKNOWN_COMMAND);
    }
    // Example: the echo frame 02 00 2A D4 gives parameters {2A}.
    const std::uint8_t command = frame[1];
    // Parameters and data: everything between the command byte and the checksum.
    const std::span<const std::uint8_t> parameters = std::span(frame).subspan(2, frame.size() - 3);
    const bool noParameters = parameters.empty();

    switch (command) {
    case BOARD_ECHO:
        return parameters.size() == 1 ? MakeReply(BOARD_ECHO, parameters) : BadData();
    case BOARD_IDENTIFY: {
        if (!noParameters) {
            return BadData();
        }
        const std::uint8_t fields[] = {kBoardType, kFirmwareVersion, kFirmwareYear, kFirmwareDate1,
                                       kFirmwareDate2};
        return MakeReply(BOARD_IDENTIFY, fields);
    }
    case BOARD_SET_DEVICE: {
        if (parameters.size() != 1) {
            return BadData();
        }
        const std::uint8_t type = parameters[0];
        // A rejected type answers status 1 in a normal reply and leaves the current device type in
        // place.
        const bool accepted = type == DEVICE_NONE || type == DEVICE_RUN || FindModeLayout(type) != nullptr;
        if (accepted) {
            deviceType_ = type;
        }
        const std::uint8_t status[] = {static_cast<std::uint8_t>(accepted ? 0 : 1)};
        return MakeReply(BOARD_SET_DEVICE, status);
    }
    case BOARD_READ: return Read(parameters);
    case BOARD_WRITE: return Write(parameters);
    case BOARD_ERASE: return Erase(parameters);
    case BOARD_BLANK_CHECK: return BlankCheck(parameters);
    case BOARD_UPGRADE_BEGIN:
    case BOARD_UPGRADE_END: {
        if (!noParameters) {
            return BadData();
        }
        // BEGIN sets and END clears the flag, both with status 0. The device type is untouched, so
        // Write sends Code to the firmware only while the flag is set.
        upgrading_ = command == BOARD_UPGRADE_BEGIN;
        const std::uint8_t status[] = {0};
        return MakeReply(command, status);
    }
    case BOARD_CHECKSUM: return noParameters ? Checksum() : BadData();
    default: return MakeErrorReply(BOARD_ERROR_UNKNOWN_COMMAND);
    }
}

std::vector<std::uint16_t>* BoardSimulator::DeviceMemory(std::uint8_t memoryType) {
    // Idle and run mode have no memories, so memory commands fail with bad data until a
    // programming mode is set.
    if (deviceType_ == DEVICE_NONE || deviceType_ == DEVICE_RUN) {
        return nullptr;
    }
    return chip_.Cells(deviceType_, memoryType);
}

std::vector<std::uint8_t> BoardSimulator::Read(std::span<const std::uint8_t> parameters) {
    if (parameters.size() != 4) {
        return BadData();
    }
    const std::uint8_t memoryType = parameters[0];
    // Parameters: memory type, then a 16-bit address low byte first, then a cell count.
    const std::uint32_t address = Word16(parameters[1], parameters[2]);
    const std::uint32_t count = parameters[3];
    const std::vector<std::uint16_t>* cells = DeviceMemory(memoryType);
    if (cells == nullptr) {
        return BadData();
    }
    const std::uint8_t cellBytes = FindModeLayout(deviceType_)->Memory(memoryType)->cellBytes;
    // Example: a word memory allows 16 cells (32 bytes) and refuses 17. The sum is 32-bit, so
    // address + count cannot wrap.
    if (count * cellBytes > kMaxDataBytes || address + count > cells->size()) {
        return BadData();
    }
    Bytes data;
    for (std::uint32_t i = address; i < address + count; ++i) {
        data.push_back(Low((*cells)[i]));
        if (cellBytes == 2) {
            data.push_back(High((*cells)[i]));
        }
    }
    return MakeReply(BOARD_READ, data);
}

std::vector<std::uint8_t> BoardSimulator::Write(std::span<const std::uint8_t> parameters) {
    if (parameters.size() < 3 || parameters.size() - 3 > kMaxDataBytes) {
        return BadData();
    }
    const std::uint8_t memoryType = parameters[0];
    const std::uint32_t address = Word16(parameters[1], parameters[2]);
    const std::span<const std::uint8_t> data = parameters.subspan(3);

    std::vector<std::uint16_t>* cells = nullptr;
    std::uint8_t cellBytes = 2;
    bool clearOnly = false;
    // While upgrading, only Code is writable; any other memory type is refused even with a mode
    // set.
    if (upgrading_) {
        // Between BOARD_UPGRADE_BEGIN and BOARD_UPGRADE_END the Code words are the firmware.
        if (memoryType == kCode) {
            cells = &chip_.Firmware();
        }
    } else {
        cells = DeviceMemory(memoryType);
        if (cells != nullptr) {
            const ModeLayout& layout = *FindModeLayout(deviceType_);
            cellBytes = layout.Memory(memoryType)->cellBytes;
            clearOnly = layout.oneTimeProgrammable && memoryType != kData;
        }
    }
    // Refuses, for example, an odd number of data bytes for a word memory.
    if (cells == nullptr || data.size() % cellBytes != 0) {
        return BadData();
    }
    const std::size_t count = data.size() / cellBytes;
    if (address + count > cells->size()) {
        return BadData();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t value = cellBytes == 2 ? static_cast<std::uint16_t>(Word16(data[2 * i], data[2 * i + 1]))
                                                   : data[i];
        std::uint16_t& cell = (*cells)[address + i];
        // Example with clearOnly: a cell holding 0x3F written with 0xF0 becomes 0x30.
        cell = clearOnly ? static_cast<std::uint16_t>(cell & value) : value;
    }
    // Counted once per command, not per cell.
    ++changes_;
    const std::uint8_t status[] = {0};
    return MakeReply(BOARD_WRITE, status);
}

std::vector<std::uint8_t> BoardSimulator::Erase(std::span<const std::uint8_t> parameters) {
    if (parameters.size() != 1) {
        return BadData();
    }
    const std::uint8_t memoryType = parameters[0];
    std::vector<std::uint16_t>* cells = DeviceMemory(memoryType);
    if (cells == nullptr) {
        return BadData();
    }
    const ModeLayout& layout = *FindModeLayout(deviceType_);
    std::uint8_t status = 0;
    // A refused erase answers status 1 in a normal reply, not an error reply, and leaves every
    // cell as it was.
    if (layout.oneTimeProgrammable && memoryType != kData) {
        status = 1;  // an EPROM cell cannot be set back electrically
    } else {
        std::fill(cells->begin(), cells->end(), layout.Memory(memoryType)->blank);
        ++changes_;
    }
    const std::uint8_t fields[] = {status};
    return MakeReply(BOARD_ERASE, fields);
}

std::vector<std::uint8_t> BoardSimulator::BlankCheck(std::span<const std::uint8_t> parameters) {
    if (parameters.size() != 3) {
        return BadData();
    }
    const std::uint8_t memoryType = parameters[0];
    // Only the first `size` cells are checked; size 0 reports 0.
    const std::uint32_t size = Word16(parameters[1], parameters[2]);
    const std::vector<std::uint16_t>* cells = DeviceMemory(memoryType);
    if (cells == nullptr || size > cells->size()) {
        return BadData();
    }
    const std::uint16_t blank = FindModeLayout(deviceType_)->Memory(memoryType)->blank;
    const auto count = static_cast<std::uint32_t>(
        std::count_if(cells->begin(), cells->begin() + size, [blank](std::uint16_t cell) { return cell != blank; }));
    // count cannot exceed size, a 16-bit value, so two bytes hold it.
    const std::uint8_t fields[] = {Low(count), High(count)};
    return MakeReply(BOARD_BLANK_CHECK, fields);
}

std::vector<std::uint8_t> BoardSimulator::Checksum() const {
    const Bytes image = chip_.FirmwareBytes();
    // Only the low 16 bits of this 32-bit sum are sent; a full 16 KB image can sum to 16384 × 255
    // = 4177920.
    std::uint32_t sum = 0;
    for (const std::uint8_t b : image) {
        sum += b;
    }
    const std::uint16_t crc = Crc16(image);
    // The PC reads the first value high byte first and the second low byte first.
    const std::uint8_t fields[] = {High(sum), Low(sum), Low(crc), High(crc)};
    return MakeReply(BOARD_CHECKSUM, fields);
}

}  // namespace korvane::board
