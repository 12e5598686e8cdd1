/*
 * Tests how a device change treats the open image. A parameterised suite feeds DecideDeviceChange
 * images built by Prepare, each with a target device and a cause, and checks whether the step is
 * Nothing, LayOut or Ask. DeviceChangeQuestion's wording gets its own check. The fixture then
 * wires a document session, a device bar model and a CDeviceChange over one FakePrompter and
 * drives picks and refills as the window would. After each, it checks the result, the image's
 * device and bytes, the bar's selection, the saved options and how often the save callback ran.
 */
#include "app/DeviceChange.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "tests/support/FakePrompter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace korvane {
namespace {

// The image a case starts from.
enum class Image { None, BlankPic16F84, Pic16F84WithCode, Pic16F877WithHighCode, Binary128, Binary64K };

// Image::None leaves the session without a document. Every other image is made fresh for its case,
// so no case sees another's values.
void Prepare(CDocumentSession& session, Image image) {
    switch (image) {
    case Image::None: return;
    case Image::BlankPic16F84: session.New(testing::Chip("PIC16F84")); return;
    // Code holds two bytes per word, so index 1 is the second byte of word 0. One non-blank value
    // is enough to make a cut count as a loss.
    case Image::Pic16F84WithCode: session.New(testing::Chip("PIC16F84")).Code().bytes[1] = 0x12; return;
    // Byte 2 * 1500 + 1 = 3001 lies in word 1500. PickOfASmallerDevice expects Ask, so that word
    // must fall outside the smaller device's Code memory.
    case Image::Pic16F877WithHighCode: session.New(testing::Chip("PIC16F877")).Code().bytes[2 * 1500 + 1] = 0x12; return;
    case Image::Binary128:
    // The two binary images differ only in length. The same Pick target gives LayOut for 128 bytes
    // and Ask for 65536 bytes, even though every byte is 0x00, unlike the blank device image,
    // which lays out.
    case Image::Binary64K: {
        CHexDoc& doc = session.New(testing::Chip("PIC16F84"));
        doc.SetBinaryImage(std::vector<std::uint8_t>(image == Image::Binary128 ? 128 : 65536, 0x00));
        doc.SetDevice(nullptr);  // a binary file names no device
        return;
    }
    }
}

// name serves both as the generated test name, through the lambda given to
// INSTANTIATE_TEST_SUITE_P, and as the printed parameter. It must therefore be unique and usable
// as a gtest name.
struct DecisionCase {
    const char* name;
    Image image;
    const char* device;
    DeviceChangeCause cause;
    DeviceChangeStep step;
};

// gtest finds PrintTo by argument lookup and uses it in failure output, so a failing case is
// reported by its name rather than its raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class DecideDeviceChangeTest : public ::testing::TestWithParam<DecisionCase> {};

// Each case builds its own options, prompter and session. The device is looked up by name with
// FindChip; the UnknownDevice case passes "None" and expects Nothing.
TEST_P(DecideDeviceChangeTest, KnowsWhetherValuesWouldBeLost) {
    const DecisionCase& c = GetParam();
    COptions options;
    FakePrompter prompter;
    CDocumentSession session(options, prompter);
    Prepare(session, c.image);
    EXPECT_EQ(DecideDeviceChange(session.Document(), FindChip(c.device), c.cause), c.step);
}

using Cause = DeviceChangeCause;
using Step = DeviceChangeStep;

// Refill and StartUp expect Nothing even where the same image and device would ask on a Pick.
// Operation follows Pick, except for the 64K binary image, where it expects Nothing while a Pick
// of the same device asks.
INSTANTIATE_TEST_SUITE_P(
    EveryPath, DecideDeviceChangeTest,
    ::testing::Values(
        DecisionCase{"NoImage", Image::None, "24LC16B", Cause::Pick, Step::Nothing},
        DecisionCase{"SameDevice", Image::Pic16F84WithCode, "PIC16F84", Cause::Pick, Step::Nothing},
        DecisionCase{"UnknownDevice", Image::Pic16F84WithCode, "None", Cause::Pick, Step::Nothing},
        DecisionCase{"BlankValuesAreNotLost", Image::BlankPic16F84, "24LC16B", Cause::Pick, Step::LayOut},
        DecisionCase{"PickWithoutTheCodeMemory", Image::Pic16F84WithCode, "24LC16B", Cause::Pick, Step::Ask},
        DecisionCase{"PickOfALargerDevice", Image::Pic16F84WithCode, "PIC16F877", Cause::Pick, Step::LayOut},
        DecisionCase{"PickOfASmallerDevice", Image::Pic16F877WithHighCode, "PIC16F84", Cause::Pick, Step::Ask},
        DecisionCase{"RefillNeverLaysOut", Image::Pic16F84WithCode, "24LC16B", Cause::Refill, Step::Nothing},
        DecisionCase{"RefillOfABlankImage", Image::BlankPic16F84, "PIC16F877", Cause::Refill, Step::Nothing},
        DecisionCase{"StartUpNeverLaysOut", Image::Pic16F84WithCode, "AT24C01", Cause::StartUp, Step::Nothing},
        DecisionCase{"WriteToADeviceWithoutRoom", Image::Pic16F84WithCode, "24LC16B", Cause::Operation, Step::Ask},
        DecisionCase{"WriteToALargerDevice", Image::Pic16F84WithCode, "PIC16F877", Cause::Operation, Step::LayOut},
        DecisionCase{"WriteOfABinaryImage", Image::Binary64K, "24LC16B", Cause::Operation, Step::Nothing},
        DecisionCase{"BinaryImagePickWithRoom", Image::Binary128, "24LC16B", Cause::Pick, Step::LayOut},
        DecisionCase{"BinaryImagePickCuts", Image::Binary64K, "24LC16B", Cause::Pick, Step::Ask}),
    [](const ::testing::TestParamInfo<DecisionCase>& param) { return std::string(param.param.name); });

// Both Code and Special hold a value at byte 1, and the target has room for neither. The question
// names the two memories and the target, shows the path as passed, and ends with the save question
// after a blank line.
TEST(DeviceChangeQuestionTest, NamesTheImageTheDeviceAndTheMemoriesLost) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Code().bytes[1] = 0x12;
    doc.Special().bytes[1] = 0x12;
    EXPECT_EQ(DeviceChangeQuestion(doc, "/tmp/demo.hex", testing::Chip("24LC16B")),
              "/tmp/demo.hex holds values in its Code and Special memory that 24LC16B has no room for: they are "
              "lost when the image is laid out for 24LC16B.\n\nSave changes to /tmp/demo.hex?");
}

