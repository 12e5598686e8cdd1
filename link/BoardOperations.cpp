#include "link/BoardOperations.h"

#include "link/ComPort.h"
#include "link/Notifications.h"
#include "link/Protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t kHeaderBytes = 2;
constexpr std::uint64_t kNoRun = ~std::uint64_t{0};

enum class Outcome {
    Ok,
    Failed,      // the failure has been posted
    ErrorReply,  // the board answered 0xEC; its code has been posted if it arrived
};

// A reply byte that must hold a given value: a status byte, or an echoed sequence number.
struct ExpectedByte {
    std::size_t index = 0;
    std::uint8_t value = 0;
};

unsigned ByteSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    return sum;
}

std::uint8_t Low(std::uint64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t High(std::uint64_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// Byte offsets and counts become cells: words for Code and Special, bytes for Data.
std::uint64_t ToCells(const COMMAND& cmd, std::uint64_t bytes) {
    return IsWordMemory(cmd.memoryType) ? bytes / 2 : bytes;
}

std::uint32_t Position(const COMMAND& cmd, std::uint64_t bytes) {
    return static_cast<std::uint32_t>(ToCells(cmd, bytes));
}

// The wire carries words low byte first, the image high byte first.
void SwapWordBytes(std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
}

// One record's conversation with the board: the steps every exchange shares, each posting
// the notification that names its failure.
class Link {
public:
    Link(BoardPort& port, COMMAND& cmd) : port_(port), cmd_(cmd) {}

    void Post(std::uint32_t code, std::uint32_t value = 0) const { PostBlock(code, value, {}); }

    void PostBlock(std::uint32_t code, std::uint32_t value, std::vector<std::uint8_t> block) const {
        PostNotification(cmd_, code, value, std::move(block));
    }

    bool Send(std::span<const std::uint8_t> bytes) const {
        if (port_.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == PORT_OK) {
            return true;
        }
        Post(NTF_SEND_ERROR);
        return false;
    }

    // Exactly count bytes, or failureCode. Nothing asked is nothing to wait for.
    bool Receive(std::uint8_t* bytes, std::size_t count, std::uint32_t failureCode) const {
        if (count == 0) {
            return true;
        }
        if (port_.Read(bytes, static_cast<std::uint32_t>(count)) == PORT_OK) {
            return true;
        }
        Post(failureCode);
        return false;
    }

    // Length and echo. An error reply is read to its code here.
    Outcome ReceiveHeader(std::uint8_t command, std::span<std::uint8_t, kHeaderBytes> header) const {
        if (port_.Read(header.data(), kHeaderBytes) != PORT_OK ||
            (header[1] != command && header[1] != BOARD_ERROR)) {
            Post(NTF_NO_RESPONSE);
            return Outcome::Failed;
        }
        if (header[1] == BOARD_ERROR) {
            ReadErrorReply();
            return Outcome::ErrorReply;
        }
        return Outcome::Ok;
    }

    // Error code and checksum; the checksum of an error reply is not looked at.
    void ReadErrorReply() const {
        std::array<std::uint8_t, 2> rest{};
        if (port_.Read(rest.data(), static_cast<std::uint32_t>(rest.size())) == PORT_OK) {
            Post(NTF_BOARD_ERROR, rest[0]);
        }
    }

    bool CheckSum(unsigned sum) const {
        if (sum % 256U == 0) {
            return true;
        }
        Post(NTF_CHECKSUM_ERROR);
        return false;
    }

    // The reply of a command whose reply size is fixed (header included). The expected byte
    // is looked at before the checksum.
    Outcome ReceiveFixed(std::uint8_t command, std::span<std::uint8_t> reply,
                         std::optional<ExpectedByte> expected) const {
        const Outcome header = ReceiveHeader(command, reply.first<kHeaderBytes>());
        if (header != Outcome::Ok) {
            return header;
        }
        if (!Receive(reply.data() + kHeaderBytes, reply.size() - kHeaderBytes, NTF_NO_RESPONSE)) {
            return Outcome::Failed;
        }
        if (expected && reply[expected->index] != expected->value) {
            Post(NTF_BOARD_FAILURE);
            return Outcome::Failed;
        }
        return CheckSum(ByteSum(reply)) ? Outcome::Ok : Outcome::Failed;
    }

    Outcome Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                     std::optional<ExpectedByte> expected = std::nullopt) const {
        if (!Send(request)) {
            return Outcome::Failed;
        }
        return ReceiveFixed(request[1], reply, expected);
    }

    // A BOARD_READ request and its reply header; the caller reads the data, then FinishRead.
    bool RequestRead(std::uint64_t cell, std::uint64_t cells, std::span<std::uint8_t, kHeaderBytes> header) const {
        const std::array<std::uint8_t, 4> parameters{cmd_.memoryType, Low(cell), High(cell), Low(cells)};
        return Send(BuildFrame(BOARD_READ, parameters)) && ReceiveHeader(BOARD_READ, header) == Outcome::Ok;
    }

    // The checksum byte that closes a BOARD_READ reply, checked over the whole reply.
    bool FinishRead(std::span<const std::uint8_t, kHeaderBytes> header, const std::uint8_t* data,
                    std::uint32_t count) const {
        std::uint8_t checksum = 0;
        if (!Receive(&checksum, 1, NTF_NO_RESPONSE)) {
            return false;
        }
        return CheckSum(ByteSum(header) + ByteSum({data, count}) + checksum);
    }

    BoardPort& Port() const { return port_; }
    COMMAND& Cmd() const { return cmd_; }

private:
    BoardPort& port_;
    COMMAND& cmd_;
};

// The reset to DEVICE_NONE that ends a device operation.
bool CloseWithIdle(const Link& link) {
    if (DoIdle(link.Port(), link.Cmd())) {
        return true;
    }
    link.Post(NTF_NO_RESPONSE);
    return false;
}

bool WriteBlock(const Link& link, std::uint64_t first, std::uint32_t count) {
    const COMMAND& cmd = link.Cmd();
    std::uint64_t cell = first;
    std::array<std::uint8_t, 5 + kMaxBlockBytes + 1> frame{};
    std::uint8_t* data = frame.data() + 5;
    std::copy_n(cmd.buffer + first, count, data);
    if (IsWordMemory(cmd.memoryType)) {
        cell /= 2;
        SwapWordBytes(data, count);
    }
    cell += cmd.address;
    frame[0] = static_cast<std::uint8_t>(count + 4);
    frame[1] = BOARD_WRITE;
    frame[2] = cmd.memoryType;
    frame[3] = Low(cell);
    frame[4] = High(cell);
    frame[5 + count] = FrameChecksum({frame.data(), 5 + count});

    // One write for the whole frame: the line carries it without a gap.
    if (!link.Send({frame.data(), 5 + count + 1})) {
        return false;
    }
    std::array<std::uint8_t, 4> reply{};
    return link.ReceiveFixed(BOARD_WRITE, reply, ExpectedByte{2, 0}) == Outcome::Ok;
}

bool VerifyBlock(const Link& link, std::uint64_t first, std::uint32_t count, std::uint32_t& mismatches) {
    const COMMAND& cmd = link.Cmd();
    const bool words = IsWordMemory(cmd.memoryType);
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::array<std::uint8_t, kMaxBlockBytes> device{};
    if (!link.RequestRead(ToCells(cmd, first) + cmd.address, ToCells(cmd, count), header) ||
        !link.Receive(device.data(), count, NTF_RECEIVE_ERROR) || !link.FinishRead(header, device.data(), count)) {
        return false;
    }

    const auto compare = [&](bool same, std::uint64_t cell) {
        const std::uint32_t word = CellWord(cmd.memoryType, static_cast<std::uint32_t>(cell));
        if (same) {
            link.Post(NTF_CELL_OK, word);
        } else {
            link.Post(NTF_CELL_MISMATCH, word);
            ++mismatches;
        }
    };
    if (words) {
        SwapWordBytes(device.data(), count);
        for (std::uint32_t k = 0; 2 * k + 1 < count; ++k) {
            const std::uint64_t cell = (first + 2 * k) / 2;
            const unsigned deviceWord = 256U * device[2 * k] + device[2 * k + 1];
            const unsigned imageWord = 256U * cmd.buffer[2 * cell] + cmd.buffer[2 * cell + 1];
            compare(deviceWord == imageWord, cell);
        }
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            compare(device[k] == cmd.buffer[first + k], first + k);
        }
    }
    return true;
}

