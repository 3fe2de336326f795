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

// A box that tells what the program is doing while it does it (the end waiting for a send): no
// button, right-to-left, readable on the accessibility bus as the failure boxes are. It shows once
// the main loop runs, stays while the object lives and cannot be closed by the window manager
// (another client may still destroy its window: it is then gone for good). Main thread only, with
// the display open.
class NoteBox {
public:
    NoteBox(const std::string& title, const std::string& text);
    ~NoteBox();
    NoteBox(const NoteBox&) = delete;
    NoteBox& operator=(const NoteBox&) = delete;

private:
    void* dialog_;
};

}  // namespace zorvan::host
