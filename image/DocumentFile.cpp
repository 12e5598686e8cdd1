#include "image/DocumentFile.h"

#include "catalogue/TextCompare.h"
#include "image/BinaryFile.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"
#include "platform/FilePath.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace korvane {
namespace {

// The largest HEX file read whole: far more than the text of any device's image (a full 64 KB
// memory is under 200 KB of HEX).
constexpr std::uintmax_t kWholeHexFileSize = 4 * 1024 * 1024;

std::string SystemError(const char* what, const std::filesystem::path& path) {
    return FormatText("Cannot %s %s: %s.", what, platform::Utf8Of(path).c_str(), std::strerror(errno));
}

}  // namespace

bool IsHexFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return EqualsIgnoringCase(extension, "hex");
}

FileResult LoadDocument(CHexDoc& doc, const std::filesystem::path& path, const CHIPINFO* device,
                        Prompter& prompter) {
    // A FIFO would hold the open until some program writes to it, a device may never end.
    if (std::string why = platform::CheckSmallFilePath(platform::Utf8Of(path)); !why.empty()) {
        why += '.';
        prompter.ShowMessage(why, MessageIcon::Error);
        return FileResult::Failed(std::move(why));
    }
    if (!IsHexFileName(path)) return ReadBinaryFile(doc, path, prompter);
    if (!device) {
        std::string text = FormatText("%s was not opened: an Intel HEX file is read for a device. Choose the device "
                                      "in the Settings bar, then open it again.",
                                      platform::Utf8Of(path).c_str());
        prompter.ShowMessage(text, MessageIcon::Error);
        return FileResult::Failed(std::move(text));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::string text = SystemError("open", path);
        prompter.ShowMessage(text, MessageIcon::Error);
        return FileResult::Failed(std::move(text));
    }
    auto readFailed = [&] {
        FileResult failed = FileResult::Failed(SystemError("read", path));
        prompter.ShowMessage(failed.message, MessageIcon::Error);
        return failed;
    };
    // A file of a size any device's image can have is read whole, once, and kept for the
    // caller; anything bigger is read line by line, in little memory.
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size <= kWholeHexFileSize) {
        // read, unlike a stream iterator, turns a failing read into badbit instead of an
        // exception; one byte past the size meets a read error even where the size says 0.
        std::string content(static_cast<std::size_t>(size) + 1, '\0');
        file.read(content.data(), static_cast<std::streamsize>(content.size()));
        if (file.bad()) return readFailed();
        content.resize(static_cast<std::size_t>(file.gcount()));
        std::istringstream text(std::move(content));
        StreamLineSource lines(text);
        FileResult result = ReadIntelHex(doc, lines, *device, prompter);
        if (result.IsOk()) result.content = std::move(text).str();
        return result;
    }
    StreamLineSource lines(file);
    FileResult result = ReadIntelHex(doc, lines, *device, prompter);
    if (result.IsOk() && file.bad()) return readFailed();
    return result;
}

FileResult SaveDocument(CHexDoc& doc, const std::filesystem::path& path, Prompter& prompter) {
    std::string content;
    if (IsHexFileName(path)) {
        StringLineSink sink;
        WriteIntelHex(doc, sink);
        content = sink.Text();
    } else if (FileResult chosen = WriteBinaryImage(doc, content, prompter); !chosen.IsOk()) {
        return chosen;
    }
    FileResult written = ReplaceFileContent(path, content);
    if (!written.IsOk()) {
        prompter.ShowMessage(written.message, MessageIcon::Error);
        return written;
    }
    doc.ClearViewChanges();
    written.content = std::move(content);
    return written;
}

}  // namespace korvane
