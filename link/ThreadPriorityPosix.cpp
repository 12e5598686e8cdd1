/*
 * Lowers only the calling thread, to nice 19, the weakest priority.
 */
#include "link/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace korvane {

void LowerThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); }

}  // namespace korvane
