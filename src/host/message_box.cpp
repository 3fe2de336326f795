#include "host/message_box.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace zorvan::host {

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
        gtk_dialog_add_button(GTK_DIALOG(dialog), close_label.c_str(), GTK_RESPONSE_CLOSE);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    }
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    if (!ask) return BoxAnswer::Ok;
    return response == GTK_RESPONSE_YES ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace zorvan::host
