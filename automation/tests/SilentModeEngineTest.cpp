/*
 * Tests CSilentModeEngine, which loads a HEX file into a CHexDoc for a named device, sets
 * COptions::commPort to "COM" followed by the port number, then calls SetSilent and one silent
 * erase, verify or write. FakeFrame stands in for the window's SilentOperations; it records each
 * call with its device and memory flags and the port it saw. Operations 1, 2 and 3 select erase,
 * verify and write. Results come as Silent codes with a FailureReason text. Failures found before
 * the operation leave the frame uncalled and the port unchanged. An unknown operation number fails
 * only after the port and silent flag are set. Execute reruns an operation on the values stored by
 * the last Run.
 */
#include "automation/SilentModeEngine.h"

#include "tests/support/TempFolder.h"

#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::TempFolder;

using korvane::testing::DataRecord;
using korvane::testing::kEndRecord;

// The main window's silent operations, recording what was asked and in what state.
class FakeFrame final : public SilentOperations {
public:
    // Keeps a reference rather than a copy, so Record reads commPort as it is at the moment of the
    // call. The options must outlive the fake.
    explicit FakeFrame(const COptions& options) : options_(options) {}

    void SetSilent() override { calls.push_back("silent"); }
    bool SilentErase(std::string_view device, bool code, bool data, bool special) override {
        return Record("erase", device, code, data, special);
    }
    bool SilentVerify(std::string_view device, bool code, bool data, bool special) override {
        return Record("verify", device, code, data, special);
    }
    bool SilentWrite(std::string_view device, bool code, bool data, bool special) override {
        return Record("write", device, code, data, special);
    }

    std::vector<std::string> calls;
    std::string portWhenCalled;  // "CommPort" as the operation saw it
    bool succeeds = true;

private:
    // Builds the name and device, followed by C, D and S for the code, data and special flags;
    // erase on PIC16F84 with all three gives "erase PIC16F84 C D S". It returns succeeds, so a
    // test can force the operation to fail.
    bool Record(const char* name, std::string_view device, bool code, bool data, bool special) {
        calls.push_back(std::string(name) + " " + std::string(device) + (code ? " C" : "") + (data ? " D" : "") +
                        (special ? " S" : ""));
        portWhenCalled = options_.commPort;
        return succeeds;
    }
    const COptions& options_;
};

class SilentModeEngineTest : public ::testing::Test {
protected:
    // A PIC16F84 file: code words 0x3055 0x2800 at 0, data byte 0x5A at 0, config word 0x3FF1.
    std::string GoodFile() {
        // Record bytes are given low byte first, so {0x55, 0x30} is the word 0x3055. Each call
        // rewrites fw.hex and returns its path.
        return folder_.Write("fw.hex", DataRecord(0x0000, {0x55, 0x30, 0x00, 0x28}) + DataRecord(0x4200, {0x5A, 0x00}) +
                                           DataRecord(0x400E, {0xF1, 0x3F}) + kEndRecord)
            .string();
    }

    TempFolder folder_;
    COptions options_;
    // Bound to options_ in the same fixture, so the reference lives as long as the test.
    FakeFrame frame_{options_};
    CHexDoc document_;
    CSilentModeEngine engine_;
};

