/*
 * Tests for TelnetCodec, fed byte streams by hand. A table of stream cases is decoded from a fresh
 * codec after Opening, and each case checks both the data handed to the caller and the replies the
 * codec queued. Further tests cover what Opening sends and how the com-port agreement follows the
 * server. Others cover the answers and notifications the codec keeps, a subnegotiation too long to
 * hold, and IAC doubling both when encoding data and inside com-port commands.
 */
#include "link/TelnetCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;

struct StreamCase {
    std::string name;
    Bytes received;
    Bytes data;     // what the caller gets
    Bytes replies;  // what the codec answers, after the opening requests were sent
};

// Lets googletest print a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class TelnetStreamTest : public ::testing::TestWithParam<StreamCase> {};

// Every case is fed whole, byte by byte, and cut at every point into two reads: a command,
// an escape or a subnegotiation split across reads decodes as the same stream.
TEST_P(TelnetStreamTest, DecodesTheSameWhereverTheStreamIsCut) {
    // Each cut gets a fresh codec, so no state from an earlier split leaks in; cut 0 and cut equal
    // to the size each make one of the two reads empty, so an empty Receive must leave the codec
    // unchanged.
    const StreamCase& c = GetParam();
    for (std::size_t cut = 0; cut <= c.received.size(); ++cut) {
        TelnetCodec codec;
        codec.Opening();
        Bytes data;
        codec.Receive(std::span(c.received).first(cut), data);
        codec.Receive(std::span(c.received).subspan(cut), data);
        EXPECT_EQ(data, c.data) << "cut at " << cut;
        EXPECT_EQ(codec.TakeReplies(), c.replies) << "cut at " << cut;
    }
    TelnetCodec codec;
    codec.Opening();
    Bytes data;
    // Feeding one byte per call is the hardest split; this pass compares only the decoded data.
    for (const std::uint8_t byte : c.received) codec.Receive(std::span(&byte, 1), data);
    EXPECT_EQ(data, c.data);
}

// A complete com-port notification as the server sends it: IAC SB, the option, the server-side
// code, one value byte, IAC SE. KeepsTheServersAnswersAndNotifications reads 0x60 back through
// LineState and 0x30 through ModemState.
const Bytes kLineState = {kIac, kSb, kComPort, kServerOffset + kNotifyLineState, 0x60, kIac, kSe};
const Bytes kModemState = {kIac, kSb, kComPort, kServerOffset + kNotifyModemState, 0x30, kIac, kSe};

