#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The serial devices present on the system, as the user knows them: USB serial adapters
// (/dev/ttyUSB*, /dev/ttyACM*) and their stable names under /dev/serial/by-id, sorted.
std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot = "/dev");

// Where the device bar finds the system's serial ports, again whenever they may have changed.
class SerialDeviceSource {
public:
    virtual ~SerialDeviceSource() = default;
    virtual std::vector<std::string> List() const = 0;
    // Folders whose changes may mean that an adapter was plugged in or out; none where the
    // system tells otherwise.
    virtual std::vector<std::filesystem::path> WatchedFolders() const { return {}; }
};

// The system's own ports: ListSerialDevices under a device folder ("/dev", or a test's).
class SystemSerialDevices final : public SerialDeviceSource {
public:
    explicit SystemSerialDevices(std::filesystem::path devRoot = "/dev") : root_(std::move(devRoot)) {}
    std::vector<std::string> List() const override { return ListSerialDevices(root_); }
    std::vector<std::filesystem::path> WatchedFolders() const override { return {root_, root_ / "serial" / "by-id"}; }

private:
    std::filesystem::path root_;
};

}  // namespace korvane
