#pragma once

#include "link/BoardPort.h"
#include "link/Command.h"

#include <cstdint>

namespace korvane {

// The board-operation procedures: each runs one record's exchanges on the open port, posts
// its notifications to cmd.hwnd, and returns whether it succeeded. None retries or stops
// the queue; the worker decides what follows.

bool DoCheckConnection(BoardPort& port, COMMAND& cmd);
bool DoReadBoardId(BoardPort& port, COMMAND& cmd);
bool DoSetDeviceType(BoardPort& port, COMMAND& cmd);
bool DoIdle(BoardPort& port, COMMAND& cmd);
bool DoErase(BoardPort& port, COMMAND& cmd);
bool DoBlankCheck(BoardPort& port, COMMAND& cmd);
bool DoRead(BoardPort& port, COMMAND& cmd);
bool DoWrite(BoardPort& port, COMMAND& cmd);

struct VerifyResult {
    bool ok = false;
    std::uint32_t mismatches = 0;
};
VerifyResult DoVerify(BoardPort& port, COMMAND& cmd);

bool DoChecksum(BoardPort& port, COMMAND& cmd);
// BOARD_UPGRADE_BEGIN or BOARD_UPGRADE_END.
bool DoSimpleCommand(BoardPort& port, COMMAND& cmd, std::uint8_t boardCommand);

}  // namespace korvane
