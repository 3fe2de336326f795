// Stands in for the desktop's settings daemon on a headless X server: owns the XSETTINGS
// selection of screen 0, which is how GTK programs learn the desktop's theme, and serves the
// settings read from standard input, one "Name=value" text setting a line (for example
// "Net/ThemeName=Adwaita-dark"). Each line changes the served settings at once, as a desktop
// does when the user picks another theme. Prints "ready" once it owns the selection; ends at the
// end of its input.
//   zorvan-xsettings < lines
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void put16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void pad4(std::string& out) { out.append((4 - out.size() % 4) % 4, '\0'); }

// The settings property in the machine's own byte order, every setting a text.
std::string settings_property(const std::map<std::string, std::string>& settings, std::uint32_t serial) {
    const std::uint16_t probe = 1;
    std::string out;
    out.push_back(*reinterpret_cast<const char*>(&probe) == 1 ? 0 : 1);  // LSBFirst or MSBFirst
    out.append(3, '\0');
    put32(out, serial);
    put32(out, static_cast<std::uint32_t>(settings.size()));
    for (const auto& [name, value] : settings) {
        out.push_back(1);  // a text setting
        out.push_back(0);
        put16(out, static_cast<std::uint16_t>(name.size()));
        out += name;
        pad4(out);
        put32(out, serial);
        put32(out, static_cast<std::uint32_t>(value.size()));
        out += value;
        pad4(out);
    }
    return out;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("zorvan-xsettings: cannot open the display\n", stderr);
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Atom selection = XInternAtom(display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    const Atom manager = XInternAtom(display, "MANAGER", False);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);

    std::map<std::string, std::string> settings;
    std::uint32_t serial = 0;
    const auto publish = [&] {
        const std::string bytes = settings_property(settings, serial++);
        XChangeProperty(display, window, property, property, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XFlush(display);
    };
    publish();
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) {
        std::fputs("zorvan-xsettings: another settings manager runs\n", stderr);
        return 2;
    }
    XClientMessageEvent announce{};
    announce.type = ClientMessage;
    announce.window = root;
    announce.message_type = manager;
    announce.format = 32;
    announce.data.l[0] = CurrentTime;
    announce.data.l[1] = static_cast<long>(selection);
    announce.data.l[2] = static_cast<long>(window);
    XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&announce));
    XFlush(display);
    std::puts("ready");
    std::fflush(stdout);

    for (std::string line; std::getline(std::cin, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        settings[line.substr(0, eq)] = line.substr(eq + 1);
        publish();
        std::puts("set");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
