/*
 * Checks how a specFeaturesId picks its configuration editor: which class each id opens for each
 * of its devices, the word index, code-protect mask and keep mask per id, which ids have no
 * editor, the class family with bases, dialog templates and hook bits, and how ExtractField and
 * DepositField pack a field. Most tests look a row up with FindConfigDispatch and compare its
 * fields. The device tests also open an editor through Session, so they follow the path from
 * device name through GetChipSpecFeatures to the editor. OpenConfigEditor must return no value
 * when no editor fits.
 */
#include "catalogue/DeviceTable.h"
#include "config/ConfigEditor.h"
#include "config/ConfigTables.h"
#include "config/tests/ConfigTestSupport.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::Session;

// One expected dispatch: the id, the editor class name it must open, and the device names whose
// catalogue row carries that id; an empty list means no device carries it, and that id is tested
// separately.
struct DispatchCase {
    std::uint8_t id;
    const char* editor;
    std::vector<const char*> devices;
};

// specFeaturesId, editor and every device of the id.
const std::vector<DispatchCase> kDispatchCases = {
    {1, "CSpecFeaturesPIC16F84", {"PIC16F84", "PIC16F83", "PIC16C84"}},
    {2, "CSpecFeaturesDlg", {"PIC16CR84", "PIC16CR83"}},
    {3, "CSpecFeaturesPIC16C54",
     {"PIC16C52", "PIC16C54", "PIC16C54A", "PIC16C55", "PIC16C56", "PIC16C57", "PIC16CR57B", "PIC16CR57C",
      "PIC16C58A"}},
    {4, "CSpecFeaturesPIC16C54",
     {"PIC16C54B", "PIC16C54C", "PIC16CR54A", "PIC16CR54B", "PIC16CR54C", "PIC16C55A", "PIC16C56A",
      "PIC16CR56A", "PIC16C57C", "PIC16C58B", "PIC16CR58A", "PIC16CR58B"}},
    {5, "CSpecFeaturesPIC16F84", {"PIC16C61"}},
    {6, "CSpecFeaturesPIC16C62", {"PIC16C62", "PIC16C64", "PIC16C65"}},
    {7, "CSpecFeaturesPIC16C67",
     {"PIC16C62A", "PIC16CR62", "PIC16C63", "PIC16CR63", "PIC16C64A", "PIC16CR64", "PIC16C65A", "PIC16CR65",
      "PIC16C67", "PIC16C68"}},
    {8, "CSpecFeaturesPIC16F877", {"PIC16F876", "PIC16F877"}},
    {9, "CSpecFeaturesPIC16F877", {"PIC16F873", "PIC16F874"}},
    {10, "CSpecFeaturesPIC16C505", {"PIC16C505"}},
    {11, "CSpecFeaturesPIC12C508",
     {"PIC12C508", "PIC12C508A", "PIC12C509", "PIC12C509A", "PIC12C518", "PIC12C519"}},
    {12, "CSpecFeaturesPIC12C671", {"PIC12C671", "PIC12CE673"}},
    {13, "CSpecFeaturesPIC12C671", {"PIC12C672", "PIC12CE674"}},
    {14, "CSpecFeaturesPIC16F627", {"PIC16F627A", "PIC16F627"}},
    {15, "CSpecFeaturesPIC16F627", {"PIC16F628A", "PIC16F628"}},
    {16, "CSpecFeaturesPIC16C67", {"PIC16C620", "PIC16C620A"}},
    {17, "CSpecFeaturesPIC16C67", {"PIC16C621", "PIC16C621A", "PIC16C712"}},
    {18, "CSpecFeaturesPIC16C67", {"PIC16C622", "PIC16C622A", "PIC16C716"}},
    {19, "CSpecFeaturesPIC16C71", {"PIC16C71"}},
    {20, "CSpecFeaturesPIC16C710", {"PIC16C710", "PIC16C711"}},
    {21, "CSpecFeaturesPIC16C715", {}},
    {22, "CSpecFeaturesPIC16C554", {"PIC16C554", "PIC16C558"}},
    {23, "CSpecFeaturesPIC16C554", {"PIC16C923", "PIC16C924"}},
    {24, "CSpecFeaturesPIC16C773", {"PIC16C773", "PIC16C774"}},
    {25, "CSpecFeaturesPIC14000", {"PIC14000"}},
    {26, "CSpecFeaturesPIC16F81X", {"PIC16F818"}},
    {27, "CSpecFeaturesPIC16F81X", {"PIC16F819"}},
    {28, "CSpecFeaturesPIC16F648A", {"PIC16F648A"}},
};

