#pragma once

#include <QIcon>
#include <QPixmap>

#include <cstdint>

namespace korvane {

// Every picture of the windows, drawn for this program: one stroke weight, one small palette.

// The 21 x 21 toolbar image of a command id; a null icon for an id without one.
QIcon CommandIcon(int commandId);

// The Run Mode button: on while the board is in run mode.
QIcon RunModeIcon(bool on);
// The Select Mode button: the firmware upgrade mode or the main mode.
QIcon SelectModeIcon(bool upgrade);
// The 13 x 13 icon of a message-log level (0 to 5); a null icon for any other level.
QIcon LevelIcon(int level);
// The program's icon (icons/korvane.svg).
QIcon ProgramIcon();

// The socket picture of a device row's bitmap id (166, 168, 169, 170 or 181), 146 x 227;
// a null pixmap for any other id.
QPixmap SocketPicture(std::uint32_t bitmapId);
inline constexpr int kSocketPictureWidth = 146;
inline constexpr int kSocketPictureHeight = 227;

// The picture of the run-mode dialog.
QPixmap RunModePicture();
// The run-mode dialog's Exit button, at rest and pressed.
QIcon ExitIcon(bool pressed);

}  // namespace korvane
