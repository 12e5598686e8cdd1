#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Whether a run's board ever answered, from the worker's notifications: nothing answered once
// an exchange went without a reply while no reply of the board has shown up at all. A board
// that missed the opening reset and answered the rest did answer.
class AnswerWatch {
public:
    void Take(std::uint32_t notificationCode);
    bool NothingAnswered() const { return unanswered_ && !answered_; }

private:
    bool unanswered_ = false;
    bool answered_ = false;
};

// How a port name became its device, in words: "COM3 is mapped to /dev/ttyUSB0 by the "Ports"
// section of FILE", or "COM3 is /dev/ttyS2 (the "Ports" section of FILE has no COM3 entry)".
std::string PortOriginText(const std::string& name, const std::string& device, bool mapped,
                           const std::string& settingsLocation);

// What to tell a person when the port opened but no board answered on it: the port, where its
// device came from (origin; empty when the port was named by its path or network address) and
// what to check. suggestPing adds the command that checks the connection alone.
std::string NoBoardAnsweredText(const std::string& port, const std::string& device, const std::string& origin,
                                bool suggestPing);

}  // namespace korvane