// The size check comes first, so a row added to or dropped from the table fails here even when
// every listed id still resolves.
TEST(ConfigDispatch, EveryIdOpensItsEditorForEachOfItsDevices) {
    ASSERT_EQ(ConfigDispatchTable().size(), 28U);
    for (const DispatchCase& c : kDispatchCases) {
        // The id is cast to int so that the trace prints a number; a std::uint8_t streams as a
        // character.
        SCOPED_TRACE(static_cast<int>(c.id));
        const ConfigDispatchRow* row = FindConfigDispatch(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->specFeaturesId, c.id);
        EXPECT_STREQ(row->editor->name, c.editor);
        for (const char* device : c.devices) {
            SCOPED_TRACE(device);
            EXPECT_EQ(GetChipSpecFeatures(device), c.id);
            // No id is passed here, unlike in the id-21 test, so the editor chosen must follow
            // from the device alone, and 0x0000 is just a word to open with.
            Session session(device, 0x0000);
            ASSERT_TRUE(session.Opened());
            EXPECT_EQ(session.Editor().Name(), c.editor);
            EXPECT_EQ(session.Editor().Title(), device);
            // The addresses are compared, so the editor must refer to the table's own row and not
            // to a copy with equal fields.
            EXPECT_EQ(&session.Editor().Dispatch(), row);
        }
    }
}

// No device carries id 21, so a PIC16C62A image is opened with the id given explicitly. The class
// then comes from the id, while the title still comes from the image's device.
TEST(ConfigDispatch, IdWithoutDeviceOpensThroughTheIdAlone) {
    Session session("PIC16C62A", 0x3FFF, 21);
    ASSERT_TRUE(session.Opened());
    EXPECT_EQ(session.Editor().Name(), "CSpecFeaturesPIC16C715");
    EXPECT_EQ(session.Editor().Title(), "PIC16C62A");
}

// Pins the dispatch parameters of all 28 ids. For example, id 5 keeps 0x3FE0 (bits 13 to 5) of the
// word read at opening, and its code-protect box owns only bit 4 (0x0010). A codeProtect of 0
// means no box stands for the kCodeProtectBits mask in that editor.
TEST(ConfigDispatch, EffectiveParametersOfEveryId) {
    struct Params { std::uint8_t id; std::uint32_t index; std::uint16_t codeProtect, keep; };
    const std::vector<Params> expected = {
        {1, 7, 0x3FF0, 0x0000},  {2, 7, 0x3F70, 0x0000},  {3, 0, 0x0008, 0x0000},  {4, 0, 0x0FF8, 0x0000},
        {5, 7, 0x0010, 0x3FE0},  {6, 7, 0, 0x3FC0},       {7, 7, 0, 0x0080},       {8, 7, 0, 0x0400},
        {9, 7, 0, 0x0400},       {10, 0, 0x0FD0, 0x0000}, {11, 0, 0x0008, 0x0FE0}, {12, 7, 0, 0x0000},
        {13, 7, 0, 0x0000},      {14, 7, 0, 0x0200},      {15, 7, 0, 0x0200},      {16, 7, 0, 0x0080},
        {17, 7, 0, 0x0080},      {18, 7, 0, 0x0080},      {19, 7, 0x0010, 0x3FE0}, {20, 7, 0x3FB0, 0x0000},
        {21, 7, 0, 0x0000},      {22, 7, 0, 0x0080},      {23, 7, 0, 0x0080},      {24, 7, 0, 0x0080},
        {25, 7, 0x0030, 0x3F42}, {26, 7, 0, 0x0000},      {27, 7, 0, 0x0000},      {28, 7, 0, 0x0000},
    };
    for (const Params& p : expected) {
        SCOPED_TRACE(static_cast<int>(p.id));
        const ConfigDispatchRow* row = FindConfigDispatch(p.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->wordIndex, p.index);
        EXPECT_EQ(row->codeProtectMask, p.codeProtect);
        EXPECT_EQ(row->keepMask, p.keep);
    }
}