// The device bar and the image together, as the window drives them.
class DeviceChangeTest : public ::testing::Test {
protected:
    // Options are set before SelectFromSettings, and the device and manufacturer lists are filled
    // before it, because the bar's first selection is checked against options_.chipName later.
    // FillPorts gets an empty port list.
    void SetUp() override {
        options_.manufact = "Microchip";
        options_.chipName = "PIC16F84";
        bar_.FillDevices();
        bar_.FillManufacturers();
        bar_.FillPorts({});
        bar_.SelectFromSettings(true, false);
        session_.New(testing::Chip("PIC16F84")).Code().bytes[kWord1000] = 0x12;  // past the end of a PIC16C54
    }
    // 2 * 1000 + 1 = 2001, the second byte of word 1000, at two bytes per word as in Prepare.
    static constexpr std::size_t kWord1000 = 2 * 1000 + 1;
    // The index comes from the device list as currently filled, and that list changes with the
    // manufacturer pick. Tests picking outside the starting maker's list pick the [All] entry
    // first.
    void Pick(const char* device) { bar_.PickDevice(bar_.Devices().IndexOf(device)); }
    void PickManufacturer(const char* maker) { bar_.PickManufacturer(bar_.ManufacturerList().IndexOf(maker)); }
    // The save callback counts each call in saves_ and returns saveWorks_, so a test can make the
    // Yes path's save fail.
    DeviceChangeResult Apply(Cause cause) {
        return change_.Apply(cause, [this] {
            ++saves_;
            return saveWorks_;
        });
    }

    // session_, bar_ and change_ hold references to the members before them, so this declaration
    // order must be kept.
    COptions options_;
    FakePrompter prompter_;
    CDocumentSession session_{options_, prompter_};
    CDeviceBarModel bar_{options_, prompter_};
    CDeviceChange change_{session_, bar_, prompter_};
    int saves_ = 0;
    bool saveWorks_ = true;
};

// Cancel gives Kept after exactly one question. The image keeps its device and its value at word
// 1000, and the bar and options_.chipName both return to the starting device without a save.
TEST_F(DeviceChangeTest, CancelKeepsTheImageAndPutsTheBarBackOnItsDevice) {
    PickManufacturer("[All]");
    Pick("24LC16B");
    prompter_.threeWay = Answer::Cancel;
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::Kept);
    ASSERT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Document()->GetDeviceName(), "PIC16F84");
    EXPECT_EQ(session_.Document()->Code().bytes[kWord1000], 0x12);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(options_.chipName, "PIC16F84");
    EXPECT_EQ(saves_, 0);
}

