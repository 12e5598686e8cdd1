#include "link/BoardOperations.h"