// Concatenates frames in the given order, so a stream can be written as its parts.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The lambda turns each case name into the test name, so the names must stay unique and be valid
// identifiers. In the cases, a doubled IAC yields one 0xFF data byte, and bytes inside a
// subnegotiation never reach the data. An option turned off is acknowledged once, and a request
// already answered is not answered again. A command arriving inside an unterminated subnegotiation
// ends it and is still handled.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetStreamTest,
    ::testing::Values(
        StreamCase{"PlainData", {0x00, 0x41, 0xFE, 0x0D, 0x00}, {0x00, 0x41, 0xFE, 0x0D, 0x00}, {}},
        StreamCase{"DoubledIacIsOneDataByte", {0x01, kIac, kIac, 0x02, kIac, kIac}, {0x01, 0xFF, 0x02, 0xFF}, {}},
        StreamCase{"NotificationsBetweenData",
                   Join({{0x10}, kLineState, {0x11, kIac, kIac}, kModemState, {0x12}}),
                   {0x10, 0x11, 0xFF, 0x12},
                   {}},
        StreamCase{"EscapedIacInsideASubnegotiation",
                   {kIac, kSb, kComPort, 101, 0x00, 0x00, kIac, kIac, 0x00, kIac, kSe, 0x55},
                   {0x55},
                   {}},
        StreamCase{"OtherCommandsCarryNothing", {0x01, kIac, 241, 0x02, kIac, 249, kIac, kSe, 0x03}, {0x01, 0x02, 0x03}, {}},
        // ser2net's greeting: suppress-go-ahead and echo are taken, linemode is left off.
        StreamCase{"ServerGreeting",
                   {kIac, kWill, kSuppressGoAhead, kIac, kWill, kEcho, kIac, kDont, 34, kIac, kDo, kComPort},
                   {},
                   {kIac, kDo, kEcho}},
        StreamCase{"UnknownOptionsAreRefused",
                   {kIac, kWill, 24, kIac, kDo, 31, 0x7F},
                   {0x7F},
                   {kIac, kDont, 24, kIac, kWont, 31}},
        StreamCase{"AnAnsweredRequestIsNotAnsweredAgain",
                   {kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kBinary},
                   {},
                   {}},
        StreamCase{"AnOptionTurnedOffIsAcknowledgedOnce",
                   {kIac, kWill, kBinary, kIac, kWont, kBinary, kIac, kWont, kBinary, kIac, kDont, kSuppressGoAhead,
                    kIac, kDo, kSuppressGoAhead, kIac, kDont, kSuppressGoAhead},
                   {},
                   {kIac, kDont, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead}},
        StreamCase{"UnterminatedSubnegotiationGivesWayToACommand",
                   {kIac, kSb, kComPort, 101, 0x01, kIac, kWill, 24, 0x42},
                   {0x42},
                   {kIac, kDont, 24}}),
    [](const ::testing::TestParamInfo<StreamCase>& c) { return c.param.name; });

// Opening returns the requests to send; no answer has been received yet, so the agreement stays
// Pending.
TEST(TelnetCodec, OpeningAsksForTheComPortOptionAndBinaryBothWays) {
    TelnetCodec codec;
    EXPECT_EQ(codec.Opening(), (Bytes{kIac, kWill, kComPort, kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill,
                                      kSuppressGoAhead, kIac, kDo, kSuppressGoAhead}));
    EXPECT_EQ(codec.ComPortAgreement(), TelnetCodec::Agreement::Pending);
}

TEST(TelnetCodec, ComPortAgreementFollowsTheServer) {
    struct Case {
        Bytes received;
        TelnetCodec::Agreement agreement;
    };
    // The last answer decides: DO then DONT gives Refused. WILL concerns the server's own side and
    // leaves our request Pending.
    const Case cases[] = {
        {{kIac, kDo, kComPort}, TelnetCodec::Agreement::Agreed},
        {{kIac, kDont, kComPort}, TelnetCodec::Agreement::Refused},
        {{kIac, kDo, kComPort, kIac, kDont, kComPort}, TelnetCodec::Agreement::Refused},
        {{kIac, kWill, kComPort}, TelnetCodec::Agreement::Pending},  // the server's side is not ours
    };
    for (const Case& c : cases) {
        TelnetCodec codec;
        // Opening first, so the request is outstanding when the server's answer arrives.
        codec.Opening();
        Bytes data;
        codec.Receive(c.received, data);
        EXPECT_EQ(codec.ComPortAgreement(), c.agreement);
    }
}

TEST(TelnetCodec, KeepsTheServersAnswersAndNotifications) {
    TelnetCodec codec;
    Bytes data;
    // Server answers carry kServerOffset on their command code and are kept under the plain code.
    // A command without the offset and a subnegotiation of another option must be neither kept nor
    // passed on as data.
    const Bytes stream = Join({{kIac, kSb, kComPort, kServerOffset + kSetBaudRate, 0x00, 0x00, 0x4B, 0x00, kIac, kSe},
                               kLineState,
                               {kIac, kSb, kComPort, kServerOffset + kSetDataSize, 8, kIac, kSe},
                               // A client command from the server, and another option's subnegotiation.
                               {kIac, kSb, kComPort, kSetParity, 3, kIac, kSe, kIac, kSb, 24, 1, kIac, kSe},
                               kModemState});
    codec.Receive(stream, data);
    EXPECT_TRUE(data.empty());
    // The value bytes are kept exactly as they arrived: 19200 is 0x4B00, sent as 00 00 4B 00.
    EXPECT_EQ(codec.Answer(kSetBaudRate), (Bytes{0x00, 0x00, 0x4B, 0x00}));
    EXPECT_EQ(codec.Answer(kSetDataSize), Bytes{8});
    EXPECT_FALSE(codec.Answer(kSetParity).has_value());
    EXPECT_EQ(codec.LineState(), 0x60);
    EXPECT_EQ(codec.ModemState(), 0x30);
    // Clears a single kept answer; Answer then reports nothing for that code.
    codec.ForgetAnswer(kSetBaudRate);
    EXPECT_FALSE(codec.Answer(kSetBaudRate).has_value());
}

