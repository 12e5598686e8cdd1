// The Telnet / COM port control decoder against whatever a server sends: the stream is fed in
// pieces whose sizes come from the input, and must decode as it does in one piece.

#include "fuzz/FuzzCheck.h"
#include "link/TelnetCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 16;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    TelnetCodec whole;
    whole.Opening();
    std::vector<std::uint8_t> wholeData;
    whole.Receive(stream, wholeData);

    TelnetCodec pieces;
    pieces.Opening();
    std::vector<std::uint8_t> piecesData;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        pieces.Receive(stream.subspan(at, std::min(piece, stream.size() - at)), piecesData);

    FUZZ_CHECK(wholeData == piecesData);
    FUZZ_CHECK(wholeData.size() <= stream.size());
    const std::vector<std::uint8_t> replies = whole.TakeReplies();
    FUZZ_CHECK(replies == pieces.TakeReplies());
    // Answers are whole option commands, never more than one per command received.
    FUZZ_CHECK(replies.size() % 3 == 0 && replies.size() <= stream.size());
    for (std::size_t at = 0; at < replies.size(); at += 3)
        FUZZ_CHECK(replies[at] == telnet::kIac && replies[at + 1] >= telnet::kWill && replies[at + 1] <= telnet::kDont);
    for (std::uint8_t command = 0; command < 16; ++command)
        if (const auto answer = whole.Answer(command)) FUZZ_CHECK(answer->size() <= TelnetCodec::kMaxSubnegotiation);

    // What the client sends decodes back to the same bytes.
    std::vector<std::uint8_t> encoded;
    TelnetCodec::EncodeData(stream, encoded);
    TelnetCodec echo;
    std::vector<std::uint8_t> decoded;
    echo.Receive(encoded, decoded);
    FUZZ_CHECK(decoded.size() == stream.size() && std::equal(decoded.begin(), decoded.end(), stream.begin()));
    FUZZ_CHECK(echo.TakeReplies().empty());
    return 0;
}
