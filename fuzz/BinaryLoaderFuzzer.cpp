// The binary loader: the first input byte gives the answer to the length question and whether
// the rest is repeated past 64 KB; the rest is the file.

#include "catalogue/DeviceTable.h"
#include "fuzz/FuzzCheck.h"
#include "image/BinaryFile.h"
#include "tests/support/FakePrompter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace korvane;

// One file for the whole run, removed when the fuzzer ends.
class ScratchFile {
public:
    ScratchFile() {
        std::string name = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        path_ = name;
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Hold(const std::string& content) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
        return path_;
    }

private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile scratch;
    if (size == 0) return 0;
    const bool yes = (data[0] & 1) != 0;
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string content = payload;
    if ((data[0] & 2) != 0 && !payload.empty())
        while (content.size() <= kMaxBinaryImageSize) content += payload;

    CHexDoc doc;
    doc.SetDevice(FindChip("PIC16F84"));
    FakePrompter prompter(yes);
    const FileResult result = ReadBinaryFile(doc, scratch.Hold(content), prompter);

    const bool tooLong = content.size() > kMaxBinaryImageSize;
    FUZZ_CHECK(prompter.questions.size() == (tooLong ? 1U : 0U));
    FUZZ_CHECK(doc.Device() == FindChip("PIC16F84"));  // the device plays no part
    switch (result.status) {
    case FileResult::Status::Refused:
        FUZZ_CHECK(tooLong && !yes);
        FUZZ_CHECK(prompter.messages.empty());
        return 0;
    case FileResult::Status::Failed:
        FUZZ_CHECK(content.empty());
        FUZZ_CHECK(prompter.messages.size() == 1 && prompter.messages[0].first == result.message);
        return 0;
    case FileResult::Status::Ok: break;
    }

    // A Data memory of the file's bytes, cut at 64 KB, every cell defined, and nothing else.
    const std::size_t kept = std::min<std::size_t>(content.size(), kMaxBinaryImageSize);
    FUZZ_CHECK(prompter.messages.empty());
    FUZZ_CHECK(!doc.Code().IsPresent() && !doc.Special().IsPresent());
    FUZZ_CHECK(doc.Data().Size() == kept);
    FUZZ_CHECK(std::equal(doc.Data().bytes.begin(), doc.Data().bytes.end(), content.begin(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    FUZZ_CHECK(std::all_of(doc.Data().marks.begin(), doc.Data().marks.end(),
                           [](CellMark mark) { return mark == CellMark::MarkDefined; }));

    // Saved as binary again, it is the same bytes, without a question.
    std::string saved;
    FakePrompter savePrompter(false);
    FUZZ_CHECK(WriteBinaryImage(doc, saved, savePrompter).IsOk());
    FUZZ_CHECK(saved == content.substr(0, kept));
    FUZZ_CHECK(savePrompter.questions.empty() && savePrompter.messages.empty());
    return 0;
}
