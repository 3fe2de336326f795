#pragma once
// The resize border of the frameless window: thin input-only strips laid over the edges of the
// window's content, which show the resize pointer and hand a press to the window manager as a
// resize from that edge or corner. The window's minimum size (its geometry hints) holds during
// the resize, as the window manager enforces it.
#include <gtk/gtk.h>

#include <array>

namespace zorvan::host {

class ResizeBorder {
public:
    // Puts `content` into the window under the strips.
    ResizeBorder(GtkWindow* window, GtkWidget* content);
    ~ResizeBorder();
    ResizeBorder(const ResizeBorder&) = delete;
    ResizeBorder& operator=(const ResizeBorder&) = delete;

    // The strips catch the pointer only while the window can be resized by hand: not while it is
    // maximised or full screen, where the page reaches to the screen's edges.
    void set_active(bool active);

private:
    // Shows the pointer shape of the edge under (x, y) of a strip's input window.
    void show_cursor(GtkWidget* strip, GdkWindow* window, double x, double y);
    static gboolean on_enter(GtkWidget* strip, GdkEventCrossing* event, gpointer self);
    static gboolean on_motion(GtkWidget* strip, GdkEventMotion* event, gpointer self);
    static gboolean on_press(GtkWidget* strip, GdkEventButton* event, gpointer self);

    GtkWindow* window_;
    GtkWidget* overlay_;
    std::array<GtkWidget*, 4> strips_{};
    std::array<GdkCursor*, 8> cursors_{};  // by WindowEdge
};

}  // namespace zorvan::host
