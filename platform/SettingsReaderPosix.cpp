#include "platform/SettingsReader.h"
