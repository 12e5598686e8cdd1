#pragma once

#include "automation/SilentOperations.h"
#include "image/HexDoc.h"
#include "operations/BoardContext.h"
#include "operations/MemoryChooser.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// How long the silent operations wait for the worker: at most this many looks of one interval
// each; a look ends early when the worker ends.
struct WorkerWait {
    int looks = 30;
    std::chrono::milliseconds interval{1000};
};

// The main window's board operations, without any window: the records the frame builds
// itself, and the silent operations of command-line runs.
class COperations final : public SilentOperations {
public:
    COperations(BoardContext& context, MemoryChooser& chooser, WorkerWait wait = {})
        : context_(context), chooser_(chooser), wait_(wait) {}

    // Where the frame's records take their device when none is named: the device bar. Without
    // one (command-line runs) it is the saved "ChipName".
    void SetDeviceBar(std::function<std::string()> deviceBarDevice) { deviceBar_ = std::move(deviceBarDevice); }
    std::string DeviceBarDevice() const;

    // The document of the active child window, if any.
    void SetActiveDocument(CHexDoc* doc) { activeDocument_ = doc; }
    CHexDoc* ActiveDocument() const { return activeDocument_; }

    // One erase record; an empty device name means the device bar's device.
    void QueueErase(std::uint8_t memoryType, std::string_view deviceName);
    // One blank-check record for the device bar's device, over that memory's whole size.
    void QueueBlankCheck(std::uint8_t memoryType);

    void SetSilent() override { silent_ = true; }
    bool IsSilent() const { return silent_; }
    bool SilentErase(std::string_view device, bool code, bool data, bool special) override;
    bool SilentVerify(std::string_view device, bool code, bool data, bool special) override;
    bool SilentWrite(std::string_view device, bool code, bool data, bool special) override;

private:
    std::unique_ptr<COMMAND> NewRecord(std::uint32_t code, std::uint8_t memoryType, std::string_view device) const;
    bool SilentTransfer(std::uint32_t command, std::string_view device, bool code, bool data, bool special);
    bool WaitForWorker();

    BoardContext& context_;
    MemoryChooser& chooser_;
    WorkerWait wait_;
    std::function<std::string()> deviceBar_;
    CHexDoc* activeDocument_ = nullptr;
    bool silent_ = false;
};

}  // namespace korvane
