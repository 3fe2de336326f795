// Allowed: the platform. Wrong: the app is higher.
#include "platform/win.hpp"
#include "app/state/app_state.hpp"