// The walk shared by write and verify: the range is cut into runs of bytes that hold data
// (every byte when there are no marks), each at most one block long, and sendRun is called
// per run between two progress notifications. A word memory is walked in whole words: a
// word belongs to a run when either of its bytes is marked, so runs start on a word and
// carry whole words, and a range with an odd edge takes that edge's whole word (the buffer
// of a word memory holds whole words, so that word lies inside it).
template <typename SendRun>
bool WalkRuns(const Link& link, bool postCellOk, SendRun&& sendRun) {
    const COMMAND& cmd = link.Cmd();
    const bool words = IsWordMemory(cmd.memoryType);
    std::uint64_t first = cmd.start;
    std::uint64_t end = cmd.buffer != nullptr ? first + cmd.length : first;
    if (words && end > first) {
        first -= first & 1;
        end += end & 1;
    }

    const auto holdsData = [&](std::uint64_t i) {
        if (words) {
            const std::uint64_t word = i & ~std::uint64_t{1};
            return cmd.marks[word] != CellMark::MarkEmpty || cmd.marks[word + 1] != CellMark::MarkEmpty;
        }
        return cmd.marks[i] != CellMark::MarkEmpty;
    };

    std::uint32_t count = 0;
    std::uint64_t runStart = cmd.marks != nullptr ? kNoRun : first;
    for (std::uint64_t i = first; i < end; ++i) {
        bool runEnded = false;
        if (cmd.marks != nullptr) {
            if (holdsData(i)) {
                if (runStart == kNoRun) {
                    runStart = i;
                }
                ++count;
            } else {
                runEnded = count > 0;
            }
        } else {
            ++count;
        }

        if (runEnded || count == kMaxBlockBytes || (i + 1 == end && count > 0)) {
            link.Post(NTF_PROGRESS, Position(cmd, runStart));
            if (!sendRun(runStart, count)) {
                return false;
            }
            link.Post(NTF_PROGRESS, Position(cmd, i + 1));
            if (cmd.marks != nullptr) {
                if (postCellOk) {
                    const std::uint64_t cell = ToCells(cmd, runStart);
                    for (std::uint64_t c = 0; c < ToCells(cmd, count); ++c) {
                        link.Post(NTF_CELL_OK, CellWord(cmd.memoryType, static_cast<std::uint32_t>(cell + c)));
                    }
                }
                runStart = kNoRun;
            } else {
                runStart += count;
            }
            count = 0;
        }

        if (IsCancelled(cmd)) {
            link.Post(NTF_CANCELLED);
            return false;
        }
    }
    return true;
}

}  // namespace

