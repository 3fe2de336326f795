// Allowed: the build information counts as base.
#include "build_info.hpp"
