#include "link/ComPort.h"