bool DoCheckConnection(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const std::uint8_t sequence = NextEchoSequence();
    const std::array<std::uint8_t, 1> parameters{sequence};
    std::array<std::uint8_t, 4> reply{};
    return link.Exchange(BuildFrame(BOARD_ECHO, parameters), reply, ExpectedByte{2, sequence}) == Outcome::Ok;
}

bool DoReadBoardId(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    std::array<std::uint8_t, 8> reply{};
    if (link.Exchange(BuildFrame(BOARD_IDENTIFY, {}), reply) != Outcome::Ok) {
        return false;
    }
    link.PostBlock(NTF_ID_DATA, 0, {reply.begin() + kHeaderBytes, reply.end()});
    return true;
}

bool DoSetDeviceType(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const std::array<std::uint8_t, 1> parameters{cmd.programmingMode};
    std::array<std::uint8_t, 4> reply{};
    switch (link.Exchange(BuildFrame(BOARD_SET_DEVICE, parameters), reply, ExpectedByte{2, 0})) {
    case Outcome::ErrorReply:
        return false;
    case Outcome::Failed:
        link.Post(NTF_SET_TYPE_FAILED);
        return false;
    case Outcome::Ok:
        break;
    }
    if (cmd.programmingMode == DEVICE_NONE) {
        link.Post(NTF_RUN_MODE_OFF);
    } else if (cmd.programmingMode == DEVICE_RUN) {
        link.Post(NTF_RUN_MODE_ON);
    }
    return true;
}

bool DoIdle(BoardPort& port, COMMAND& cmd) {
    const std::uint8_t ownMode = cmd.programmingMode;
    cmd.programmingMode = DEVICE_NONE;
    const bool ok = DoSetDeviceType(port, cmd);
    cmd.programmingMode = ownMode;
    return ok;
}