TEST_F(SilentModeEngineTest, EachOperationLoadsTheFileThenRunsSilentlyOnAllMemoriesWithThePortSet) {
    struct Case {
        int operation;
        const char* call;
    };
    // A fresh frame, document and engine for each case keep calls and loaded cells from leaking
    // between cases.
    for (const Case c : {Case{1, "erase PIC16F84 C D S"}, Case{2, "verify PIC16F84 C D S"},
                         Case{3, "write PIC16F84 C D S"}}) {
        SCOPED_TRACE(c.call);
        FakeFrame frame(options_);
        CHexDoc document;
        CSilentModeEngine engine;
        options_.commPort = "COM1";
        EXPECT_EQ(engine.Run(&document, c.operation, 3, "PIC16F84", GoodFile(), options_, &frame), SilentOk);
        EXPECT_EQ(frame.calls, (std::vector<std::string>{"silent", c.call}));
        // Port 3 becomes "COM3" before the operation runs, and the value stays set afterwards.
        EXPECT_EQ(frame.portWhenCalled, "COM3");
        EXPECT_EQ(options_.commPort, "COM3");
        EXPECT_TRUE(engine.FailureReason().empty());
        // The image holds the file, high byte first.
        ASSERT_EQ(document.Code().Size(), 2048U);
        EXPECT_EQ(document.Code().bytes[0], 0x30);
        EXPECT_EQ(document.Code().bytes[1], 0x55);
        EXPECT_EQ(document.Code().marks[3], CellMark::MarkDefined);
        EXPECT_EQ(document.Code().marks[4], CellMark::MarkEmpty);
        EXPECT_EQ(document.Data().bytes[0], 0x5A);
        EXPECT_EQ(document.Special().bytes[14], 0x3F);
        EXPECT_EQ(document.Special().bytes[15], 0xF1);
    }
}

// With the frame returning false, the reason names the operation, and port 2 stays as COM2.
TEST_F(SilentModeEngineTest, AFailedOperationEndsWith16) {
    frame_.succeeds = false;
    EXPECT_EQ(engine_.Run(&document_, 3, 2, "PIC16F84", GoodFile(), options_, &frame_), SilentOperationFailed);
    EXPECT_EQ(engine_.FailureReason(), "the write failed");
    EXPECT_EQ(options_.commPort, "COM2");  // set before the operation, kept after its failure
}

// For PIC16C54 the failed erase is reported as the chip not being electrically erasable rather
// than as a generic failure.
TEST_F(SilentModeEngineTest, AFailedEraseOfADeviceWithoutEraseSaysSo) {
    frame_.succeeds = false;
    const std::string file = folder_.Write("c54.hex", DataRecord(0, {0xFF, 0x0C}) + kEndRecord).string();
    EXPECT_EQ(engine_.Run(&document_, 1, 1, "PIC16C54", file, options_, &frame_), SilentOperationFailed);
    EXPECT_EQ(engine_.FailureReason(), "PIC16C54 is not electrically erasable");
}

// Operation numbers outside 1 to 3 still get SetSilent and the port; port 0 is accepted and gives
// COM0.
TEST_F(SilentModeEngineTest, AnUnknownOperationEndsWith14AfterThePortAndSilentFlagAreSet) {
    for (int operation : {0, 4, -1}) {
        SCOPED_TRACE(operation);
        FakeFrame frame(options_);
        options_.commPort = "COM1";
        EXPECT_EQ(engine_.Run(&document_, operation, 0, "PIC16F84", GoodFile(), options_, &frame), SilentBadOperation);
        EXPECT_EQ(frame.calls, std::vector<std::string>{"silent"});
        EXPECT_EQ(options_.commPort, "COM0");
        EXPECT_FALSE(engine_.FailureReason().empty());
    }
}

