// Reads the boxes (alerts and dialogs) a program shows, as a screen reader does, through the
// accessibility bus named by AT_SPI_BUS_ADDRESS (the program under test is started with the same
// one): prints one line for each text and each button of them, the button with its place on the
// screen, so a test can check what the box says and click the button where a person would.
//   zorvan-box-reader PID
// Lines: "text<TAB>TEXT" and "button<TAB>NAME<TAB>X<TAB>Y<TAB>WIDTH<TAB>HEIGHT". Exit 0 with no
// lines when the program shows no box (yet); 2 when the bus cannot be reached.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Takes a GLib string the library handed over.
std::string take(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Lines and tabs inside a text would break the line format.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    return text;
}

void print_box(AtspiAccessible* node, int depth) {
    // A box is a few levels deep; a deep tree is not a box's.
    if (depth > 12) return;
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    const std::string name = one_line(take(atspi_accessible_get_name(node, nullptr)));
    if (role == ATSPI_ROLE_LABEL && !name.empty()) {
        std::printf("text\t%s\n", name.c_str());
    } else if (role == ATSPI_ROLE_PUSH_BUTTON) {
        AtspiComponent* component = atspi_accessible_get_component_iface(node);
        AtspiRect* rect =
            component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
        if (rect)
            std::printf("button\t%s\t%d\t%d\t%d\t%d\n", name.c_str(), rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        if (component) g_object_unref(component);
    }
    const int children = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < children; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        print_box(child, depth + 1);
        g_object_unref(child);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zorvan-box-reader PID\n", stderr);
        return 2;
    }
    const auto pid = static_cast<guint>(std::strtoul(argv[1], nullptr, 10));
    if (atspi_init() < 0) return 2;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return 2;
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == pid) {
            // Only the boxes: the main window's web view has a tree of its own that is not read here.
            const int windows = atspi_accessible_get_child_count(app, nullptr);
            for (int w = 0; w < windows; ++w) {
                AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
                if (!window) continue;
                const AtspiRole role = atspi_accessible_get_role(window, nullptr);
                if (role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_DIALOG) print_box(window, 0);
                g_object_unref(window);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    std::fflush(stdout);
    atspi_exit();
    return 0;
}