bool DoErase(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const std::array<std::uint8_t, 1> parameters{cmd.memoryType};
    std::array<std::uint8_t, 4> reply{};
    if (link.Exchange(BuildFrame(BOARD_ERASE, parameters), reply, ExpectedByte{2, 0}) != Outcome::Ok ||
        !CloseWithIdle(link)) {
        return false;
    }
    link.Post(NTF_PROGRESS, cmd.length);
    return true;
}

bool DoBlankCheck(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const std::uint64_t size = ToCells(cmd, cmd.address);
    const std::array<std::uint8_t, 3> parameters{cmd.memoryType, Low(size), High(size)};
    std::array<std::uint8_t, 5> reply{};
    if (link.Exchange(BuildFrame(BOARD_BLANK_CHECK, parameters), reply) != Outcome::Ok || !CloseWithIdle(link)) {
        return false;
    }
    link.Post(VariantCode(NTF_BLANK_RESULT_CODE, cmd), reply[2] + 256U * reply[3]);
    return true;
}

bool DoRead(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const std::uint64_t end = std::uint64_t{cmd.address} + cmd.length;
    // Without an image buffer the data still has to be taken off the line.
    std::array<std::uint8_t, kMaxBlockBytes> scratch{};

    for (std::uint64_t pos = cmd.address;; pos += kMaxBlockBytes) {
        if (IsCancelled(cmd)) {
            link.Post(NTF_CANCELLED);
            return false;
        }
        const bool last = !(pos + kMaxBlockBytes < end);
        const auto block = static_cast<std::uint32_t>(last ? end - pos : kMaxBlockBytes);
        std::uint8_t* data = cmd.buffer != nullptr ? cmd.buffer + pos : scratch.data();

        std::array<std::uint8_t, kHeaderBytes> header{};
        if (!link.RequestRead(ToCells(cmd, pos), ToCells(cmd, block), header) ||
            !link.Receive(data, block, NTF_RECEIVE_ERROR)) {
            return false;
        }
        link.Post(NTF_PROGRESS, Position(cmd, pos + block));
        if (cmd.marks != nullptr) {
            std::fill_n(cmd.marks + pos, block, CellMark::MarkDefined);
        }
        if (IsWordMemory(cmd.memoryType)) {
            SwapWordBytes(data, block);
        }
        // A block that fails its checksum stays in the image with its marks.
        if (!link.FinishRead(header, data, block)) {
            return false;
        }
        if (last) {
            break;
        }
    }
    return CloseWithIdle(link);
}

bool DoWrite(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    const bool walked = WalkRuns(link, true, [&](std::uint64_t first, std::uint32_t count) {
        return WriteBlock(link, first, count);
    });
    if (!walked) {
        return false;
    }
    // The firmware upgrade brackets its blocks itself; the device type stays untouched.
    if (cmd.code != CMD_UPGRADE && !CloseWithIdle(link)) {
        return false;
    }
    link.Post(NTF_PROGRESS, CellCount(cmd));
    return true;
}

VerifyResult DoVerify(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    VerifyResult result;
    const bool walked = WalkRuns(link, false, [&](std::uint64_t first, std::uint32_t count) {
        return VerifyBlock(link, first, count, result.mismatches);
    });
    if (!walked || !CloseWithIdle(link)) {
        return result;
    }
    link.Post(NTF_PROGRESS, CellCount(cmd));
    link.Post(NTF_VERIFY_MISMATCHES, result.mismatches);
    result.ok = true;
    return result;
}

bool DoChecksum(BoardPort& port, COMMAND& cmd) {
    const Link link(port, cmd);
    std::array<std::uint8_t, 7> reply{};
    if (link.Exchange(BuildFrame(BOARD_CHECKSUM, {}), reply) != Outcome::Ok) {
        return false;
    }
    link.PostBlock(NTF_CHECKSUM_DATA, 0, {reply.begin() + kHeaderBytes, reply.end()});
    return true;
}

bool DoSimpleCommand(BoardPort& port, COMMAND& cmd, std::uint8_t boardCommand) {
    const Link link(port, cmd);
    std::array<std::uint8_t, 4> reply{};
    return link.Exchange(BuildFrame(boardCommand, {}), reply) == Outcome::Ok;
}

}  // namespace korvane
