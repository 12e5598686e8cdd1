#include "app/SerialNumberKeeper.h"

#include <QCoreApplication>

#include <system_error>

namespace korvane {

void CSerialNumberKeeper::Load() {
    production_.SetSerialNumbers({});
    lock_.reset();
    if (!std::filesystem::exists(file_)) return;
    // Locked before it is read, so another program's numbers are settled first.
    auto lock = std::make_unique<CSerialNumberLock>();
    std::string lockError, error;
    const bool locked = lock->Acquire(file_, lockError);
    SerialNumberSetting setting;
    if (!LoadSerialNumberFile(file_, setting, error)) {
        error = QCoreApplication::translate("CSerialNumberKeeper",
                                            "%1. Writes are refused until the serial numbers are fixed: correct the "
                                            "file (it needs a line next=NUMBER) or delete it, then open Operations > "
                                            "Serial Numbers...")
                    .arg(QString::fromStdString(error))
                    .toStdString();
        log_.AddMessage(error, MsgError);
        production_.RefuseWrites(error);
        return;
    }
    if (!setting.enabled || !setting.place) return;
    auto batch = std::make_unique<CSerialNumberBatch>(file_, setting);
    if (locked) {
        lock_ = std::move(lock);
    } else {
        // Another program hands out these numbers: the window's writes are refused, not unnumbered.
        log_.AddMessage(lockError, MsgError);
        batch->Stop(lockError);
    }
    production_.SetSerialNumbers(std::move(batch));
}

// Only the holder of the batch's lock changes it, from what the file holds now: a batch another
// program is numbering, or one that cannot be read, is never overwritten with stale numbers.
void CSerialNumberKeeper::Edit(Prompter& prompter,
                               const std::function<std::optional<SerialNumberSetting>(const SerialNumberSetting&)>& edit) {
    // A batch refused for its file is read again: the file may have been fixed by hand.
    if (production_.WritesRefused()) Load();
    std::string error;
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    CSerialNumberLock lock;
    if (!lock_ && !lock.Acquire(file_, error)) {
        prompter.ShowMessage(error, MessageIcon::Error);
        return;
    }
    SerialNumberSetting setting;
    const CSerialNumberBatch* batch = production_.SerialNumbers();
    if (batch && lock_) {
        setting = batch->Saved();
    } else if (std::filesystem::exists(file_) && !LoadSerialNumberFile(file_, setting, error)) {
        prompter.ShowMessage(error, MessageIcon::Error);
        return;
    }
    const std::optional<SerialNumberSetting> chosen = edit(setting);
    if (!chosen) return;
    if (!SaveSerialNumberFile(file_, *chosen, error)) {
        prompter.ShowMessage(error, MessageIcon::Error);
        return;
    }
    lock.Release();
    Load();
}

}  // namespace korvane
