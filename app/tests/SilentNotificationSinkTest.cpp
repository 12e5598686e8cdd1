/*
 * Checks that SilentNotificationSink, fed a run's notifications in order, keeps the reason for the
 * last failure and whether the port failed to open. Each case posts its list into a new sink and
 * compares Reason and PortFailed with the expected text and flag, so the cases together set out
 * how details, board error codes and verify counts are combined into one reason.
 */
#include "app/SilentNotificationSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Builds a notification from a code and an optional value, with the third field left empty.
Notification N(std::uint32_t code, std::uint32_t value = 0) { return Notification{code, value, {}}; }

struct SinkCase {
    const char* what;
    std::vector<Notification> posted;
    std::string reason;
    bool portFailed;
};

TEST(SilentNotificationSink, KeepsTheLastFailureWithItsDetail) {
    // In these cases counts appear only when one of them is above zero, and then every memory
    // verified in the run is listed, zeros included; a detail such as no response joins the
    // failure that follows it, and earlier mismatch counts are added after it.
    const SinkCase cases[] = {
        {"a run that succeeded", {N(NTF_WRITE_STARTED_CODE), N(NTF_WRITE_STARTED, 8), N(NTF_PROGRESS, 4), N(NTF_WRITE_OK)}, "",
         false},
        {"port not opened", {N(NTF_PORT_FAILED)}, "Can not open COM port", true},
        {"failure after an error detail",
         {N(NTF_WRITE_STARTED_CODE), N(NTF_NO_RESPONSE), N(NTF_WRITE_FAILED)},
         "Write failed: No response from the board",
         false},
        {"board error reply", {N(NTF_ERASE_STARTED_CODE), N(NTF_BOARD_ERROR, 3), N(NTF_ERASE_FAILED)},
         "Cannot erase: Board cannot recognize command", false},
        {"verify mismatch in one memory, the next one clean",
         {N(NTF_VERIFY_STARTED_CODE),
          N(NTF_VERIFY_MISMATCHES, 3),
          N(NTF_VERIFY_OK),
          N(NTF_VERIFY_STARTED_DATA),
          N(NTF_VERIFY_MISMATCHES, 0),
          N(NTF_VERIFY_OK)},
         "cells from file that did not match during verification: Code Memory 3, Data Memory 0",
         false},
        {"verify mismatches in two memories: both counts",
         {N(NTF_VERIFY_STARTED_CODE), N(NTF_VERIFY_MISMATCHES, 2), N(NTF_VERIFY_OK),
          N(NTF_VERIFY_STARTED_DATA), N(NTF_VERIFY_MISMATCHES, 0), N(NTF_VERIFY_OK),
          N(NTF_VERIFY_STARTED_SPECIAL), N(NTF_VERIFY_MISMATCHES, 1), N(NTF_VERIFY_OK)},
         "cells from file that did not match during verification: Code Memory 2, Data Memory 0, Special Memory 1",
         false},
        {"verify without mismatches", {N(NTF_VERIFY_STARTED_CODE), N(NTF_VERIFY_MISMATCHES, 0), N(NTF_VERIFY_OK)}, "",
         false},
        {"a finished record's detail does not stick to a later failure",
         {N(NTF_VERIFY_STARTED_CODE), N(NTF_VERIFY_MISMATCHES, 1), N(NTF_VERIFY_OK), N(NTF_VERIFY_STARTED_DATA),
          N(NTF_NO_RESPONSE), N(NTF_VERIFY_FAILED)},
         "Verify failed: No response from the board; cells from file that did not match during verification: "
         "Code Memory 1",
         false},
        {"device type refused", {N(NTF_SET_TYPE_FAILED)}, "Error setting device type", false},
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sink for each case, so nothing from one run carries into the next.
        SilentNotificationSink sink;
        for (const Notification& n : c.posted) sink.Post(n);
        EXPECT_EQ(sink.Reason(), c.reason);
        EXPECT_EQ(sink.PortFailed(), c.portFailed);
    }
}

}  // namespace
}  // namespace korvane
