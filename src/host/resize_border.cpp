/*
 * Wraps the window's content in an overlay and lays four input-only strips along its sides. Each
 * strip's enter and motion events set the resize pointer for the edge or corner beneath it, and a
 * primary-button press asks the window manager to start a resize from there. Every event is first
 * translated into whole-content coordinates, so a corner resolves the same whichever of its two
 * strips catches it. The eight cursors are made once at construction and released in the
 * destructor. set_active shows or hides all four strips together.
 */
#include "host/resize_border.hpp"

#include <optional>
#include <string>

#include "host/window_edges.hpp"

namespace zorvan::host {

namespace {

// The WindowEdge values must equal GDK's edge numbers, so that the plain cast in on_press hands
// GDK the same edge. Three points of the numbering are checked here.
static_assert(static_cast<int>(WindowEdge::NorthWest) == GDK_WINDOW_EDGE_NORTH_WEST &&
              static_cast<int>(WindowEdge::East) == GDK_WINDOW_EDGE_EAST &&
              static_cast<int>(WindowEdge::SouthEast) == GDK_WINDOW_EDGE_SOUTH_EAST);

// The edge under an event of a strip, in the coordinates of the whole content.
std::optional<WindowEdge> edge_under(GtkWidget* strip, GtkWidget* overlay, double x, double y) {
    int cx = 0, cy = 0;
    // When the strip cannot be mapped into the overlay, there is no edge, so the pointer falls
    // back to the default and a press starts nothing.
    if (!gtk_widget_translate_coordinates(strip, overlay, static_cast<int>(x), static_cast<int>(y), &cx, &cy))
        return std::nullopt;
    return edge_at(cx, cy, gtk_widget_get_allocated_width(overlay), gtk_widget_get_allocated_height(overlay));
}

}  // namespace

ResizeBorder::ResizeBorder(GtkWindow* window, GtkWidget* content) : window_(window), overlay_(gtk_overlay_new()) {
    gtk_container_add(GTK_CONTAINER(overlay_), content);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // There is one cursor per WindowEdge value, 0 to 7. A name the cursor theme lacks leaves a
    // null entry, which show_cursor sets as the default pointer and the destructor skips.
    for (int e = 0; e < 8; ++e)
        cursors_[e] =
            gdk_cursor_new_from_name(display, std::string(edge_cursor_name(static_cast<WindowEdge>(e))).c_str());
    // Top, bottom, left, right: each strip runs the whole length of its side, so the corners
    // are covered twice and each strip tells the corner from the edge by the pointer's place.
    const GtkAlign along[4][2] = {{GTK_ALIGN_FILL, GTK_ALIGN_START},
                                  {GTK_ALIGN_FILL, GTK_ALIGN_END},
                                  {GTK_ALIGN_START, GTK_ALIGN_FILL},
                                  {GTK_ALIGN_END, GTK_ALIGN_FILL}};
    for (int i = 0; i < 4; ++i) {
        GtkWidget* strip = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);  // catches input, draws nothing
        gtk_widget_set_halign(strip, along[i][0]);
        gtk_widget_set_valign(strip, along[i][1]);
        // Strips 0 and 1 (top, bottom) span the width and are kResizeBorderPx tall; strips 2 and 3
        // are the reverse. A -1 leaves the other dimension to the fill alignment.
        if (i < 2)
            gtk_widget_set_size_request(strip, -1, kResizeBorderPx);
        else
            gtk_widget_set_size_request(strip, kResizeBorderPx, -1);
        gtk_widget_add_events(strip, GDK_ENTER_NOTIFY_MASK | GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
        g_signal_connect(strip, "enter-notify-event", G_CALLBACK(on_enter), this);
        g_signal_connect(strip, "motion-notify-event", G_CALLBACK(on_motion), this);
        g_signal_connect(strip, "button-press-event", G_CALLBACK(on_press), this);
        // Overlay children sit above the content, so at the edges the strips get the pointer
        // before the page does.
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), strip);
        strips_[i] = strip;
    }
    // The content is added to the overlay here, so the caller must not add it to the window as
    // well.
    gtk_container_add(GTK_CONTAINER(window), overlay_);
}

ResizeBorder::~ResizeBorder() {
    // The strips belong to the widget tree; only the cursors are owned here.
    for (GdkCursor* cursor : cursors_)
        if (cursor) g_object_unref(cursor);
}

void ResizeBorder::set_active(bool active) {
    for (GtkWidget* strip : strips_) gtk_widget_set_visible(strip, active);
}

void ResizeBorder::show_cursor(GtkWidget* strip, GdkWindow* window, double x, double y) {
    const auto edge = edge_under(strip, overlay_, x, y);
    GdkCursor* cursor = edge ? cursors_[static_cast<int>(*edge)] : nullptr;
    // The check avoids setting the same cursor again on every motion event.
    if (gdk_window_get_cursor(window) != cursor) gdk_window_set_cursor(window, cursor);
}

// A pointer that jumps onto a strip brings no motion inside it, only the crossing.
gboolean ResizeBorder::on_enter(GtkWidget* strip, GdkEventCrossing* event, gpointer self) {
    static_cast<ResizeBorder*>(self)->show_cursor(strip, event->window, event->x, event->y);
    return FALSE;
}

gboolean ResizeBorder::on_motion(GtkWidget* strip, GdkEventMotion* event, gpointer self) {
    static_cast<ResizeBorder*>(self)->show_cursor(strip, event->window, event->x, event->y);
    return TRUE;
}

gboolean ResizeBorder::on_press(GtkWidget* strip, GdkEventButton* event, gpointer self) {
    auto& border = *static_cast<ResizeBorder*>(self);
    // Double and triple clicks and other buttons are consumed and start nothing.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return TRUE;
    const auto edge = edge_under(strip, border.overlay_, event->x, event->y);
    if (edge)
        gtk_window_begin_resize_drag(border.window_, static_cast<GdkWindowEdge>(*edge), static_cast<int>(event->button),
                                     static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time);
    return TRUE;
}

}  // namespace zorvan::host
