#include "core/system.h"

#include "settings/settings.h"

System::System(platform::Platform& host) : platform(host), settings(settings::defaultSettings()) {}
