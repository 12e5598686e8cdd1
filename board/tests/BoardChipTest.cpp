/*
 * Checks the simulated chip's memory model: the table of memory layouts for each programming mode,
 * the fresh erased chip with its built-in firmware, the text form written by Serialize and read
 * back by Parse, and the helpers that save and load that text as a state file. Serialize writes a
 * versioned header, then a section only for each memory that differs from its blank. Each section
 * lists only the changed lines of 16 cells, each under a hexadecimal start address. Parse must
 * accept exactly that form, and on any fault it must leave the chip as it was. LoadBoardState
 * treats a missing file as a fresh chip and refuses anything that is not a regular file.
 */
#include "board/BoardChip.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace korvane::board {
namespace {

// Memory-type numbers taken by Cells. The text form names the first two as the data and code
// sections.
constexpr std::uint8_t kData = 1;
constexpr std::uint8_t kCode = 2;
constexpr std::uint8_t kSpecial = 4;

// The set of modes is compared as a whole, so adding or dropping a layout fails here. There are 22
// modes in four runs. Modes 8 and 0 are absent, so FindModeLayout must return null for them rather
// than a nearby entry.
TEST(ModeLayoutTest, OneLayoutPerProgrammingModeInUse) {
    std::set<int> modes;
    for (const ModeLayout& layout : ModeLayouts()) {
        modes.insert(layout.mode);
    }
    const std::set<int> expected{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 65, 66, 67, 68, 69, 70, 71, 129, 130, 131, 132, 133};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(FindModeLayout(8), nullptr);
    EXPECT_EQ(FindModeLayout(0), nullptr);
}

// Sizes are in cells, not bytes. Code cells are two bytes wide and data cells one, so mode 71's
// 32768 data cells are 32768 bytes. Blank values and cell widths are checked only where the memory
// has cells.
TEST(ModeLayoutTest, MemoriesFitTheLargestChipOfTheMode) {
    struct Case {
        std::uint8_t mode;
        std::uint32_t codeCells, dataCells, specialCells;
        std::uint16_t blankWord;
        bool oneTime;
    };
    const Case cases[] = {
        {1, 2052, 0, 1, 0x0FFF, true},      // PIC16C57: 4104 bytes
        {2, 1028, 0, 1, 0x0FFF, true},      // PIC12C509: 2056 bytes
        {3, 8192, 0, 8, 0x3FFF, true},      // PIC16C67: 16384 bytes
        {4, 1024, 64, 8, 0x3FFF, false},    // PIC16C84
        {5, 2048, 128, 8, 0x3FFF, false},   // PIC16F628
        {6, 8192, 256, 8, 0x3FFF, false},   // PIC16F877
        {9, 2048, 0, 8, 0x3FFF, true},      // PIC12C672
        {11, 4096, 256, 8, 0x3FFF, false},  // PIC16F648A
        {71, 0, 32768, 0, 0xFFFF, false},   // 24LC256
        {130, 64, 0, 0, 0xFFFF, false},     // 93C46 in 16-bit organisation
        {132, 256, 0, 0, 0xFFFF, false},    // 93C66 in 16-bit organisation
        {133, 0, 2048, 0, 0xFFFF, false},   // 93C86 in 8-bit organisation
    };
    for (const Case& c : cases) {
        const ModeLayout* layout = FindModeLayout(c.mode);
        ASSERT_NE(layout, nullptr) << int(c.mode);
        EXPECT_EQ(layout->code.cells, c.codeCells) << int(c.mode);
        EXPECT_EQ(layout->data.cells, c.dataCells) << int(c.mode);
        EXPECT_EQ(layout->special.cells, c.specialCells) << int(c.mode);
        EXPECT_EQ(layout->oneTimeProgrammable, c.oneTime) << int(c.mode);
        if (c.codeCells > 0) {
            EXPECT_EQ(layout->code.blank, c.blankWord) << int(c.mode);
            EXPECT_EQ(layout->code.cellBytes, 2) << int(c.mode);
        }
        if (c.dataCells > 0) {
            EXPECT_EQ(layout->data.blank, 0xFF) << int(c.mode);
            EXPECT_EQ(layout->data.cellBytes, 1) << int(c.mode);
        }
    }
}

// A default chip holds every layout's memories at their blank values, so mode 1's code is 2052
// cells, all 0x0FFF.
TEST(BoardChipTest, StartsErasedWithTheBuiltInFirmware) {
    const BoardChip chip;
    const auto* code = chip.Cells(1, kCode);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->size(), 2052u);
    EXPECT_EQ(std::count(code->begin(), code->end(), 0x0FFF), 2052);
    const auto* data = chip.Cells(65, kData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::count(data->begin(), data->end(), 0xFF), static_cast<long>(data->size()));
    // Cells returns null for a memory the mode lacks (mode 1 has no data), for an unknown mode,
    // and for a type number that is not one of the three constants.
    EXPECT_EQ(chip.Cells(1, kData), nullptr);
    EXPECT_EQ(chip.Cells(8, kCode), nullptr);
    EXPECT_EQ(chip.Cells(5, 3), nullptr);
    // The firmware starts as the built-in image rather than a uniform fill: word 100 matches
    // BuiltInFirmwareWord, and words 0 and 1 differ.
    ASSERT_EQ(chip.Firmware().size(), kFirmwareWords);
    EXPECT_EQ(chip.Firmware()[100], BuiltInFirmwareWord(100));
    EXPECT_NE(chip.Firmware()[0], chip.Firmware()[1]);
}

