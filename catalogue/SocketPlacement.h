#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// The socket placement question before each board operation: where the chip goes in the
// board's socket, or that it needs an adapter.
struct SocketPlacement {
    std::string title;        // the device name
    std::string text;         // the dialog's text
    std::uint32_t pictureId;  // the device's socket picture (its bitmapId)
};

inline constexpr std::uint32_t kAdapterPicture = 181;

SocketPlacement SocketPlacementFor(std::string_view deviceName);

}  // namespace korvane
