#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::testing {

// A FIFO that no program writes to, as a person may leave one in place of a file: a reader
// that opens it the blocking way waits for a writer for ever. So that a test of such a reader
// fails instead of hanging, a writer comes and goes, again and again, once the FIFO has been
// in place for a generous 20 s: each time, a waiting open returns and its read finds the end.
class Fifo {
public:
    explicit Fifo(std::filesystem::path path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        guard_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (ended_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
            do {
                // Without a reader waiting this open fails at once (ENXIO), and nothing happens.
                const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
            } while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; }));
        });
    }
    ~Fifo() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        guard_.join();
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Made() const { return made_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread guard_;
};

}  // namespace korvane::testing