// Word i becomes bytes 2i and 2i+1, low byte first, so 0x1234 at word 1 gives 0x34 at byte 2 and
// 0x12 at byte 3.
TEST(BoardChipTest, FirmwareBytesAreLowByteFirst) {
    BoardChip chip;
    chip.Firmware()[1] = 0x1234;
    const auto bytes = chip.FirmwareBytes();
    ASSERT_EQ(bytes.size(), 2 * kFirmwareWords);
    EXPECT_EQ(bytes[2], 0x34);
    EXPECT_EQ(bytes[3], 0x12);
}

// Memories still at their blank and firmware still at its built-in image produce no sections, so
// only the header remains.
TEST(BoardChipTest, AFreshChipSerializesToTheHeaderAlone) {
    EXPECT_EQ(BoardChip().Serialize(), "korvane-board state 1\n");
}

TEST(BoardChipTest, SerializeListsOnlyLinesThatChanged) {
    BoardChip chip;
    (*chip.Cells(5, kData))[0x11] = 0xAB;
    (*chip.Cells(130, kCode))[63] = 0x0123;
    EXPECT_EQ(chip.Serialize(),
              "korvane-board state 1\n"
              "mode 5 data\n"
              "0010: FF AB FF FF FF FF FF FF FF FF FF FF FF FF FF FF\n"
              "end\n"
              "mode 130 code\n"
              "0030: FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF 0123\n"
              "end\n");
}

TEST(BoardChipTest, SerializeAndParseRoundTrip) {
    // Mode 1's 2052 code cells make 128 full lines plus a last line at 0800, so the parser must
    // accept a short line exactly at the end of a memory. The last firmware word is changed too,
    // so a firmware section is written.
    BoardChip chip;
    (*chip.Cells(1, kCode))[2051] = 0x0000;  // the last line is only 4 cells long
    (*chip.Cells(1, kSpecial))[0] = 0x0FF3;
    (*chip.Cells(6, kData))[255] = 0x00;
    (*chip.Cells(71, kData))[0] = 0x5A;
    (*chip.Cells(133, kData))[1000] = 0x01;
    chip.Firmware()[8191] = 0xBEEF;

    BoardChip loaded;
    std::string error;
    ASSERT_TRUE(loaded.Parse(chip.Serialize(), error)) << error;
    // The chips must compare equal after the round trip. The second check shows that the edits
    // really made the chip differ from a fresh one.
    EXPECT_TRUE(loaded == chip);
    EXPECT_FALSE(loaded == BoardChip());
}

// Every case starts from a chip with one edited cell. Each must fail, give a message containing a
// line reference, and leave that chip untouched, so Parse cannot apply part of the text before
// finding the fault.
TEST(BoardChipTest, ParseRefusesCorruptText) {
    const std::string header = "korvane-board state 1\n";
    const std::string line16 = " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\n";
    const std::string cases[] = {
        "",
        "korvane-board state 2\n",
        "korvane-board state 1",                                          // no newline
        header + "mode 8 code\nend\n",                                     // no such mode
        header + "mode 1 data\nend\n",                                     // mode 1 has no Data
        header + "mode 5 eeprom\nend\n",
        header + "mode 5 data\n0000:" + line16,                            // no end
        header + "mode 5 data\n0001:" + line16 + "end\n",                  // not on a line boundary
        header + "mode 5 data\n0080:" + line16 + "end\n",                  // past the memory
        header + "mode 5 data\n0010:" + line16 + "0000:" + line16 + "end\n",  // out of order
        header + "mode 5 data\n0010:" + line16 + "0010:" + line16 + "end\n",  // twice
        header + "mode 5 data\nend\nmode 5 data\nend\n",                   // section twice
        header + "mode 5 data\n0000: FF FF\nend\n",                        // too few cells
        header + "mode 5 data\n0000:" + line16.substr(0, line16.size() - 1) + " FF\nend\n",  // too many
        header + "mode 5 data\n0000: FFF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\nend\n",
        header + "mode 5 data\n0000: FG FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\nend\n",
        header + "mode 5 code\n0000:" + line16 + "end\n",                  // words need 4 digits
        header + "firmware\n2000: 0000\nend\n",                            // past the firmware
        header + "garbage\n",
        header + "0000:" + line16,                                         // cells outside a section
    };
    for (const std::string& text : cases) {
        BoardChip chip;
        (*chip.Cells(5, kData))[0] = 0x11;
        const BoardChip before = chip;
        std::string error;
        EXPECT_FALSE(chip.Parse(text, error)) << text;
        EXPECT_NE(error.find("line "), std::string::npos) << text;
        EXPECT_TRUE(chip == before) << text;
    }
}

