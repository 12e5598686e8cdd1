#pragma once

#include "image/Prompter.h"
#include "operations/MessageLog.h"
#include "operations/ProductionWrites.h"
#include "operations/SerialNumberBatch.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// The serial numbers of the window's writes, kept in a file beside the settings. The window
// holds the file's lock while it numbers its writes, so no other program hands out the same
// numbers; a file that cannot be read refuses writes until it is fixed, so that no chip goes out
// without its number.
class CSerialNumberKeeper {
public:
    CSerialNumberKeeper(CProductionWrites& production, CMessageLog& log, std::filesystem::path file)
        : production_(production), log_(log), file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }
    // Reads the file again (a missing one is a batch not set up yet) and hands its batch to the writes.
    void Load();
    // Operations > Serial Numbers...: `edit` shows the dialog over the setting now in force and
    // gives the new one, or nothing when cancelled. Failures are shown through the prompter.
    void Edit(Prompter& prompter, const std::function<std::optional<SerialNumberSetting>(const SerialNumberSetting&)>& edit);

private:
    CProductionWrites& production_;
    CMessageLog& log_;
    std::filesystem::path file_;
    std::unique_ptr<CSerialNumberLock> lock_;  // held while the window numbers its writes
};

}  // namespace korvane
