/*
 * Reads a raw binary file into the image and turns one memory of an image back into raw bytes.
 * Loading takes the file's length first, asks before cutting it to kMaxBinaryImageSize bytes,
 * reads that many and hands them to doc.SetBinaryImage. Saving picks the first present memory in
 * kMemoryOrder and asks before leaving the others out. Each failure shows its text through the
 * prompter and returns it as Failed; a No answer returns Refused with no message.
 */
#include "image/BinaryFile.h"

#include "platform/FilePath.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace korvane {

FileResult ReadBinaryFile(CHexDoc& doc, const std::filesystem::path& path, Prompter& prompter) {
    // Shows the text as an error and returns that same text, so the message shown and the one
    // returned match.
    auto fail = [&prompter](std::string text) {
        prompter.ShowMessage(text, MessageIcon::Error);
        return FileResult::Failed(std::move(text));
    };
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    if (error) return fail(FormatText("Cannot open %s: %s.", platform::Utf8Of(path).c_str(), error.message().c_str()));
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(FormatText("Cannot open %s: %s.", platform::Utf8Of(path).c_str(), std::strerror(errno)));

    std::uint64_t size = length;
    // A 70000-byte file asks first, then loads only its first 65536 bytes.
    if (size > kMaxBinaryImageSize) {
        if (!prompter.AskYesNo("File length exceeds 65536 bytes. Only 65536 bytes will be loaded. "
                               "Do you want to continue?",
                               MessageIcon::Question))
            return FileResult::Refused();
        size = kMaxBinaryImageSize;
    }
    // An empty file shows its message with no icon rather than as an error.
    if (size == 0) {
        const std::string text = "File is empty and will not be opened.";
        prompter.ShowMessage(text, MessageIcon::None);
        return FileResult::Failed(text);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return fail(FormatText("Cannot read %s.", platform::Utf8Of(path).c_str()));
    FileResult result = FileResult::Ok();
    // Content is filled only when the whole file was read; a cut file leaves it unset.
    if (size == length) result.content.assign(bytes.begin(), bytes.end());  // read whole
    doc.SetBinaryImage(std::move(bytes));
    return result;
}

std::optional<MemoryType> BinaryFileMemory(const CHexDoc& doc) {
    for (MemoryType type : kMemoryOrder)
        if (doc.Memory(type).IsPresent()) return type;
    return std::nullopt;
}

FileResult WriteBinaryImage(const CHexDoc& doc, std::string& bytes, Prompter& prompter) {
    const std::optional<MemoryType> chosen = BinaryFileMemory(doc);
    if (!chosen) {
        const std::string text = "The image holds no memory to save.";
        prompter.ShowMessage(text, MessageIcon::Error);
        return FileResult::Failed(text);
    }
    bool others = false;
    // Set when any memory other than the chosen one is present; only then is the user asked.
    for (MemoryType type : kMemoryOrder)
        others = others || (type != *chosen && doc.Memory(type).IsPresent());
    const char* name = *chosen == MemoryType::Code ? "CODE" : *chosen == MemoryType::Data ? "DATA" : "SPECIAL";
    if (others &&
        !prompter.AskYesNo(FormatText("Only %s memory will be saved in bin format. Do you want to continue?"
                                      "\n\nSave to file with .HEX extension if you want to save all the memories.",
                                      name),
                           MessageIcon::Question))
        return FileResult::Refused();
    const ImageMemory& memory = doc.Memory(*chosen);
    bytes.assign(memory.bytes.begin(), memory.bytes.end());
    return FileResult::Ok();
}

}  // namespace korvane