// Setting firmware word 0 to zero puts a firmware section into the file beside mode 5's code
// section.
TEST(BoardStateFileTest, SaveAndLoadRoundTrip) {
    const korvane::testing::TempFolder folder;
    const std::string path = folder / "chip.state";
    BoardChip chip;
    (*chip.Cells(5, kCode))[7] = 0x2805;
    chip.Firmware()[0] = 0x0000;
    std::string error;
    ASSERT_TRUE(SaveBoardState(path, chip, error)) << error;

    BoardChip loaded;
    ASSERT_TRUE(LoadBoardState(path, loaded, error)) << error;
    EXPECT_TRUE(loaded == chip);
    // Only the state file is left in the folder: the temporary one was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// An existing file of unrelated text is replaced whole by the serialized chip, neither appended to
// nor parsed first.
TEST(BoardStateFileTest, SaveReplacesTheOldFile) {
    const korvane::testing::TempFolder folder;
    const std::string path = folder.Write("chip.state", "old contents").string();
    BoardChip chip;
    (*chip.Cells(65, kData))[0] = 0x00;
    std::string error;
    ASSERT_TRUE(SaveBoardState(path, chip, error)) << error;
    EXPECT_EQ(korvane::testing::TempFolder::Read(path), chip.Serialize());
}

// A missing file is not an error: Load returns true and leaves the chip as constructed.
TEST(BoardStateFileTest, AMissingFileLeavesTheChipFresh) {
    const korvane::testing::TempFolder folder;
    BoardChip chip;
    std::string error;
    EXPECT_TRUE(LoadBoardState(folder / "none.state", chip, error)) << error;
    EXPECT_TRUE(chip == BoardChip());
}

// A section without end is refused. The message carries the path, and the chip stays fresh.
TEST(BoardStateFileTest, ACorruptFileIsRefusedByName) {
    const korvane::testing::TempFolder folder;
    const std::string path = folder.Write("chip.state", "korvane-board state 1\nmode 5 data\n").string();
    BoardChip chip;
    std::string error;
    EXPECT_FALSE(LoadBoardState(path, chip, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_TRUE(chip == BoardChip());
}

// Zero differs from the code and data blanks checked above, so filling every memory of every mode
// with it forces those memories into the file in full, and that text must still load.
TEST(BoardStateFileTest, AChipWrittenEverywhereLoadsAndSpecialFilesAreRefusedUnread) {
    const korvane::testing::TempFolder folder;
    BoardChip full;
    for (const ModeLayout& layout : ModeLayouts())
        for (std::uint8_t type : {kCode, kData, kSpecial})
            if (std::vector<std::uint16_t>* cells = full.Cells(layout.mode, type))
                std::fill(cells->begin(), cells->end(), std::uint16_t{0});
    std::fill(full.Firmware().begin(), full.Firmware().end(), std::uint16_t{0});
    const std::string path = folder / "full.state";
    std::string error;
    ASSERT_TRUE(SaveBoardState(path, full, error)) << error;
    BoardChip loaded;
    ASSERT_TRUE(LoadBoardState(path, loaded, error)) << error;
    EXPECT_TRUE(loaded == full);

    // The file type is checked before any reading: /dev/zero never ends and /dev/null is empty,
    // yet both are refused with the same character-device message.
    for (const char* special : {"/dev/zero", "/dev/null"}) {
        BoardChip chip;
        EXPECT_FALSE(LoadBoardState(special, chip, error)) << special;
        EXPECT_EQ(error, std::string(special) + " is a character device, not a regular file");
    }
}

// The folder named missing does not exist, so nothing can be written there and Save must report a
// message.
TEST(BoardStateFileTest, ASaveThatCannotBeWrittenFails) {
    const korvane::testing::TempFolder folder;
    std::string error;
    EXPECT_FALSE(SaveBoardState(folder / "missing" / "chip.state", BoardChip(), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvane::board
