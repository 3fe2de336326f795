// Allowed: the platform. Wrong: the app is higher.
#include "app/state/app_state.hpp"
#include "platform/win.hpp"
