#include "link/CommandQueue.h"
