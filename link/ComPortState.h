#pragma once

#include "link/ComPort.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace korvane {

// What a serial port keeps on every system; each system's state adds its handle and its calls.
struct ComPortCommon {
    PortResolver resolver;
    bool open = false;
    PortSettings settings;
    std::string devicePath;
    bool rtsHandshake = false;
    bool rts = false;
    bool dtr = false;
    std::uint32_t lastReadCount = 0;
    std::uint32_t lastWriteCount = 0;
    std::string lastOsError;
    const std::atomic<bool>* stop = nullptr;

    bool StopRequested() const { return stop != nullptr && stop->load(std::memory_order_acquire); }
};

}  // namespace korvane
