#pragma once
// The failure boxes on Linux: a right-to-left GTK dialog standing where Windows shows
// MessageBoxW. Without a display the text goes to standard error instead.
#include <string>

namespace zorvan::host {

enum class BoxAnswer { Yes, No, Ok, NoDisplay };

// ask: a yes/no question (warning), else an error with one button labelled close_label.
BoxAnswer show_failure_box(const std::string& caption, const std::string& text, bool ask,
                           const std::string& close_label);

// Answers the box being shown, if any, as if its window were closed: the program was asked to
// end (a signal) while the box waits for the person. Main thread only.
void close_open_box();

}  // namespace zorvan::host
