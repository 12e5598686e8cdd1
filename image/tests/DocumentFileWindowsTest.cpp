/*
 * Checks the Windows side of saving and loading document files. A save replaces an existing file
 * without leaving a temporary, and a replace that cannot take the file's place keeps the old file.
 * The NUL device takes a save, and paths beyond ASCII work both ways, with messages naming them in
 * UTF-8.
 */
#include "image/DocumentFile.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "image/tests/DocumentFileFixture.h"
#include "platform/FilePath.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST_F(DocumentFileTest, SaveReplacesAnExistingFileAndLeavesNoTemporary) {
    const fs::path target = PathOf("real.hex");
    WriteFile(target, "old");
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, target, prompter).IsOk());
    EXPECT_TRUE(testing::DecodeHex(ReadFile(target)).valid);
    // The folder holds only the saved file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
}

TEST_F(DocumentFileTest, AFailedReplaceLeavesTheOldFile) {
    const fs::path target = PathOf("held.hex");
    WriteFile(target, "old");
    // Open without sharing delete: nothing may take its place while this handle lives.
    const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The replace runs while the handle is open; the handle is closed before the checks so the
    // file can be read back.
    const FileResult result = ReplaceFileContent(target, "new");
    ::CloseHandle(held);
    EXPECT_EQ(result.status, FileResult::Status::Failed);
    EXPECT_NE(result.message.find("held.hex"), std::string::npos) << result.message;
    // The old content survives the failed replace.
    EXPECT_EQ(ReadFile(target), "old");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"held.hex"});  // no temporary left either
}

TEST_F(DocumentFileTest, SaveToTheNullDeviceWritesIntoIt) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    // NUL is written into like a device, and no message is shown.
    const FileResult result = SaveDocument(doc, "NUL", prompter);
    EXPECT_TRUE(result.IsOk()) << result.message;
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(DocumentFileTest, NamesBeyondAsciiSaveAndLoad) {
    // A wide-string name, so the path keeps characters beyond ASCII.
    const fs::path path = folder_.Path() / L"pr\u00fcfung-\u6e2c\u8a66.hex";
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    doc.Data().bytes[3] = 0x5A;
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, path, prompter).IsOk());
    EXPECT_TRUE(fs::exists(path));
    CHexDoc loaded;
    ASSERT_TRUE(LoadDocument(loaded, path, FindChip("24LC00"), prompter).IsOk());
    EXPECT_EQ(loaded.Data().bytes[3], 0x5A);

    const FileResult missing = LoadDocument(loaded, folder_.Path() / L"\u00e9t\u00e9.hex", FindChip("24LC00"), prompter);
    EXPECT_EQ(missing.status, FileResult::Status::Failed);
    // The missing file's name appears in the message as UTF-8 bytes.
    EXPECT_NE(missing.message.find("\xc3\xa9t\xc3\xa9.hex"), std::string::npos) << missing.message;  // named in UTF-8
}

}  // namespace
}  // namespace korvane
