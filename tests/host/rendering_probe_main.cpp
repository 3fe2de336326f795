// Opens a window on the current display and prints the rendering path the program would choose
// for it, with its reason: the detection run for real (under a headless X server in the tests).
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "host/gl_renderer.hpp"
#include "host/rendering_path.hpp"

int main() {
    namespace zh = zorvan::host;
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("cannot open the display\n", stderr);
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const auto decision = zh::decide_rendering_path(window);
    std::printf("%s: %s\n", std::string(zh::rendering_path_name(decision.path)).c_str(), decision.reason.c_str());
    gtk_widget_destroy(window);
    return 0;
}