// Ids 0 and 29 sit just outside the range 1 to 28, and the larger values check that anything
// further out falls through too. OpenConfigEditor with such an id must give no editor, even though
// the image's own device, PIC16F84, has one.
TEST(ConfigDispatch, OtherIdsHaveNoEditor) {
    for (int id : {0, 29, 100, 253, 254, 255}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindConfigDispatch(static_cast<std::uint8_t>(id)), nullptr);
        CHexDoc doc;
        doc.NewImage(testing::Chip("PIC16F84"));
        EXPECT_FALSE(OpenConfigEditor(doc, static_cast<std::uint8_t>(id)).has_value());
    }
}

TEST(ConfigDispatch, SerialEepromsAndUnknownDevicesAreNotSupported) {
    EXPECT_STREQ(kConfigNotSupportedText, "FOR NOW SPECIAL FUNCTIONS FOR THIS PROCESSOR ARE NOT SUPPORTED");
    // The image is first made for PIC16F84 so that Special memory holds bytes, and only then is
    // its device swapped. This makes it possible to check that a refused open leaves those bytes
    // alone.
    for (const char* device : {"24LC256", "93C46B", ""}) {  // "": a binary image, without a device
        SCOPED_TRACE(device);
        CHexDoc doc;
        doc.NewImage(testing::Chip("PIC16F84"));
        doc.SetDevice(FindChip(device));
        // A copy of Special memory taken before the call; after a refused open it must compare
        // equal byte for byte.
        const auto before = doc.Special().bytes;
        EXPECT_FALSE(OpenConfigEditor(doc).has_value());
        EXPECT_EQ(doc.Special().bytes, before);
    }
}

// Walks the whole device catalogue. Serial EEPROM rows must find no dispatch row, and every other
// row must find one whose word index matches its word width: 0 for 12-bit parts, 7 otherwise.
TEST(ConfigDispatch, EveryPicOfTheDeviceTableHasAnEditorAndNoEepromHas) {
    for (const CHIPINFO& row : ChipRows()) {
        SCOPED_TRACE(row.name);
        const auto id = static_cast<std::uint8_t>(row.specFeaturesId);
        if (IsSerialEepromMode(row.programmingMode)) {
            EXPECT_EQ(FindConfigDispatch(id), nullptr);
            continue;
        }
        const ConfigDispatchRow* dispatch = FindConfigDispatch(id);
        ASSERT_NE(dispatch, nullptr);
        // The word sits where the part's Special memory keeps its configuration word.
        EXPECT_EQ(dispatch->wordIndex, row.wordBits == 12 ? 0U : 7U);
        // Special memory must hold both bytes of the word, 2i and 2i+1. That means at least 16
        // bytes for index 7 and at least 2 for index 0, so every PIC in the table can read and
        // store its configuration word.
        EXPECT_GE(row.specialSize, 2 * dispatch->wordIndex + 2);
    }
}

