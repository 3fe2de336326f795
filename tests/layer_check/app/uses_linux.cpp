// Wrong: only the entry composes the Linux backend.
#include "platform/linux/linux_platform.hpp"  // a; b
