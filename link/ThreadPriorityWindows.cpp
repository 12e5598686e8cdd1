/*
 * Lowers only the calling thread, to THREAD_PRIORITY_LOWEST.
 */
#include "link/ThreadPriority.h"

#include <windows.h>

namespace korvane {

void LowerThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

}  // namespace korvane
