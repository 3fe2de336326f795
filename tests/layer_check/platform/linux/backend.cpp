// Allowed: a backend includes the platform.
#include "platform/win.hpp"
#include <unistd.h>
