#pragma once

#include "link/BoardPort.h"
#include "link/ComPort.h"
#include "link/Notifications.h"
#include "tests/support/RecordingSink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

namespace korvane {
namespace testing {

// The far side of the serial line, scripted by the test: every Write call is recorded as it
// came (so a frame sent in pieces shows its pieces), and Read calls are served from the bytes
// queued as the board's output. A read that finds too few bytes takes what there is and
// returns the port's "nothing read" or "partly read" code, as a time-out would.
class FakeBoardPort : public BoardPort {
public:
    // Bytes the board sends, after everything queued before.
    void Queue(std::span<const std::uint8_t> bytes) {
        const std::lock_guard lock(mutex_);
        for (const std::uint8_t byte : bytes) {
            input_.push_back(Item{byte, false});
        }
    }
    void Queue(std::initializer_list<std::uint8_t> bytes) { Queue(std::span(bytes.begin(), bytes.size())); }

    // The line goes quiet here: the read that reaches this point times out with what it has
    // got, and the next read goes on with the bytes queued after it.
    void QueuePause() {
        const std::lock_guard lock(mutex_);
        input_.push_back(Item{0, true});
    }

    // The Write call with this index (0 = the first) fails with the given status.
    void FailWrite(std::size_t call, std::uint32_t status = PORT_WRITE_FAILED) {
        const std::lock_guard lock(mutex_);
        failingWrites_[call] = status;
    }

    // Called after each successful Write with the bytes written, outside the port's lock: a
    // test can answer a request by queueing the reply.
    void OnWrite(std::function<void(FakeBoardPort&, std::span<const std::uint8_t>)> responder) {
        const std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override {
        const std::lock_guard lock(mutex_);
        readSizes_.push_back(count);
        std::uint32_t got = 0;
        while (got < count && !input_.empty()) {
            const Item item = input_.front();
            input_.pop_front();
            if (item.pause) {
                break;
            }
            buffer[got++] = item.byte;
        }
        if (got == count) {
            return PORT_OK;
        }
        return got == 0 ? PORT_NOTHING_READ : PORT_PARTLY_READ;
    }

    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override {
        std::function<void(FakeBoardPort&, std::span<const std::uint8_t>)> responder;
        std::vector<std::uint8_t> bytes(buffer, buffer + count);
        {
            const std::lock_guard lock(mutex_);
            const std::size_t call = writes_.size();
            writes_.push_back(bytes);
            if (const auto failing = failingWrites_.find(call); failing != failingWrites_.end()) {
                return failing->second;
            }
            responder = responder_;
        }
        if (responder) {
            responder(*this, bytes);
        }
        return PORT_OK;
    }

    // Every Write call's bytes, failed ones included, in order.
    std::vector<std::vector<std::uint8_t>> Writes() const {
        const std::lock_guard lock(mutex_);
        return writes_;
    }
    // The size asked by every Read call, in order.
    std::vector<std::uint32_t> ReadSizes() const {
        const std::lock_guard lock(mutex_);
        return readSizes_;
    }
    // Queued bytes no read has taken yet (pauses not counted).
    std::size_t Unread() const {
        const std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count_if(input_.begin(), input_.end(), [](const Item& item) {
            return !item.pause;
        }));
    }

private:
    struct Item {
        std::uint8_t byte;
        bool pause;
    };

    mutable std::mutex mutex_;
    std::deque<Item> input_;
    std::map<std::size_t, std::uint32_t> failingWrites_;
    std::function<void(FakeBoardPort&, std::span<const std::uint8_t>)> responder_;
    std::vector<std::vector<std::uint8_t>> writes_;
    std::vector<std::uint32_t> readSizes_;
};


// A reply or request frame completed with the byte that makes its sum a multiple of 256.
// Written apart from the program's own checksum so that tests check it rather than share it.
inline std::vector<std::uint8_t> Sealed(std::vector<std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    bytes.push_back(static_cast<std::uint8_t>((256U - sum % 256U) % 256U));
    return bytes;
}

}  // namespace testing
}  // namespace korvane
