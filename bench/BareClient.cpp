// The frames of a run without korvanectl around them: each request of a korvane-board frame log
// is sent through the port and the reply of the logged length awaited, with no queue, worker,
// notifications, image or files. The port is opened and prepared as the worker does it.
//
//   bare_client PORT LOG
//
// PORT is a device path or a network port name; LOG holds "RX" (request) and "TX" (reply)
// lines of hex bytes. Prints the exchanges and the seconds they took; exits 1 when a reply
// does not come or differs from the logged one.

#include "link/BoardPort.h"
#include "link/ComPort.h"
#include "link/PortFactory.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Exchange {
    Bytes request;
    Bytes reply;
};

std::vector<Exchange> ReadLog(const char* path) {
    std::vector<Exchange> exchanges;
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        std::string direction;
        fields >> direction;
        Bytes bytes;
        for (std::string hex; fields >> hex;) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        if (direction == "RX") exchanges.push_back({bytes, {}});
        else if (direction == "TX" && !exchanges.empty()) exchanges.back().reply = bytes;
    }
    return exchanges;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bare_client PORT LOG\n";
        return 2;
    }
    const std::vector<Exchange> exchanges = ReadLog(argv[2]);
    if (exchanges.empty()) {
        std::cerr << "bare_client: no frames in " << argv[2] << '\n';
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<korvane::LinkPort> port = korvane::OpenRunPort(korvane::PortTarget{argv[1]}, nullptr);
    if (!port->IsOpen() || port->SetDTR() != korvane::PORT_OK || port->ClearRTS() != korvane::PORT_OK) {
        std::cerr << "bare_client: " << argv[1] << ": " << port->LastOsError() << '\n';
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // as the worker waits for the board
    port->PurgeInput();
    Bytes reply;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const Exchange& exchange = exchanges[i];
        reply.assign(exchange.reply.size(), 0);
        if (port->Write(exchange.request.data(), static_cast<std::uint32_t>(exchange.request.size())) != korvane::PORT_OK ||
            port->Read(reply.data(), static_cast<std::uint32_t>(reply.size())) != korvane::PORT_OK ||
            reply != exchange.reply) {
            std::cerr << "bare_client: exchange " << i + 1 << " failed: " << port->LastOsError() << '\n';
            return 1;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%zu exchanges in %.3f s\n", exchanges.size(), took.count());
    return 0;
}
