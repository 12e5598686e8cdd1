/*
 * Tests for turning network port names into address records, and for how the network port behaves
 * against a scripted server on the loopback interface. The address tests cover the accepted
 * schemes and host forms, the error text for malformed names, and endpoint equality across
 * protocols. The port tests build a CNetworkPort through PortFor, open it against a
 * ScriptedServer, drive DTR, RTS, purge, write and read, and check the result codes, the
 * LastOsError text, the notices TakeNotice hands out once, and the BufferedPeak bound when a
 * server sends without end. With rfc2217 the server script must read the Telnet opening and agree
 * before Open succeeds, while raw TCP names carry bytes untouched. The last test checks that
 * OpenRunPort picks the port class from the name.
 */
#include "link/NetworkAddress.h"
#include "link/NetworkPort.h"
#include "link/PortFactory.h"
#include "link/TelnetCodec.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScriptedTelnetServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane {
namespace {

using namespace telnet;
using testing::AgreeAndSetLine;
using testing::Answer;
using testing::Bytes;
using testing::Command;
using testing::Join;
using testing::kAgreement;
using testing::kLineRequests;
using testing::kOpening;
using testing::ScriptedServer;

TEST(NetworkAddress, ReadsTheThreeSchemesAndTheHostForms) {
    struct Case {
        const char* name;
        NetworkAddress::Protocol protocol;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"rfc2217://bench-7:7000", NetworkAddress::Protocol::Rfc2217, "bench-7", 7000},
        {"TCP://192.168.1.20:4001", NetworkAddress::Protocol::RawTcp, "192.168.1.20", 4001},
        {"socket://[::1]:1", NetworkAddress::Protocol::RawTcp, "::1", 1},
        {"rfc2217://[fe80::1%eth0]:65535", NetworkAddress::Protocol::Rfc2217, "fe80::1%eth0", 65535},
    };
    for (const Case& c : cases) {
        std::string error;
        // On failure the result tests false and error holds the reason, which the assertion
        // prints.
        const auto address = ParseNetworkAddress(c.name, error);
        ASSERT_TRUE(address) << c.name << ": " << error;
        EXPECT_TRUE(IsNetworkPortName(c.name));
        EXPECT_EQ(address->protocol, c.protocol) << c.name;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
}

// Each case checks only that the error contains the fragment. An unbracketed IPv6 host is rejected
// as a host name, and port 0, 65536, trailing letters and a sign all give the range message. Text
// after the port is quoted back, trailing white space including a tab has its own message, and a
// name with no scheme is told the expected form.
TEST(NetworkAddress, SaysWhatIsWrongWithAMalformedName) {
    const std::pair<const char*, const char*> cases[] = {
        {"rfc2217://bench-7", "no port number"},
        {"rfc2217://bench-7:", "no port number"},
        {"tcp://:4001", "no valid host name"},
        {"tcp://bench 7:4001", "no valid host name"},
        {"rfc2217://::1:7000", "no valid host name"},
        {"rfc2217://[::1:7000", "in brackets"},
        {"tcp://bench-7:0", "1 to 65535"},
        {"tcp://bench-7:65536", "1 to 65535"},
        {"tcp://bench-7:4001x", "1 to 65535"},
        {"tcp://bench-7:-4001", "1 to 65535"},
        {"tcp://127.0.0.1:17001/path", "\"/path\" follows the port number"},
        {"rfc2217://h:1/x", "\"/x\" follows the port number; a network port name ends with the port: write rfc2217://HOST:PORT"},
        {"tcp://127.0.0.1:17001?baud=9600", "\"?baud=9600\" follows the port number"},
        {"tcp://127.0.0.1:17001 ", "a space follows the port number; remove it"},
        {"socket://[::1]:7000\t", "a space follows the port number"},
        {"COM3", "rfc2217://HOST:PORT"},
    };
    // Every name is rejected and its error checked, so one failing case does not hide the ones
    // after it.
    for (const auto& [name, says] : cases) {
        std::string error;
        EXPECT_FALSE(ParseNetworkAddress(name, error)) << name;
        EXPECT_NE(error.find(says), std::string::npos) << name << ": " << error;
    }
    // Device names are not network names, so the port factory sends them to the serial port.
    EXPECT_FALSE(IsNetworkPortName("COM3"));
    EXPECT_FALSE(IsNetworkPortName("/dev/ttyUSB0"));
}

// Endpoint ignores the protocol and the case of the host ("Bench-7" equals "bench-7") but not the
// port number, and an IPv6 host is bracketed again in the endpoint string.
TEST(NetworkAddress, OneServerPortHasOneEndpointWhateverTheProtocol) {
    std::string error;
    EXPECT_EQ(ParseNetworkAddress("rfc2217://Bench-7:7000", error)->Endpoint(),
              ParseNetworkAddress("tcp://bench-7:7000", error)->Endpoint());
    EXPECT_NE(ParseNetworkAddress("tcp://bench-7:7000", error)->Endpoint(),
              ParseNetworkAddress("tcp://bench-7:7001", error)->Endpoint());
    EXPECT_EQ(ParseNetworkAddress("tcp://[::1]:7000", error)->Endpoint(), "[::1]:7000");
}

// The full name is handed to the port as well as the parsed address, because error messages repeat
// it.
std::unique_ptr<CNetworkPort> PortFor(const std::string& name) {
    std::string error;
    auto address = ParseNetworkAddress(name, error);
    EXPECT_TRUE(address) << error;
    // Default settings are used, so set-up asks for their baud rate, which the refusal case below
    // expects to be 19200.
    return std::make_unique<CNetworkPort>(name, *address, PortSettings{});
}

// The server expects the control commands in the order the calls below make them. It then cuts the
// reply after a lone IAC, so the port must keep half an escape across receives, and it puts a
// line-state notification inside the data, which must not appear among the data bytes read.
TEST(NetworkPort, Rfc2217SetsTheLineAndCarriesEveryByteValue) {
    ScriptedServer server([](ScriptedServer& s) {
        // Reads the Telnet opening and the line settings, and answers them so that Open returns
        // PORT_OK.
        AgreeAndSetLine(s);
        // The three control commands, as built by Command, in the order SetDTR, ClearRTS and
        // PurgeInput are called.
        EXPECT_EQ(s.Take(21), Join({Command(kSetControl, {kControlDtrOn}), Command(kSetControl, {kControlRtsOff}),
                                    Command(kPurgeData, {kPurgeReceived})}));
        // The frame's 0xFF data byte arrives doubled as kIac kIac, Telnet's escape for a data byte
        // equal to IAC.
        EXPECT_EQ(s.Take(5), (Bytes{0x01, kIac, kIac, 0x02, 0x0D}));
        // The reply in two pieces, cut inside an escape, with a notification between.
        s.Send({kIac});
        s.Send(Join({{kIac, 0x10}, Answer(kNotifyLineState, {0x60}), {0x20}}));
    });
    auto port = PortFor(server.Name("rfc2217://"));
    ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(port->SetDTR(), PORT_OK);
    EXPECT_EQ(port->ClearRTS(), PORT_OK);
    EXPECT_EQ(port->PurgeInput(), PORT_OK);
    const std::uint8_t frame[] = {0x01, 0xFF, 0x02, 0x0D};
    EXPECT_EQ(port->Write(frame, 4), PORT_OK);
    std::uint8_t reply[3] = {};
    EXPECT_EQ(port->Read(reply, 3), PORT_OK);
    EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{0xFF, 0x10, 0x20}));
    // The line-state notification leaves no notice behind for the caller.
    EXPECT_TRUE(port->TakeNotice().empty());
    EXPECT_FALSE(port->ConnectionLost());
}