TEST(TelnetCodec, AnOverlongSubnegotiationIsDroppedAndTheStreamGoesOn) {
    TelnetCodec codec;
    Bytes stream = {kIac, kSb, kComPort, kServerOffset + kSetBaudRate};
    // The body is kMaxSubnegotiation + 10 IAC bytes, each doubled on the wire, so the decoded body
    // goes 10 bytes past the limit.
    stream.insert(stream.end(), TelnetCodec::kMaxSubnegotiation + 10, kIac);  // each doubled below
    // Copies the four header bytes unchanged; the loop from index 4 writes IAC IAC for every body
    // byte.
    Bytes doubled = {stream.begin(), stream.begin() + 4};
    for (std::size_t i = 4; i < stream.size(); ++i) doubled.insert(doubled.end(), {kIac, kIac});
    // After IAC SE the codec must resume normal decoding, so 0x21 reaches the data even though the
    // frame was dropped.
    doubled.insert(doubled.end(), {kIac, kSe, 0x21});
    Bytes data;
    codec.Receive(doubled, data);
    EXPECT_EQ(data, Bytes{0x21});
    EXPECT_FALSE(codec.Answer(kSetBaudRate).has_value());
}

TEST(TelnetCodec, EncodingDoublesEveryIac) {
    struct Case {
        Bytes plain, encoded;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x01, 0x02}, {0x01, 0x02}},
        {{0xFF}, {0xFF, 0xFF}},
        {{0xFF, 0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // The leading 0x99 shows that EncodeData appends to what is already in out rather than
        // replacing it.
        Bytes out = {0x99};
        TelnetCodec::EncodeData(c.plain, out);
        Bytes expected = {0x99};
        expected.insert(expected.end(), c.encoded.begin(), c.encoded.end());
        EXPECT_EQ(out, expected);
        // And back: what is sent decodes to what was meant.
        TelnetCodec codec;
        Bytes decoded;
        // subspan(1) skips the 0x99 marker, so only the encoded bytes are decoded back.
        codec.Receive(std::span(out).subspan(1), decoded);
        EXPECT_EQ(decoded, c.plain);
    }
}

TEST(TelnetCodec, ComPortCommandsEscapeTheirValues) {
    // Values go out as four bytes, high byte first. For 0x0000FFFF, each of the two 0xFF bytes is
    // doubled, giving 00 00 FF FF FF FF before IAC SE.
    EXPECT_EQ(TelnetCodec::SetBaudRate(19200),
              (Bytes{kIac, kSb, kComPort, kSetBaudRate, 0x00, 0x00, 0x4B, 0x00, kIac, kSe}));
    EXPECT_EQ(TelnetCodec::SetBaudRate(0x0000FFFF),
              (Bytes{kIac, kSb, kComPort, kSetBaudRate, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, kIac, kSe}));
    const std::uint8_t dtrOn[] = {kControlDtrOn};
    EXPECT_EQ(TelnetCodec::ComPortCommand(kSetControl, dtrOn), (Bytes{kIac, kSb, kComPort, kSetControl, 8, kIac, kSe}));
}

}  // namespace
}  // namespace korvane
