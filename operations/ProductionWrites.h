#pragma once

#include "image/HexDoc.h"
#include "link/Notifications.h"
#include "operations/ImageCommands.h"
#include "operations/MessageLog.h"
#include "operations/ProductionCounters.h"
#include "operations/SerialNumberBatch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The window's writes as a production batch: each write puts the batch's next serial number
// into the image before its records are queued; when its run ends, the counters count the
// chip and the number is saved as used, or kept for the next chip when the write failed. A run
// whose port did not open never reached a chip: it counts nothing.
class CProductionWrites {
public:
    explicit CProductionWrites(CMessageLog& log) : log_(log) {}

    // Null: writes are not numbered.
    void SetSerialNumbers(std::unique_ptr<CSerialNumberBatch> batch) {
        serials_ = std::move(batch);
        unusableBatch_.clear();
    }
    // The batch's file exists but cannot be used: every write is refused, with this reason,
    // until a batch is set, rather than writing chips without their numbers.
    void RefuseWrites(std::string why) {
        serials_.reset();
        unusableBatch_ = std::move(why);
    }
    bool WritesRefused() const { return !unusableBatch_.empty(); }
    const CSerialNumberBatch* SerialNumbers() const { return serials_.get(); }

    // Puts the number into the image; false (with the reason in the log) stops the write.
    bool BeforeWrite(CHexDoc& doc, const std::vector<CImageCommands::Transfer>& transfers);
    // The write's records are queued: the end of their run settles the chip.
    void WriteQueued() {
        pending_ = true;
        portFailed_ = false;
    }
    // Every notification of the worker, before the run ends.
    void OnWorkerNotify(const Notification& notification) {
        if (notification.code == NTF_PORT_FAILED) portFailed_ = true;
    }
    // A run ended with the worker's exit code; settles a write of that run.
    void OnRunEnded(std::uint32_t workerExitCode);

    CProductionCounters& Counters() { return counters_; }

private:
    CMessageLog& log_;
    std::unique_ptr<CSerialNumberBatch> serials_;
    CProductionCounters counters_;
    std::string unusableBatch_;
    bool pending_ = false;
    bool portFailed_ = false;
    std::optional<std::uint32_t> serial_;  // the number of the chip being written
};

}  // namespace korvane