// A server that agrees to another baud rate, one that answers the opening with DONT for the COM
// port option, and one that hangs up at once all fail Open with PORT_SET_STATE_FAILED. The error
// says which of these happened and names the port.
TEST(NetworkPort, ARefusalDuringSetUpSaysWhatWasRefused) {
    const struct {
        const char* name;
        ScriptedServer::Script script;
        const char* says;
    } cases[] = {
        {"other baud rate", [](ScriptedServer& s) { AgreeAndSetLine(s, 9600); }, "did not take 19200 baud"},
        {"no COM port option",
         [](ScriptedServer& s) {
             // The whole opening is read before the refusal, so the refusal answers it.
             s.Take(kOpening.size());
             s.Send({kIac, kDont, kComPort});
         },
         "refused serial port control"},
        {"closed at once", [](ScriptedServer& s) { s.Hangup(); }, "the server closed the connection"},
    };
    // A fresh server and port for each case, so no case sees another case's connection.
    for (const auto& c : cases) {
        ScriptedServer server(c.script);
        auto port = PortFor(server.Name("rfc2217://"));
        EXPECT_EQ(port->Open(), PORT_SET_STATE_FAILED) << c.name;
        EXPECT_FALSE(port->IsOpen());
        EXPECT_NE(port->LastOsError().find(c.says), std::string::npos) << c.name << ": " << port->LastOsError();
        EXPECT_NE(port->LastOsError().find(server.Name("rfc2217://")), std::string::npos) << port->LastOsError();
    }
}

