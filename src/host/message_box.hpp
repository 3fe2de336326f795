#pragma once
// The start-up failure box on Linux: a right-to-left GTK dialog standing where Windows shows
// MessageBoxW. Without a display the text goes to standard error instead.
#include "app/entry/startup_failure.hpp"

namespace zorvan::host {

enum class BoxAnswer { Yes, No, Ok, NoDisplay };

BoxAnswer show_failure_box(const app::FailureBox& box);

}  // namespace zorvan::host
