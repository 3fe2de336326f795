#pragma once
// The start-up failure box on Linux: a right-to-left GTK dialog standing where Windows shows
// MessageBoxW. Without a display the text goes to standard error instead.
#include <string>

namespace zorvan::host {

enum class BoxAnswer { Yes, No, Ok, NoDisplay };

// ask: a yes/no question (warning), else an error with one button labelled close_label.
BoxAnswer show_failure_box(const std::string& caption, const std::string& text, bool ask,
                           const std::string& close_label);

}  // namespace zorvan::host