// The server keeps the connection open but never replies, so Open waits out the connect time-out
// and then fails.
TEST(NetworkPort, AServerThatNeverNegotiatesIsGivenUpAfterTheConnectTimeOut) {
    ScriptedServer server([](ScriptedServer& s) { s.StaySilent(); });
    auto port = PortFor(server.Name("rfc2217://"));
    EXPECT_EQ(port->Open(), PORT_SET_STATE_FAILED);
    EXPECT_NE(port->LastOsError().find("did not answer"), std::string::npos) << port->LastOsError();
    EXPECT_NE(port->LastOsError().find("tcp://127.0.0.1:"), std::string::npos) << port->LastOsError();
    port.reset();  // closes, so the server's wait ends
}

// A refused connection and a host name that cannot be resolved both give PORT_CREATE_FAILED. The
// .invalid top-level domain never resolves.
TEST(NetworkPort, AnUnreachableServerCannotBeCreatedAndSaysWhy) {
    const std::pair<std::string, const char*> cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()), "connection refused"},
        {"rfc2217://no-such-host.invalid:7000", "host not found: no-such-host.invalid"},
    };
    for (const auto& [name, says] : cases) {
        auto port = PortFor(name);
        EXPECT_EQ(port->Open(), PORT_CREATE_FAILED) << name;
        EXPECT_FALSE(port->IsOpen());
        EXPECT_NE(port->LastOsError().find(says), std::string::npos) << port->LastOsError();
        std::uint8_t byte = 0;
        // A port that never opened answers writes with PORT_NOT_OPEN, not with a write failure.
        EXPECT_EQ(port->Write(&byte, 1), PORT_NOT_OPEN);
    }
}

TEST(NetworkPort, RawTcpPassesBytesAsTheyAreAndSaysOnceThatTheLinesAreOutOfReach) {
    ScriptedServer server([](ScriptedServer& s) {
        EXPECT_EQ(s.Take(3), (Bytes{0xFF, 0x00, 0xFF}));
        s.Send({0xFF, 0xFB, 0x2C});  // what would be a Telnet command is data here
    });
    auto port = PortFor(server.Name("socket://"));
    ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
    // Line control cannot be done over raw TCP, but the calls still return PORT_OK and leave a
    // notice instead.
    EXPECT_EQ(port->SetDTR(), PORT_OK);
    EXPECT_EQ(port->ClearRTS(), PORT_OK);
    const std::string notice = port->TakeNotice();
    EXPECT_NE(notice.find("DTR and RTS cannot be set"), std::string::npos) << notice;
    // After the notice has been taken, a further SetDTR adds no second one.
    EXPECT_EQ(port->SetDTR(), PORT_OK);
    EXPECT_TRUE(port->TakeNotice().empty());
    const std::uint8_t frame[] = {0xFF, 0x00, 0xFF};
    EXPECT_EQ(port->Write(frame, 3), PORT_OK);
    std::uint8_t reply[3] = {};
    EXPECT_EQ(port->Read(reply, 3), PORT_OK);
    EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{0xFF, 0xFB, 0x2C}));
}

// The server sends one byte and closes. A read of two bytes fills the first, then fails, and from
// then on the port counts the connection as lost.
TEST(NetworkPort, AConnectionClosedMidReadFailsAtOnceAndStaysFailed) {
    ScriptedServer server([](ScriptedServer& s) {
        s.Send({0x42});
        s.Hangup();
    });
    auto port = PortFor(server.Name("tcp://"));
    ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
    std::uint8_t reply[2] = {};
    // The byte that arrived before the close is still stored, even though the read as a whole
    // fails.
    EXPECT_EQ(port->Read(reply, 2), PORT_READ_FAILED);
    EXPECT_EQ(reply[0], 0x42);
    EXPECT_TRUE(port->ConnectionLost());
    EXPECT_NE(port->LastOsError().find("the server closed the connection"), std::string::npos);
    // After a loss, writes and reads report failure, not PORT_NOT_OPEN.
    EXPECT_EQ(port->Write(reply, 1), PORT_WRITE_FAILED);
    EXPECT_EQ(port->Read(reply, 1), PORT_READ_FAILED);
}