// Each case spoils one input of an otherwise good run. A missing file carries the system error
// text, and a record at 0x0800 lies outside the PIC16F84. Device names match case-sensitively, an
// empty name is unknown, and port -1 means no port.
TEST_F(SilentModeEngineTest, FailuresBeforeTheOperationLeaveFrameAndPortAlone) {
    const std::string good = GoodFile();
    const std::string badHex = folder_.Write("bad.hex", ":10000000zz\n").string();
    const std::string outside = folder_.Write("far.hex", DataRecord(0x0800, {0x00, 0x00}) + kEndRecord).string();
    struct Case {
        const char* what;
        bool withDocument;
        int port;
        std::string chip;
        std::string file;
        bool withFrame;
        int result;
        std::string reason;
    };
    const Case cases[] = {
        {"no document", false, 3, "PIC16F84", good, true, SilentNoDocument, "no document to load the file into"},
        {"missing file", true, 3, "PIC16F84", (folder_ / "none.hex").string(), true, SilentCannotOpenFile,
         "cannot open " + (folder_ / "none.hex").string() + ": No such file or directory"},
        {"a folder", true, 3, "PIC16F84", folder_.Path().string(), true, SilentCannotOpenFile,
         folder_.Path().string() + " is a folder, not a regular file"},
        {"not a HEX line", true, 3, "PIC16F84", badHex, true, SilentBadHexFile,
         badHex + ": Invalid HEX file : line 1 :10000000zz"},
        {"a record outside the device", true, 3, "PIC16F84", outside, true, SilentBadHexFile,
         outside + ": Invalid address in file. Probably it was created for another chip."},
        {"unknown device", true, 3, "PIC99X99", good, true, SilentBadHexFile, "unknown device \"PIC99X99\""},
        {"device name in another case", true, 3, "pic16f84", good, true, SilentBadHexFile,
         "unknown device \"pic16f84\""},
        {"no device name", true, 3, "", good, true, SilentBadHexFile, "unknown device \"\""},
        {"no port", true, -1, "PIC16F84", good, true, SilentMissingArgument, "no port given"},
        {"no main window", true, 3, "PIC16F84", good, false, SilentNoMainFrame, "no main window to run the operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFrame frame(options_);
        CHexDoc document;
        CSilentModeEngine engine;
        options_.commPort = "COM1";
        EXPECT_EQ(engine.Run(c.withDocument ? &document : nullptr, 3, c.port, c.chip, c.file, options_,
                             c.withFrame ? &frame : nullptr),
                  c.result);
        EXPECT_EQ(engine.FailureReason(), c.reason);
        // Nothing reached the frame, and commPort is still the COM1 set before the run.
        EXPECT_TRUE(frame.calls.empty());
        EXPECT_EQ(options_.commPort, "COM1");
    }
}

// Such a run would send nothing and report success for a chip it never touched.
TEST_F(SilentModeEngineTest, AFileThatDefinesNoCellEndsWith12BeforeAWriteOrVerify) {
    // An empty file, an end record alone and plain prose all define no cells. A verify or write on
    // them stops before touching the frame.
    const std::string empty = folder_.Write("empty.hex", "").string();
    const std::string endOnly = folder_.Write("end.hex", kEndRecord).string();
    const std::string prose = folder_.Write("notes.hex", "no records here\r\njust text\n").string();
    for (const std::string& file : {empty, endOnly, prose}) {
        for (int operation : {2, 3}) {
            SCOPED_TRACE(file + " " + std::to_string(operation));
            FakeFrame frame(options_);
            CHexDoc document;
            CSilentModeEngine engine;
            EXPECT_EQ(engine.Run(&document, operation, 3, "PIC16F84", file, options_, &frame), SilentBadHexFile);
            EXPECT_EQ(engine.FailureReason(), file + ": the file defines no cells");
            EXPECT_TRUE(frame.calls.empty());
        }
    }
    // An erase needs nothing from the file.
    EXPECT_EQ(engine_.Run(&document_, 1, 3, "PIC16F84", endOnly, options_, &frame_), SilentOk);
}

// Before any Run there is no document, so commPort keeps the value a fresh COptions holds, which
// this test expects to be COM1.
TEST_F(SilentModeEngineTest, ExecuteWithoutALoadedDocumentEndsWith11) {
    EXPECT_EQ(engine_.Execute(3), SilentNoDocument);
    EXPECT_EQ(options_.commPort, "COM1");
}

// Execute takes only the operation number and reuses the document, device, port and frame from the
// last Run. It sets COM5 again after the port was changed to COM1, and calls SetSilent again.
TEST_F(SilentModeEngineTest, ExecuteRunsAgainOnTheStoredValues) {
    ASSERT_EQ(engine_.Run(&document_, 3, 5, "PIC16F84", GoodFile(), options_, &frame_), SilentOk);
    frame_.calls.clear();
    options_.commPort = "COM1";
    EXPECT_EQ(engine_.Execute(2), SilentOk);
    EXPECT_EQ(frame_.calls, (std::vector<std::string>{"silent", "verify PIC16F84 C D S"}));
    EXPECT_EQ(options_.commPort, "COM5");
}

}  // namespace
}  // namespace korvane
