/*
 * Builds the frame's board command records and runs the silent operations of command-line runs. A
 * record takes its programming mode from the named device, or from the device bar's device when
 * none is named, and points at the context's shared frame and cancel flag before it goes to the
 * context's queue. Silent erase, verify and write queue one record per flagged memory, in
 * kMemoryOrder, and then block in WaitForWorker. That call bounds the wait, stops a worker that is
 * still running, and turns the worker's exit code into the result.
 */
#include "operations/Operations.h"

#include "catalogue/DeviceTable.h"
#include "operations/ImageCommands.h"

namespace korvane {
namespace {

// Maps each memory type to its own flag; a value outside the three enumerators counts as not
// flagged.
bool Flagged(MemoryType type, bool code, bool data, bool special) {
    switch (type) {
    case MemoryType::Code: return code;
    case MemoryType::Data: return data;
    case MemoryType::Special: return special;
    }
    return false;
}

}  // namespace

std::string COperations::DeviceBarDevice() const {
    // Without a device bar callback, the saved chip name in the options stands in.
    return deviceBar_ ? deviceBar_() : context_.options.chipName;
}

std::unique_ptr<COMMAND> COperations::NewRecord(std::uint32_t code, std::uint8_t memoryType,
                                                std::string_view device) const {
    auto cmd = std::make_unique<COMMAND>();
    cmd->code = code;
    cmd->programmingMode = GetChipProgrammingMode(device.empty() ? DeviceBarDevice() : std::string(device));
    cmd->memoryType = memoryType;
    // The record keeps pointers to the context's frame and cancel flag, not copies of them.
    cmd->hwnd = &context_.frame;
    cmd->cancel = &context_.cancel;
    return cmd;
}

void COperations::QueueErase(std::uint8_t memoryType, std::string_view deviceName) {
    context_.queue.AddCommand(NewRecord(CMD_ERASE, memoryType, deviceName));
}

void COperations::QueueBlankCheck(std::uint8_t memoryType) {
    auto cmd = NewRecord(CMD_BLANK_CHECK, memoryType, {});
    // The address field carries the memory's size, so the check spans that whole memory.
    cmd->address = GetChipMemorySize(DeviceBarDevice(), static_cast<MemoryType>(memoryType));
    context_.queue.AddCommand(std::move(cmd));
}

bool COperations::SilentErase(std::string_view device, bool code, bool data, bool special) {
    // An empty or non-erasable device queues nothing and fails at once, without waiting.
    if (device.empty() || !IsChipErasable(device)) return false;
    for (MemoryType type : kMemoryOrder)
        if (Flagged(type, code, data, special)) QueueErase(static_cast<std::uint8_t>(type), device);
    return WaitForWorker();
}

bool COperations::SilentVerify(std::string_view device, bool code, bool data, bool special) {
    return SilentTransfer(CMD_VERIFY, device, code, data, special);
}

bool COperations::SilentWrite(std::string_view device, bool code, bool data, bool special) {
    return SilentTransfer(CMD_WRITE, device, code, data, special);
}

bool COperations::SilentTransfer(std::uint32_t command, std::string_view device, bool code, bool data,
                                 bool special) {
    // Without an active document nothing is queued and the result is false.
    if (!activeDocument_) return false;
    CImageCommands image(*activeDocument_, context_, chooser_);
    for (MemoryType type : kMemoryOrder) {
        const auto memoryType = static_cast<std::uint8_t>(type);
        // Each flagged memory is moved from offset 0 over the named device's full size, not the
        // device bar's.
        if (Flagged(type, code, data, special))
            image.QueueMemoryCommand(memoryType, command, 0, GetChipMemorySize(device, type), device);
    }
    return WaitForWorker();
}

bool COperations::WaitForWorker() {
    // Each look ends as soon as the worker does; the looks only bound the whole wait.
    for (int look = 0; look < wait_.looks; ++look)
        if (context_.queue.WaitForRunEnd(wait_.interval)) break;
    // A worker still running after every look is terminated and counts as a failure; the default
    // 30 looks of 1000 ms bound the wait at about 30 seconds.
    if (context_.queue.IsRunning()) {
        context_.queue.Terminate();
        return false;
    }
    // Only the exit code kWorkerSucceeded counts as success.
    return context_.queue.GetExitCode() == kWorkerSucceeded;
}

}  // namespace korvane
