#include "automation/SilentModeEngine.h"

#include "automation/CommandLine.h"
#include "catalogue/DeviceTable.h"
#include "image/IntelHex.h"
#include "image/Prompter.h"
#include "image/TextLines.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace korvane {

int CSilentModeEngine::Fail(int result, std::string reason) {
    reason_ = std::move(reason);
    return result;
}

int CSilentModeEngine::Run(CHexDoc* document, int operation, int port, const std::string& chip,
                           const std::string& file, COptions& options, SilentOperations* frame) {
    reason_.clear();
    options_ = &options;
    frame_ = frame;
    if (document == nullptr) return Fail(SilentNoDocument, "no document to load the file into");

    // A folder opens like a file and fails at the first read, a FIFO holds the open until some
    // program writes to it, a device may never end: none is opened.
    if (std::string why = platform::CheckSmallFilePath(file); !why.empty())
        return Fail(SilentCannotOpenFile, std::move(why));
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return Fail(SilentCannotOpenFile,
                    "cannot open " + file + ": " + (errno != 0 ? std::strerror(errno) : "unknown error"));

    // A device without a table row would reach the board with programming mode 255.
    const CHIPINFO* device = FindChip(chip);
    if (!device) return Fail(SilentBadHexFile, "unknown device \"" + chip + "\"");
    StreamLineSource lines(stream);
    SilentPrompter quiet;
    const FileResult loaded = ReadIntelHex(*document, lines, *device, quiet);
    if (!loaded.IsOk() || stream.bad()) {
        document->DeleteContents();  // whatever the failing lines placed is not an image
        return Fail(SilentBadHexFile, !loaded.IsOk() ? file + ": " + loaded.message : "cannot read " + file);
    }
    // Writing or verifying nothing would tell a production script that an untouched chip is fine.
    const auto op = static_cast<SilentOperation>(operation);
    if ((op == SilentOperation::Write || op == SilentOperation::Verify) && !document->DefinesAnyCell())
        return Fail(SilentBadHexFile, file + ": the file defines no cells");

    document_ = document;
    chip_ = chip;
    port_ = port;
    return Execute(operation);
}

int CSilentModeEngine::Execute(int operation) {
    reason_.clear();
    if (document_ == nullptr) return Fail(SilentNoDocument, "no document to load the file into");
    if (port_ == kNoPort) return Fail(SilentMissingArgument, "no port given");
    if (chip_.empty()) return Fail(SilentMissingArgument, "no device given");
    if (frame_ == nullptr || options_ == nullptr) return Fail(SilentNoMainFrame, "no main window to run the operation");

    // The worker opens the port this names, and it is saved at exit like any other change.
    options_->commPort = "COM" + std::to_string(port_);
    frame_->SetSilent();

    bool succeeded = false;
    std::string failure;
    switch (static_cast<SilentOperation>(operation)) {
    case SilentOperation::Erase:
        succeeded = frame_->SilentErase(chip_, true, true, true);
        failure = IsChipErasable(chip_) ? "the erase failed" : chip_ + " is not electrically erasable";
        break;
    case SilentOperation::Verify:
        succeeded = frame_->SilentVerify(chip_, true, true, true);
        failure = "the verify failed";
        break;
    case SilentOperation::Write:
        succeeded = frame_->SilentWrite(chip_, true, true, true);
        failure = "the write failed";
        break;
    default:
        return Fail(SilentBadOperation, "unknown operation " + std::to_string(operation));
    }
    if (!succeeded) return Fail(SilentOperationFailed, std::move(failure));
    return SilentOk;
}

}  // namespace korvane
