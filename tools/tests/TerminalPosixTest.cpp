#include "tools/Terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace korvane::tools {
namespace {

// A read that waits for a writer, as an open or a read of a FIFO does: Ctrl+C breaks it off
// instead of being counted while the call goes on waiting.
TEST(Terminal, CtrlCBreaksOffACallThatBlocks) {
    struct sigaction previous {};
    ::sigaction(SIGINT, nullptr, &previous);
    std::atomic<int> interrupts{0};
    terminal::CountInterrupts(&interrupts);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    const pthread_t reader = ::pthread_self();
    // Ctrl+C again and again, as the read may not have begun at the first; if the read never
    // comes back, a byte ends it so that the test fails instead of hanging.
    std::thread presser([&] {
        std::unique_lock lock(mutex);
        for (int i = 0; i < 100 && !done; ++i) {
            ::pthread_kill(reader, SIGINT);
            returned.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
        }
        if (!done) (void)!::write(pipeEnds[1], "x", 1);
    });
    char byte = 0;
    const ssize_t n = ::read(pipeEnds[0], &byte, 1);
    const int error = errno;
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_one();
    presser.join();
    ::sigaction(SIGINT, &previous, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    EXPECT_EQ(n, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_GE(interrupts.load(), 1);
}

}  // namespace
}  // namespace korvane::tools
