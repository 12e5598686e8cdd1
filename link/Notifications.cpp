#include "link/Notifications.h"