// One byte and then silence: a short read returns PORT_PARTLY_READ and an empty one
// PORT_NOTHING_READ, both plain time-outs that do not mark the connection lost.
TEST(NetworkPort, ASilentServerTimesOutLikeASilentBoard) {
    ScriptedServer server([](ScriptedServer& s) {
        s.Send({0x01});
        s.StaySilent();
    });
    auto port = PortFor(server.Name("tcp://"));
    ASSERT_EQ(port->Open(), PORT_OK);
    std::uint8_t reply[2] = {};
    // Asked for 2 bytes, the read gets only the 0x01 before the time-out.
    EXPECT_EQ(port->Read(reply, 2), PORT_PARTLY_READ);
    EXPECT_EQ(port->Read(reply, 1), PORT_NOTHING_READ);
    EXPECT_FALSE(port->ConnectionLost());
    port.reset();
}

// Servers that never stop sending: the port holds no more than kMaxBufferedInput of it and
// gives up within its usual time-outs, saying why.
TEST(NetworkPort, AServerThatAgreesAndThenSendsEndlesslyFailsTheSetUp) {
    // After agreeing, the server sends zero bytes without end instead of confirming the line
    // settings.
    ScriptedServer server([](ScriptedServer& s) {
        s.Take(kOpening.size());
        s.Send(kAgreement);
        s.Flood(0x00);
    });
    auto port = PortFor(server.Name("rfc2217://"));
    // Open gives up at the 3 s confirmation limit, says how many bytes of serial data came
    // instead, and keeps no more than kMaxBufferedInput at any time.
    EXPECT_EQ(port->Open(), PORT_SET_STATE_FAILED);
    EXPECT_FALSE(port->IsOpen());
    const std::string& why = port->LastOsError();
    EXPECT_NE(why.find("did not confirm the line settings within 3 s"), std::string::npos) << why;
    EXPECT_NE(why.find("bytes of serial data instead"), std::string::npos) << why;
    EXPECT_LE(port->BufferedPeak(), kMaxBufferedInput);
    port.reset();  // the server's send fails, so its script ends
}

// Raw TCP with 0xEC bytes sent without end from the moment of connection.
TEST(NetworkPort, AnEndlessStreamBeforeTheFirstRequestFailsThePurge) {
    ScriptedServer server([](ScriptedServer& s) { s.Flood(0xEC); });
    auto port = PortFor(server.Name("tcp://"));
    ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
    EXPECT_EQ(port->SetDTR(), PORT_OK);
    // More than a purge throws away is on its way: a purge that only met a pause would pass.
    ASSERT_TRUE(server.Flooded(2 * kMaxPurge));
    // The purge fails with its own code, while the connection stays usable.
    EXPECT_EQ(port->PurgeInput(), PORT_PURGE_FAILED);
    EXPECT_NE(port->LastOsError().find("the server keeps sending data that nothing asked for"), std::string::npos)
        << port->LastOsError();
    EXPECT_FALSE(port->ConnectionLost());
    EXPECT_LE(port->BufferedPeak(), kMaxBufferedInput);
    port.reset();
}

// The server agrees, takes the control commands and the request, sends a two-byte header, then
// sends zeros without end.
TEST(NetworkPort, AFloodDuringAReadIsReadOnlyAsFarAsAsked) {
    ScriptedServer server([](ScriptedServer& s) {
        AgreeAndSetLine(s);
        // 21 bytes as in the first rfc2217 test.
        s.Take(21);  // DTR, RTS, purge
        s.Take(3);   // the request
        s.Send({0x07, 0x03});
        s.Flood(0x00);
    });
    auto port = PortFor(server.Name("rfc2217://"));
    ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
    ASSERT_EQ(port->SetDTR(), PORT_OK);
    ASSERT_EQ(port->ClearRTS(), PORT_OK);
    ASSERT_EQ(port->PurgeInput(), PORT_OK);
    const std::uint8_t request[] = {0x01, 0x01, 0xFE};
    ASSERT_EQ(port->Write(request, 3), PORT_OK);
    std::uint8_t header[2] = {};
    ASSERT_EQ(port->Read(header, 2), PORT_OK);
    EXPECT_EQ(Bytes(header, header + 2), (Bytes{0x07, 0x03}));
    // Far more than the port may hold passes through it a block at a time.
    std::uint8_t block[35];
    std::size_t read = 0;
    // Reads in 35-byte blocks until at least 4 * kMaxBufferedInput bytes have passed. Read ends as
    // that total, which the Flooded wait below builds on.
    for (; read < 4 * kMaxBufferedInput; read += sizeof block)
        ASSERT_EQ(port->Read(block, sizeof block), PORT_OK) << port->LastOsError();
    // However much has passed through, the port never held more than kMaxBufferedInput at once.
    EXPECT_LE(port->BufferedPeak(), kMaxBufferedInput);
    const std::string notice = port->TakeNotice();
    EXPECT_NE(notice.find("the server sends more than the board was asked for"), std::string::npos) << notice;
    EXPECT_EQ(port->TakeNotice(), "");  // once
    // A purge now meets the stream and names it.
    ASSERT_TRUE(server.Flooded(read + kMaxBufferedInput + 2 * kMaxPurge));
    EXPECT_EQ(port->PurgeInput(), PORT_PURGE_FAILED);
    EXPECT_NE(port->LastOsError().find("keeps sending"), std::string::npos) << port->LastOsError();
    EXPECT_LE(port->BufferedPeak(), kMaxBufferedInput);
    port.reset();
}

