#include "host/message_box.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace zorvan::host {

namespace {

// The box gtk_dialog_run is waiting on, if any (only the main thread shows boxes).
GtkDialog* open_box = nullptr;

// Another client may destroy a box's X window (a window manager, a tool); GTK then destroys the
// widget itself, and the program must not destroy it a second time. The pointer is cleared then.
void forget_when_destroyed(void** held) {
    g_signal_connect(static_cast<GtkWidget*>(*held), "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { *static_cast<void**>(data) = nullptr; }), held);
}

void destroy_if_still_there(void* widget) {
    if (widget) gtk_widget_destroy(static_cast<GtkWidget*>(widget));
    while (gtk_events_pending()) gtk_main_iteration();
}

void make_text_selectable(GtkMessageDialog* dialog) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
    for (GList* child = children; child; child = child->next) {
        if (GTK_IS_LABEL(child->data)) gtk_label_set_selectable(GTK_LABEL(child->data), TRUE);
    }
    g_list_free(children);
}

}  // namespace

BoxAnswer show_failure_box(const std::string& caption, const std::string& text, bool ask,
                           const std::string& close_label) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
        return BoxAnswer::NoDisplay;
    }
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, ask ? GTK_MESSAGE_WARNING : GTK_MESSAGE_ERROR,
                                               ask ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_NONE, "%s", text.c_str());
    // GTK's own OK button is labelled in English; the box speaks Persian. Enter presses it.
    if (!ask) {
        GtkWidget* close = gtk_dialog_add_button(GTK_DIALOG(dialog), close_label.c_str(), GTK_RESPONSE_CLOSE);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
        // What such a box says is to be kept or passed on (a claim code, an error for support): it
        // can be selected and copied. The button keeps the focus, so the text is not selected whole.
        make_text_selectable(GTK_MESSAGE_DIALOG(dialog));
        gtk_widget_grab_focus(close);
    }
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    void* shown = dialog;
    forget_when_destroyed(&shown);
    open_box = GTK_DIALOG(dialog);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    open_box = nullptr;
    destroy_if_still_there(shown);
    if (!ask) return BoxAnswer::Ok;
    return response == GTK_RESPONSE_YES ? BoxAnswer::Yes : BoxAnswer::No;
}

NoteBox::NoteBox(const std::string& title, const std::string& text) {
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
    // Closing it would change nothing but leave the person with nothing on screen.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    gtk_widget_show_all(dialog);
    dialog_ = dialog;
    forget_when_destroyed(&dialog_);
}

NoteBox::~NoteBox() { destroy_if_still_there(dialog_); }

void close_open_box() {
    if (open_box) gtk_dialog_response(open_box, GTK_RESPONSE_DELETE_EVENT);
}

}  // namespace zorvan::host
