/*
 * Wraps each window write in serial numbering and counting. BeforeWrite refuses while the batch is
 * unusable, checks that the number's place is among the transferred ranges, takes a number and
 * writes it into the image. OnRunEnded later counts the chip and either saves the number as used
 * or gives it back. It acts only after WriteQueued has marked a write pending.
 */
#include "operations/ProductionWrites.h"

#include "link/CommandQueue.h"

namespace korvane {

bool CProductionWrites::BeforeWrite(CHexDoc& doc, const std::vector<CImageCommands::Transfer>& transfers) {
    if (!unusableBatch_.empty()) {
        log_.AddMessage("Not written: " + unusableBatch_, MsgError);
        return false;
    }
    if (!serials_) return true;
    const SerialPlace& place = serials_->Place();
    std::vector<WrittenRange> written;
    for (const auto& transfer : transfers) written.push_back({transfer.type, transfer.bytes.start, transfer.bytes.end});
    std::string why = CheckSerialWritten(place, written);
    std::optional<std::uint32_t> serial;
    // A number is taken only when the place is covered; Take can still fail, and then it sets why.
    if (why.empty()) serial = serials_->Take(why);
    if (serial && !ApplySerialNumber(doc, place, *serial)) {
        // A number that does not fit the image goes back to the batch and is not lost.
        serials_->GiveBack(*serial);
        serial.reset();
        why = "the serial number's place (" + FormatSerialPlace(place) + ") is not in the image";
    }
    if (!serial) {
        log_.AddMessage("Not written: " + why, MsgError);
        return false;
    }
    serial_ = serial;
    log_.AddMessage("Serial number " + FormatSerialNumber(place, *serial), MsgInfo);
    return true;
}

void CProductionWrites::OnRunEnded(std::uint32_t workerExitCode) {
    if (!pending_) return;
    pending_ = false;
    const bool good = workerExitCode == kWorkerSucceeded;
    // A run that did not reach its port counts neither good nor failed.
    if (!portFailed_) counters_.Count(good);
    if (!serial_ || !serials_) return;
    const std::uint32_t serial = *serial_;
    serial_.reset();
    if (!good) {
        // The failed chip's number goes back to free, to be given first to the next chip.
        serials_->GiveBack(serial);
        return;
    }
    std::string error;
    if (!serials_->Used(serial, error)) log_.AddMessage(error, MsgError);
}

}  // namespace korvane
