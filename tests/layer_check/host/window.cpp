// Allowed: the app. Wrong: the entry is higher; a folder that is no layer.
#include "app/config/app_context.hpp"
#include "entry/run_app.hpp"
#include "widgets/button.hpp"
// #include "entry/run_app.hpp" in a comment is no include
