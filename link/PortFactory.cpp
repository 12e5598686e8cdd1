/*
 * Picks the port kind from the run's port name: network names are parsed and opened at once, and
 * any other name becomes a local serial port configured for the board's line. A network name that
 * fails to parse still yields a port, one that refuses every operation and gives the parse error
 * as its OS error.
 */
#include "link/PortFactory.h"

#include "image/Prompter.h"
#include "link/NetworkAddress.h"
#include "link/NetworkPort.h"

namespace korvane {

namespace {

// A network name the user mistyped still has to say why nothing opened.
class UnopenedPort final : public LinkPort {
public:
    explicit UnopenedPort(std::string why) : why_(std::move(why)) {}
    // Every operation returns PORT_NOT_OPEN, the same status a caller sees from a port that failed
    // to open.
    std::uint32_t Read(std::uint8_t*, std::uint32_t) override { return PORT_NOT_OPEN; }
    std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return PORT_NOT_OPEN; }
    bool IsOpen() const override { return false; }
    std::uint32_t SetDTR() override { return PORT_NOT_OPEN; }
    std::uint32_t ClearRTS() override { return PORT_NOT_OPEN; }
    std::uint32_t PurgeInput() override { return PORT_NOT_OPEN; }
    const std::string& LastOsError() const override { return why_; }
    void SetStopRequest(const std::atomic<bool>*) override {}

private:
    std::string why_;
};

}  // namespace

std::unique_ptr<LinkPort> OpenRunPort(const PortTarget& target, const std::atomic<bool>* stop) {
    if (IsNetworkPortName(target.portName)) {
        std::string error;
        const std::optional<NetworkAddress> address = ParseNetworkAddress(target.portName, error);
        if (!address) return std::make_unique<UnopenedPort>(error);
        auto port = std::make_unique<CNetworkPort>(target.portName, *address, PortSettings{});
        // The stop request is handed over before Open; Open's result is not checked here, so
        // callers learn the outcome from IsOpen and LastOsError.
        port->SetStopRequest(stop);
        port->Open();
        return port;
    }
    auto port = std::make_unique<CComPort>(target.resolver);
    port->SetStopRequest(stop);
    port->Configure(FormatText("%s: baud=19200 parity=N data=8 stop=1", target.portName.c_str()));
    return port;
}

}  // namespace korvane