// Telnet commands without end hold back every answer of the board: the port says so rather than
// waiting for a reply like a port whose board is silent.
TEST(NetworkPort, EndlessProtocolDataFailsThePortSayingSo) {
    // Three ways to send only Telnet data: modem-state notifications during a read, a COM port
    // sub-negotiation that is opened and never closed, and notifications during set-up. Each must
    // fail with the same message, quoted in full.
    const Bytes notification = Answer(kNotifyModemState, {0x30});
    const struct {
        const char* what;
        bool duringSetUp;
        ScriptedServer::Script script;
    } cases[] = {
        {"notifications during a read", false,
         [&](ScriptedServer& s) {
             AgreeAndSetLine(s);
             s.Take(21 + 3);  // DTR, RTS, purge; the request
             // Repeats the notification bytes without end.
             s.Flood(notification);
         }},
        {"a sub-negotiation that never ends", false,
         [](ScriptedServer& s) {
             AgreeAndSetLine(s);
             s.Take(21 + 3);
             // An open sub-negotiation with no end, so the zeros after it are protocol data, not
             // serial data.
             s.Send({kIac, kSb, kComPort});
             s.Flood(0x00);
         }},
        {"notifications during the set-up", true,
         [&](ScriptedServer& s) {
             s.Take(kOpening.size());
             s.Send(kAgreement);
             s.Flood(notification);
         }},
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.script);
        auto port = PortFor(server.Name("rfc2217://"));
        if (c.duringSetUp) {
            EXPECT_EQ(port->Open(), PORT_SET_STATE_FAILED);
            EXPECT_FALSE(port->IsOpen());
        } else {
            ASSERT_EQ(port->Open(), PORT_OK) << port->LastOsError();
            ASSERT_EQ(port->SetDTR(), PORT_OK);
            ASSERT_EQ(port->ClearRTS(), PORT_OK);
            ASSERT_EQ(port->PurgeInput(), PORT_OK);
            const std::uint8_t request[] = {0x01, 0x01, 0xFE};
            ASSERT_EQ(port->Write(request, 3), PORT_OK);
            std::uint8_t reply[2] = {};
            // Unlike a silent board, which gives PORT_NOTHING_READ, endless protocol data fails
            // the read and marks the connection lost.
            EXPECT_EQ(port->Read(reply, 2), PORT_READ_FAILED);
            EXPECT_TRUE(port->ConnectionLost());
        }
        // The exact text, with the port name first and the 64 KiB limit in the wording.
        EXPECT_EQ(port->LastOsError(), server.Name("rfc2217://") +
                                           ": the server sent endless protocol data (over 64 KiB of Telnet commands "
                                           "and not one byte from the serial line); check the terminal server and the "
                                           "network");
        port.reset();  // the server's send fails, so its script ends
    }
}

// OpenRunPort is given a target and nullptr and returns a port object even when the open fails, so
// the class and the error can still be inspected.
TEST(PortFactory, PicksTheKindOfPortFromTheName) {
    // A malformed network name is not taken for a device path.
    auto bad = OpenRunPort(PortTarget{"rfc2217://bench-7"}, nullptr);
    // The factory reports the parse error instead of opening the name as a device path.
    EXPECT_FALSE(bad->IsOpen());
    EXPECT_NE(bad->LastOsError().find("no port number"), std::string::npos) << bad->LastOsError();
    // A network name opens a network port, a device path the serial port.
    auto network = OpenRunPort(PortTarget{"tcp://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort())}, nullptr);
    // A well-formed network name gives a CNetworkPort even when the connection is refused.
    EXPECT_NE(dynamic_cast<CNetworkPort*>(network.get()), nullptr);
    EXPECT_NE(network->LastOsError().find("connection refused"), std::string::npos);
    // A path that does not exist still gives a CComPort, which is simply not open.
    auto local = OpenRunPort(PortTarget{"/dev/nonexistent-korvane-port"}, nullptr);
    EXPECT_NE(dynamic_cast<CComPort*>(local.get()), nullptr);
    EXPECT_FALSE(local->IsOpen());
}

}  // namespace
}  // namespace korvane
