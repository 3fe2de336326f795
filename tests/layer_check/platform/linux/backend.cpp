// Allowed: a backend includes the platform.
#include <unistd.h>
#include "platform/win.hpp"