// No lays the image out for the picked device without saving and marks the session modified.
TEST_F(DeviceChangeTest, NoLaysTheImageOutAndMarksItModified) {
    Pick("PIC16C54");
    prompter_.threeWay = Answer::No;
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::LaidOut);
    EXPECT_EQ(session_.Document()->GetDeviceName(), "PIC16C54");
    EXPECT_TRUE(session_.IsModified());
    EXPECT_EQ(saves_, 0);
}

// Yes calls the save callback before laying out. When it returns false the result is Kept, and
// both the bar and the image stay on the starting device. The retry with a working save brings
// saves_ to 2 and lays out.
TEST_F(DeviceChangeTest, YesSavesFirstAndAFailedSaveKeepsTheImage) {
    Pick("PIC16C54");
    prompter_.threeWay = Answer::Yes;
    saveWorks_ = false;
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::Kept);
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(session_.Document()->GetDeviceName(), "PIC16F84");

    Pick("PIC16C54");
    saveWorks_ = true;
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::LaidOut);
    EXPECT_EQ(saves_, 2);
    EXPECT_EQ(session_.Document()->GetDeviceName(), "PIC16C54");
}

// No question is asked. Code grows to 16384 bytes, and the value at word 1000 is carried over.
TEST_F(DeviceChangeTest, APickThatLosesNothingLaysOutWithoutAQuestion) {
    Pick("PIC16F877");
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::LaidOut);
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_EQ(session_.Document()->Code().Size(), 16384U);
    EXPECT_EQ(session_.Document()->Code().bytes[kWord1000], 0x12);
}

// Browsing the manufacturers away and back: the image is never touched, and the bar comes back
// to the image's device.
TEST_F(DeviceChangeTest, BrowsingTheManufacturersKeepsTheImageAndComesBackToItsDevice) {
    // The Code bytes are copied here so the end of the test can show that two refills changed
    // nothing.
    const std::vector<std::uint8_t> code = session_.Document()->Code().bytes;
    PickManufacturer("Atmel");
    // The refill moves the bar to a device of the other maker, yet the result is Unchanged and the
    // image keeps its own device.
    EXPECT_EQ(Apply(Cause::Refill), DeviceChangeResult::Unchanged);
    EXPECT_NE(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(session_.Document()->GetDeviceName(), "PIC16F84");
    PickManufacturer("Microchip");
    EXPECT_EQ(Apply(Cause::Refill), DeviceChangeResult::Unchanged);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(options_.chipName, "PIC16F84");
    EXPECT_EQ(session_.Document()->Code().bytes, code);
    EXPECT_FALSE(session_.IsModified());
    EXPECT_TRUE(prompter_.questions.empty());
}

// A refill left the bar on another device: Write and Verify bring the image in line first, or stop.
TEST_F(DeviceChangeTest, AnOperationAfterARefillAsksBeforeItCutsAndStopsOnCancel) {
    // The refill leaves the bar on another maker's device. Operation then weighs the image against
    // that device, and Cancel restores the device, the manufacturer list and options_.chipName
    // together.
    PickManufacturer("Atmel");
    Apply(Cause::Refill);
    prompter_.threeWay = Answer::Cancel;
    EXPECT_EQ(Apply(Cause::Operation), DeviceChangeResult::Kept);
    EXPECT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(bar_.ManufacturerList().CurrentText(), "Microchip");
    EXPECT_EQ(options_.chipName, "PIC16F84");
}

// The image names no device. After the refused pick, the bar returns to the device it showed
// before the pick, and the 4096-byte data memory stays whole.
TEST_F(DeviceChangeTest, ABinaryImageCancelledGoesBackToTheDeviceBeforeThePick) {
    session_.Document()->SetBinaryImage(std::vector<std::uint8_t>(4096, 0x00));
    session_.Document()->SetDevice(nullptr);
    PickManufacturer("[All]");
    Pick("24LC16B");
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::Kept);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(session_.Document()->Data().Size(), 4096U);
}

// Without a document neither cause asks or changes anything. The bar's pick still reaches
// options_.chipName.
TEST_F(DeviceChangeTest, WithoutAnImageNothingIsAsked) {
    session_.Close();
    Pick("24LC16B");
    EXPECT_EQ(Apply(Cause::Pick), DeviceChangeResult::Unchanged);
    EXPECT_EQ(Apply(Cause::StartUp), DeviceChangeResult::Unchanged);
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_EQ(options_.chipName, "24LC16B");
}

}  // namespace
}  // namespace korvane
