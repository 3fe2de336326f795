// Two small jobs for the rendering-path comparison, on the X server's own picture (what the
// window really shows, composited or not, unlike a snapshot the web view paints for itself):
//   zorvan-screen-grab grab <x> <y> <width> <height> <out.png>   saves that part of the screen
//   zorvan-screen-grab compare <a.png> <b.png> [diff.png]          prints the share of the
//       picture that differs (see compare below) and exits 1 when the sizes differ; diff.png
//       shows what differs red on a faded copy of a
//   zorvan-screen-grab probe <png> [<x> <y>]...                  prints how many distinct colours
//       the picture holds ("colours N", 1 for a window drawn one flat colour), then the colour of
//       each point given, one "#rrggbb" a line
//   zorvan-screen-grab cursor                                     prints the name of the pointer
//       shape the screen shows now (for example "e-resize")
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

namespace {

// A failed grab says what failed on its error output, for the test that reports it.
int grab(char** argv) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("zorvan-screen-grab: cannot open the display\n", stderr);
        return 2;
    }
    // An X error while reading is told like any other failure, instead of the toolkit's abort.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), std::atoi(argv[0]), std::atoi(argv[1]),
                                                 std::atoi(argv[2]), std::atoi(argv[3]));
    const int x_error = gdk_x11_display_error_trap_pop(display);
    GError* error = nullptr;
    const bool saved = shot && !x_error && gdk_pixbuf_save(shot, argv[4], "png", &error, nullptr);
    if (x_error)
        std::fprintf(stderr, "zorvan-screen-grab: X error %d while reading the screen\n", x_error);
    else if (!shot)
        std::fprintf(stderr, "zorvan-screen-grab: the screen could not be read at %s,%s %sx%s\n", argv[0], argv[1],
                     argv[2], argv[3]);
    else if (!saved)
        std::fprintf(stderr, "zorvan-screen-grab: %s: %s\n", argv[4], error ? error->message : "not saved");
    // Ends without exit handlers, as the program does: a leak checker would only report the
    // memory GTK and D-Bus keep for the life of the process.
    std::_Exit(saved ? 0 : 2);
}

// Pictures are compared in blocks of 4 x 4 pixels, by their mean colour: edges that the two
// paths anti-alias or resample a little differently (rotated text, round corners) average out,
// while a moved, missing or recoloured element still shows.
constexpr int kBlock = 4;
constexpr int kTolerance = 16;  // per colour channel, of 255

int compare(char** argv) {
    GdkPixbuf* a = gdk_pixbuf_new_from_file(argv[0], nullptr);
    GdkPixbuf* b = gdk_pixbuf_new_from_file(argv[1], nullptr);
    if (!a || !b) return 2;
    const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
    if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b) ||
        gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b)) {
        std::puts("sizes differ");
        return 1;
    }
    const int channels = gdk_pixbuf_get_n_channels(a);
    const auto pixel = [channels](GdkPixbuf* p, int x, int y) {
        return gdk_pixbuf_read_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * channels;
    };
    GdkPixbuf* diff = gdk_pixbuf_copy(a);
    long blocks = 0, differing = 0;
    for (int by = 0; by + kBlock <= h; by += kBlock)
        for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
            int sum[3] = {0, 0, 0};
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += pixel(a, x, y)[c] - pixel(b, x, y)[c];
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(sum[c]) > kTolerance * kBlock * kBlock;
            ++blocks;
            differing += differs ? 1 : 0;
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    guchar* out = gdk_pixbuf_get_pixels(diff) + y * gdk_pixbuf_get_rowstride(diff) + x * channels;
                    for (int c = 0; c < 3; ++c)
                        out[c] = differs ? (c == 0 ? 255 : 0) : static_cast<guchar>(192 + pixel(a, x, y)[c] / 4);
                }
        }
    std::printf("differing %.4f%%\n", 100.0 * static_cast<double>(differing) / static_cast<double>(blocks));
    if (argv[2]) gdk_pixbuf_save(diff, argv[2], "png", nullptr, nullptr);
    g_object_unref(diff);
    g_object_unref(a);
    g_object_unref(b);
    return 0;
}

int probe(int argc, char** argv) {
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[0], &error);
    if (!picture) {
        std::fprintf(stderr, "zorvan-screen-grab: %s\n", error->message);
        return 2;
    }
    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const auto rgb = [&](int x, int y) {
        const guchar* p = gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) + x * channels;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    std::unordered_set<int> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) colours.insert(rgb(x, y));
    std::printf("colours %zu\n", colours.size());
    for (int i = 1; i + 1 < argc; i += 2) {
        const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
        if (x < 0 || y < 0 || x >= w || y >= h) {
            std::fprintf(stderr, "zorvan-screen-grab: the point %d,%d is outside the %dx%d picture\n", x, y, w, h);
            return 2;
        }
        std::printf("#%06x\n", rgb(x, y));
    }
    g_object_unref(picture);
    return 0;
}

int cursor() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 2;
    std::puts(image->name ? image->name : "");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "grab" && argc == 7) return grab(argv + 2);
    if (mode == "compare" && (argc == 4 || argc == 5)) return compare(argv + 2);
    if (mode == "cursor" && argc == 2) return cursor();
    if (mode == "probe" && argc >= 3 && argc % 2 == 1) return probe(argc - 2, argv + 2);
    std::fputs(
        "usage: zorvan-screen-grab grab x y width height out.png | compare a.png b.png [diff.png] | probe a.png [x "
        "y]... | cursor\n",
        stderr);
    return 2;
}
