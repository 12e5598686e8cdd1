#include "link/Protocol.h"
