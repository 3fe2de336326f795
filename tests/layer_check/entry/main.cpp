// Allowed: the Linux backend. Wrong: the fake is for tests.
#include "platform/fake/fake_platform.hpp"
#include "platform/linux/linux_platform.hpp"
