#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane::testing {

// Whether something listens on 127.0.0.1:port, from the kernel's table (connecting to find out
// would make a terminal server open its device).
inline bool ListensOnLoopback(std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        char address[64] = {}, remote[64] = {};
        unsigned state = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %63s %x", address, remote, &state) == 3 && address == std::string(local) &&
            state == 0x0A)
            return true;
    }
    return false;
}

// ser2net serving serial devices on 127.0.0.1, one connection per device, from a YAML
// configuration it writes in the test's folder. Ends it with SIGTERM.
class Ser2netProcess {
public:
    struct Line {
        std::string device;    // the serial device it bridges to
        std::string protocol;  // "telnet(rfc2217)", or empty for raw TCP
    };

    // The executable, or empty when ser2net is not installed: the caller skips.
    static std::string Executable() {
        for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
            if (::access(path, X_OK) == 0) return path;
        return {};
    }

    Ser2netProcess(const std::filesystem::path& folder, std::vector<Line> lines) : folder_(folder) {
        std::string yaml = "%YAML 1.1\n---\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ports_.push_back(UnusedLoopbackPort());
            const std::string stack = lines[i].protocol.empty() ? "" : lines[i].protocol + ",";
            yaml += "connection: &board" + std::to_string(i) + "\n  accepter: " + stack + "tcp,127.0.0.1," +
                    std::to_string(ports_.back()) + "\n  connector: serialdev," + lines[i].device +
                    ",19200n81,local\n  options:\n    kickolduser: true\n";
        }
        const std::filesystem::path config = folder_ / ("ser2net-" + std::to_string(ports_.front()) + ".yaml");
        std::ofstream(config) << yaml;
        // -n: stay in the foreground; -u: no UUCP lock files outside the test's folder.
        pid_ = Spawn({Executable(), "-n", "-u", "-c", config.string(), "-P", (folder_ / "ser2net.pid").string()},
                     EnvironmentWith({}), folder_ / "ser2net.out", folder_ / "ser2net.err");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (std::uint16_t port : ports_) {
            while (!ListensOnLoopback(port) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ListensOnLoopback(port))
                ADD_FAILURE() << "ser2net does not listen on port " << port << ": "
                              << TempFolder::Read(folder_ / "ser2net.err");
        }
    }
    ~Ser2netProcess() { Stop(); }
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::uint16_t Port(std::size_t line = 0) const { return ports_.at(line); }

private:
    std::filesystem::path folder_;
    std::vector<std::uint16_t> ports_;
    pid_t pid_ = -1;
};

}  // namespace korvane::testing