// Compares all eighteen editor classes by position, so the table order is part of what is checked:
// a reordered table fails even with every class present. CSpecFeaturesPIC16C505 and
// CSpecFeaturesPIC16F627 are the classes that add kDecodeOscillator on top of kAddDeviceBits.
TEST(ConfigDispatch, ClassFamily) {
    struct ClassCase { const char* name; const char* base; std::uint32_t dialog; unsigned hooks; };
    const std::vector<ClassCase> expected = {
        {"CSpecFeaturesDlg", "", 146, kNoHook},
        {"CSpecFeaturesPIC16F84", "", 152, kAddDeviceBits},
        {"CSpecFeaturesPIC16C505", "CSpecFeaturesPIC16F84", 157, kAddDeviceBits | kDecodeOscillator},
        {"CSpecFeaturesPIC12C671", "CSpecFeaturesPIC16C505", 158, kAddDeviceBits},
        {"CSpecFeaturesPIC16F627", "CSpecFeaturesPIC12C671", 159, kAddDeviceBits | kDecodeOscillator},
        {"CSpecFeaturesPIC16F81X", "CSpecFeaturesPIC12C671", 180, kAddDeviceBits},
        {"CSpecFeaturesPIC14000", "CSpecFeaturesPIC16F84", 162, kAddDeviceBits},
        {"CSpecFeaturesPIC12C508", "CSpecFeaturesPIC16F84", 152, kAddDeviceBits},
        {"CSpecFeaturesPIC16C71", "CSpecFeaturesPIC16F84", 152, kAddDeviceBits},
        {"CSpecFeaturesPIC16C710", "CSpecFeaturesPIC16F84", 146, kAddDeviceBits},
        {"CSpecFeaturesPIC16C54", "", 153, kNoHook},
        {"CSpecFeaturesPIC16C62", "", 154, kCompleteWord},
        {"CSpecFeaturesPIC16C67", "CSpecFeaturesPIC16C62", 155, kCompleteWord},
        {"CSpecFeaturesPIC16C554", "CSpecFeaturesPIC16C67", 155, kNoHook},
        {"CSpecFeaturesPIC16C715", "CSpecFeaturesPIC16C67", 160, kCompleteWord},
        {"CSpecFeaturesPIC16C773", "CSpecFeaturesPIC16C67", 161, kCompleteWord},
        {"CSpecFeaturesPIC16F877", "CSpecFeaturesPIC16C67", 156, kCompleteWord},
        {"CSpecFeaturesPIC16F648A", "", 188, kBuildWord},
    };
    const auto classes = ConfigEditorClasses();
    // The sizes must match before the indexed loop, or classes[i] could be read past its end.
    ASSERT_EQ(classes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(classes[i].name, expected[i].name);
        EXPECT_STREQ(classes[i].base, expected[i].base);
        EXPECT_EQ(classes[i].dialogTemplate, expected[i].dialog);
        EXPECT_EQ(classes[i].hooks, expected[i].hooks);
    }
}

// Code bits fill the set bits of the field from the lowest up. With field 0x0013 and code 4
// (binary 100), code bits 1:0 are 0 and go to word bits 1:0, and code bit 2 goes to word bit 4,
// giving 0x0010. Code 3 gives 0x0003 and code 7 gives 0x0013. Every case must also read back to
// its code through ExtractField.
TEST(ConfigFields, CodeBitsGoToTheFieldBitsLowestFirst) {
    struct Case { std::uint16_t field, code, word; };
    for (const Case& c : {Case{0x0003, 2, 0x0002}, Case{0x0013, 4, 0x0010}, Case{0x0013, 7, 0x0013},
                          Case{0x0013, 3, 0x0003}, Case{0x0060, 1, 0x0020}, Case{0x3000, 2, 0x2000},
                          Case{0x0C00, 3, 0x0C00}, Case{0x2000, 1, 0x2000}}) {
        SCOPED_TRACE(testing::Hex(c.field));
        EXPECT_EQ(DepositField(c.code, c.field), c.word);
        EXPECT_EQ(ExtractField(c.word, c.field), c.code);
        // Bits outside the field are ignored when reading.
        EXPECT_EQ(ExtractField(static_cast<std::uint16_t>(c.word | ~c.field), c.field), c.code);
    }
}

}  // namespace
}  // namespace korvane
