#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// Telnet bytes and the options the serial-over-network client speaks.
namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// Client commands of the COM port option; the server answers each with the code plus 100.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kNotifyLineState = 6;
inline constexpr std::uint8_t kNotifyModemState = 7;
inline constexpr std::uint8_t kPurgeData = 12;
inline constexpr std::uint8_t kServerOffset = 100;

inline constexpr std::uint8_t kControlNoFlowControl = 1;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kControlRtsOff = 12;
inline constexpr std::uint8_t kPurgeReceived = 1;  // what the server got from the serial line
}  // namespace telnet

// The client side of a Telnet stream with the COM port control option: turns what the server
// sends into data bytes, answers its option requests, and frames what the client sends. It does
// no I/O: the caller feeds it received bytes and sends what it hands back.
//
// Accepted: binary transmission and suppress-go-ahead both ways, the server's echo (a terminal
// server says it to stop a terminal echoing locally), and the COM port option on the client's
// side. Every other option is refused. The server's answers to COM port commands are kept per
// command; its line and modem state notifications are taken whenever they come.
class TelnetCodec {
public:
    TelnetCodec();

    // What the client says first: it will do the COM port option and binary, and asks for
    // binary and suppress-go-ahead from the server.
    std::vector<std::uint8_t> Opening();

    // Decodes received bytes; a command or subnegotiation may be split over any number of calls.
    // Data bytes are appended to data; answers to the server's requests collect for TakeReplies.
    void Receive(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data);
    // Bytes to send back to the server, in order; empties the collection.
    std::vector<std::uint8_t> TakeReplies();

    // Data for the server: every 0xFF doubled.
    static void EncodeData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
    // One COM port command with its value (IAC SB COM-PORT command value IAC SE, escaped).
    static std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value);
    static std::vector<std::uint8_t> SetBaudRate(std::uint32_t baud);

    // Whether the server agreed to the COM port option, refused it, or has not said yet.
    enum class Agreement { Pending, Agreed, Refused };
    Agreement ComPortAgreement() const;
    // The server's latest answer to a client command (its value bytes), if it sent one.
    std::optional<std::vector<std::uint8_t>> Answer(std::uint8_t command) const;
    void ForgetAnswer(std::uint8_t command);
    // The latest line and modem state the server notified; nullopt before the first.
    std::optional<std::uint8_t> LineState() const { return lineState_; }
    std::optional<std::uint8_t> ModemState() const { return modemState_; }

    // Longest subnegotiation kept; the rest of a longer one is dropped (still read to its end).
    static constexpr std::size_t kMaxSubnegotiation = 64;

private:
    // One side of one option, after the RFC 1143 "Q method" without its queue bits.
    enum class Side : std::uint8_t { No, Yes, WantYes, WantNo };
    enum class Parse : std::uint8_t { Data, Iac, Verb, SubOption, SubData, SubIac };

    void Request(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option);
    void OnVerb(std::uint8_t verb, std::uint8_t option);
    void OnSubnegotiation();
    void Send(std::uint8_t verb, std::uint8_t option);

    std::array<Side, 256> local_{};   // options the client does
    std::array<Side, 256> remote_{};  // options the server does
    Parse parse_ = Parse::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t subOption_ = 0;
    std::vector<std::uint8_t> sub_;
    bool subOverflow_ = false;
    std::vector<std::uint8_t> replies_;
    Agreement comPort_ = Agreement::Pending;
    std::array<std::optional<std::vector<std::uint8_t>>, 256> answers_{};
    std::optional<std::uint8_t> lineState_;
    std::optional<std::uint8_t> modemState_;
};

}  // namespace korvane
