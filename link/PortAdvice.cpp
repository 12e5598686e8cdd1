/*
 * Reads the worker's notification codes to decide whether the board ever answered, and builds the
 * advice shown when a port opened but nothing replied. AnswerWatch is fed each code in turn; its
 * two flags only go from false to true, so the order of the codes does not change the verdict.
 */
#include "link/PortAdvice.h"

#include "link/NetworkAddress.h"
#include "link/Notifications.h"

namespace korvane {
namespace {

// Notifications that only a reply of the board brings.
bool ComesWithAReply(std::uint32_t code) {
    switch (code) {
    case NTF_PROGRESS:
    case NTF_BOARD_FAILURE:
    case NTF_BOARD_ERROR:
    case NTF_CHECKSUM_ERROR:
    case NTF_ID_DATA:
    case NTF_CHECKSUM_DATA:
    case NTF_RUN_MODE_ON:
    case NTF_RUN_MODE_OFF:
    case NTF_CELL_MISMATCH:
    case NTF_CELL_OK:
    case NTF_VERIFY_MISMATCHES:
    case NTF_BLANK_RESULT_CODE:
    case NTF_BLANK_RESULT_DATA:
    case NTF_BLANK_RESULT_SPECIAL:
    case NTF_CONNECTION_OK:
    case NTF_ID_OK:
    case NTF_READ_OK:
    case NTF_WRITE_OK:
    case NTF_ERASE_OK:
    case NTF_BLANK_OK:
    case NTF_CHECKSUM_OK:
    case NTF_VERIFY_OK:
        return true;
    default:
        return false;
    }
}

}  // namespace

void AnswerWatch::Take(std::uint32_t notificationCode) {
    // Only NTF_NO_RESPONSE marks an unanswered exchange, and any reply code, earlier or later,
    // still outweighs it in NothingAnswered.
    if (notificationCode == NTF_NO_RESPONSE) unanswered_ = true;
    if (ComesWithAReply(notificationCode)) answered_ = true;
}

std::string PortOriginText(const std::string& name, const std::string& device, bool mapped,
                           const std::string& settingsLocation) {
    return mapped ? name + " is mapped to " + device + " by the \"Ports\" section of " + settingsLocation
                  : name + " is " + device + " (the \"Ports\" section of " + settingsLocation + " has no " + name +
                        " entry)";
}

std::string NoBoardAnsweredText(const std::string& port, const std::string& device, const std::string& origin,
                                bool suggestPing) {
    std::string text = "no board answered on " + port;
    // Without an origin the device is named in brackets only when it differs from the port, e.g.
    // port COM3 and device /dev/ttyS2 give "no board answered on COM3 (/dev/ttyS2)".
    if (!origin.empty()) text += ": " + origin;
    else if (device != port) text += " (" + device + ")";
    text += ". Check that the board is powered and its cable is plugged in";
    if (!origin.empty())
        text += ", that the \"Ports\" section maps " + port + " to the board's device (e.g. " + port + "=/dev/ttyUSB0)";
    else if (IsNetworkPortName(device))
        text += " at the server, and that the server serves it on that port";
    // Either way the sentence ends with a full stop; with suggestPing the ping command closes it.
    if (!suggestPing) return text + ".";
    return text + ", and try 'korvanectl ping --port " + port + "'.";
}

}  // namespace korvane
