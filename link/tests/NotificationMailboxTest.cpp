#include "link/NotificationMailbox.h"

#include "tests/support/RecordingSink.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using Wake = NotificationMailbox::Wake;

struct WakeCase {
    const char* what;
    // In order; 999 stands for the window woken at once taking the batch, 998 for a frame tick.
    std::vector<std::uint32_t> posted;
    std::vector<Wake> wakes;            // what each post asked for
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.what; }

class MailboxWakeTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(MailboxWakeTest, AsksForOneWakeUpPerBatch) {
    NotificationMailbox mailbox;
    std::vector<Wake> wakes;
    for (const std::uint32_t code : GetParam().posted) {
        if (code == 999) mailbox.Take();
        else if (code == 998) mailbox.TakeAtTick();
        else wakes.push_back(mailbox.Post({code, 0, {}}));
    }
    EXPECT_EQ(wakes, GetParam().wakes);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, MailboxWakeTest,
    ::testing::Values(
        // A transfer's cells and counts wait for the tick: one wake-up for all of them.
        WakeCase{"cells", {NTF_CELL_OK, NTF_CELL_OK, NTF_PROGRESS, NTF_CELL_MISMATCH}, {Wake::Tick, Wake::None, Wake::None, Wake::None}},
        // A line of the log does not wait; it carries the cells before it, and what follows it.
        WakeCase{"log line after cells",
                 {NTF_CELL_OK, NTF_WRITE_OK, NTF_CELL_OK, NTF_VERIFY_STARTED_CODE},
                 {Wake::Tick, Wake::Now, Wake::None, Wake::None}},
        WakeCase{"log line first", {NTF_WRITE_STARTED_CODE, NTF_PROGRESS}, {Wake::Now, Wake::None}},
        // Once the window has taken the batch, the next log line asks again; the tick asked
        // for before still comes.
        WakeCase{"after a take",
                 {NTF_PROGRESS, 999, NTF_PROGRESS, NTF_READ_OK, 999, NTF_READ_OK},
                 {Wake::Tick, Wake::None, Wake::Now, Wake::Now}},
        // Ticks go on while they find something; the first empty one ends them.
        WakeCase{"ticks",
                 {NTF_CELL_OK, 998, NTF_CELL_OK, 998, 998, NTF_CELL_OK, NTF_PROGRESS},
                 {Wake::Tick, Wake::None, Wake::Tick, Wake::None}}),
    [](const ::testing::TestParamInfo<WakeCase>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(NotificationMailboxTest, OnlyCellsAndCountsWaitForTheTick) {
    for (std::uint32_t code = 0; code <= NTF_RUN_MODE_ON; ++code)
        EXPECT_EQ(NotificationMailbox::CanWaitForTick(code),
                  code == NTF_CELL_OK || code == NTF_CELL_MISMATCH || code == NTF_PROGRESS)
            << code;
}

// A worker posting while the window takes batches as it is woken: every notification arrives,
// once, in the order posted, and none is left behind when the wake-ups have all been handled.
TEST(NotificationMailboxTest, NothingIsLostOrReorderedAcrossThreads) {
    NotificationMailbox mailbox;
    std::mutex mutex;
    std::condition_variable woken;
    std::deque<Wake> wakeUps;
    bool workerDone = false;

    constexpr std::uint32_t kCount = 20000;
    std::vector<Notification> posted;
    for (std::uint32_t i = 0; i < kCount; ++i)
        posted.push_back({i % 100 == 99 ? std::uint32_t{NTF_WRITE_STARTED_CODE} : std::uint32_t{NTF_CELL_OK}, i, {}});

    std::thread worker([&] {
        for (const Notification& n : posted) {
            const Wake wake = mailbox.Post(n);
            if (wake == Wake::None) continue;
            const std::lock_guard lock(mutex);
            wakeUps.push_back(wake);
            woken.notify_one();
        }
        const std::lock_guard lock(mutex);
        workerDone = true;
        woken.notify_one();
    });

    // The window: a wake-up at once takes the batch; a tick starts ticks that go on, taking
    // what came, until one finds nothing.
    std::vector<Notification> received;
    bool ticking = false;
    for (;;) {
        std::unique_lock lock(mutex);
        woken.wait(lock, [&] { return !wakeUps.empty() || workerDone || ticking; });
        if (wakeUps.empty() && workerDone && !ticking) break;
        std::optional<Wake> wake;
        if (!wakeUps.empty()) {
            wake = wakeUps.front();
            wakeUps.pop_front();
        }
        lock.unlock();
        std::vector<Notification> batch;
        if (wake == Wake::Now) {
            batch = mailbox.Take();
        } else {
            ticking = ticking || wake == Wake::Tick;
            batch = mailbox.TakeAtTick();
            if (batch.empty()) ticking = false;
        }
        received.insert(received.end(), batch.begin(), batch.end());
    }
    worker.join();
    EXPECT_TRUE(mailbox.Take().empty());
    EXPECT_EQ(received, posted);
}

}  // namespace
}  // namespace korvane
