// The X server outside the program's own windows, spoken to over XCB: before Qt starts with a
// connection of its own, then over the connection Qt holds.
#include "platform/visual/xdisplay.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QWidget>
#include <QWindow>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto r = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property of the window as bytes (text or 32-bit items); empty when it has none.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    auto r = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1 << 16), nullptr));
    if (!r || r->type == XCB_ATOM_NONE) return {};
    const int length = xcb_get_property_value_length(r.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       size_t(length > 0 ? length : 0));
}

std::vector<xcb_window_t> windows(const std::string& bytes)
{
    std::vector<xcb_window_t> list(bytes.size() / sizeof(xcb_window_t));
    if (!list.empty()) std::memcpy(list.data(), bytes.data(), list.size() * sizeof(xcb_window_t));
    return list;
}

// Qt's Wayland platform plugins ("libqwayland-egl.so", ...), looked for where Qt looks for
// platform plugins.
bool waylandPluginInstalled()
{
    std::vector<std::string> folders;
    if (const char* p = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); p && *p) folders.emplace_back(p);
    if (const char* p = std::getenv("QT_PLUGIN_PATH"); p && *p) {
        const std::string list = p;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) folders.push_back(list.substr(start, end - start) + "/platforms");
            start = end + 1;
        }
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        bool found = false;
        while (dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, "libqwayland", std::strlen("libqwayland")) == 0) {
                found = true;
                break;
            }
        closedir(dir);
        if (found) return true;
    }
    return false;
}

// Whether a compositor takes connections at the Wayland display `name`: a socket in the
// runtime folder, or an absolute path.
bool waylandAnswers(const std::string& name)
{
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

xcb_connection_t* qtConnection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

bool windowManaged(xcb_connection_t* c)
{
    return !property(c, rootOf(c), atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
}

// Brings a top-level window to the front with the input focus: a window manager is asked
// (Source 1 a program, 2 the person's own request), without one the window is raised and
// focused directly.
void activate(xcb_connection_t* c, xcb_window_t w, bool managed, uint32_t source, uint32_t time)
{
    if (managed) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = source;
        event.data.data32[1] = time;
        xcb_send_event(c, 0, rootOf(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, time);
    }
    // Waits until the server has the requests, so that they take effect even when the
    // program ends right after.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The startup-notification message "remove: ID=<id>", in pieces of 20 bytes to the root (the
// first of type _NET_STARTUP_INFO_BEGIN), from a window of our own as the protocol asks.
void sendStartupComplete(xcb_connection_t* c, const std::string& id)
{
    std::string text = "remove: ID=\"";
    for (char ch : id) {
        if (ch == '"' || ch == '\\') text += '\\';
        text += ch;
    }
    text += '"';
    text += '\0';
    const xcb_window_t root = rootOf(c);
    const xcb_window_t sender = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    for (size_t at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, text.data() + at, std::min<size_t>(20, text.size() - at));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(c, sender);
    xcb_flush(c);
}

}  // namespace

std::string UnreachableDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        // Qt chooses Wayland when the session has it and nothing else is asked for; without
        // the plugin, or without a compositor to talk to, it would end the process.
        if (platform && *platform) return "no X display to open the window on (DISPLAY is not set)";
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!wayland || !*wayland)
            return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        if (!waylandPluginInstalled())
            return "only a Wayland display is set (WAYLAND_DISPLAY=\"" + std::string(wayland) +
                   "\") and Qt has no Wayland plugin here: set DISPLAY to an X server";
        if (!waylandAnswers(wayland))
            return "cannot open the Wayland display \"" + std::string(wayland) +
                   "\": no compositor answers there";
        return {};
    }
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (!error) return {};
    if (error == XCB_CONN_CLOSED_PARSE_ERR)
        return "DISPLAY=\"" + std::string(display) + "\" names no display";
    return "cannot open the display \"" + std::string(display) +
           "\": no X server answers there, or it does not let this user in";
}

bool WindowManagerRuns()
{
    xcb_connection_t* c = qtConnection();
    return !c || windowManaged(c);
}

bool DisplayConnectionBroken()
{
    xcb_connection_t* c = qtConnection();
    return c && xcb_connection_has_error(c) != 0;
}

bool ActivateWindowTitled(const std::string& Title)
{
    xcb_connection_t* c = qtConnection();
    if (!c) return false;
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    // A window manager lists the programs' windows and decides which is active; without one
    // the top-level windows are the root's children.
    const bool managed = windowManaged(c);
    std::vector<xcb_window_t> candidates;
    if (managed) candidates = windows(property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
    if (candidates.empty()) {
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    for (xcb_window_t w : candidates) {
        auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        std::string title = property(c, w, netName, utf8);
        if (title.empty()) title = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (title != Title) continue;
        activate(c, w, managed, 2, XCB_CURRENT_TIME);
        return true;
    }
    return false;
}

uintptr_t ForegroundWindow()
{
    xcb_connection_t* c = qtConnection();
    if (!c) return 0;
    if (windowManaged(c)) {
        const auto active = windows(property(c, rootOf(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
        return active.empty() ? 0 : active.front();
    }
    auto focus = own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == rootOf(c))
        return 0;
    return focus->focus;
}

bool ActivateForeignWindow(uintptr_t Window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !Window) return false;
    const auto w = xcb_window_t(Window);
    auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    activate(c, w, windowManaged(c), 2, XCB_CURRENT_TIME);
    return true;
}

void ActivateWithToken(QWidget* Window, const std::string& Token)
{
    if (!Window) return;
    xcb_connection_t* c = qtConnection();
    if (!c || Token.empty()) {
        // A Wayland compositor lets the window come forward with the token of the launch that
        // asked for it; Qt hands it over with the next activation request.
        if (!Token.empty() && QGuiApplication::platformName().startsWith("wayland"))
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(Token));
        Window->raise();
        Window->activateWindow();
        return;
    }
    // On X the token is a startup id: it names the launch and carries the time of the
    // person's action ("..._TIME<time>"), which the window manager's focus-stealing rule
    // weighs. The window is marked with it, asked to come forward at that time, and the
    // launch is told complete, so that the launcher stops showing it as starting.
    const auto w = xcb_window_t(Window->window()->winId());
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_STARTUP_ID"), utf8, 8,
                        uint32_t(Token.size()), Token.data());
    uint32_t time = XCB_CURRENT_TIME;
    if (const size_t at = Token.rfind("_TIME"); at != std::string::npos) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(Token.c_str() + at + 5, &end, 10);
        if (end && *end == '\0') time = uint32_t(value);
    }
    Window->raise();
    activate(c, w, windowManaged(c), 1, time);
    sendStartupComplete(c, Token);
}

void KeepOffTaskBar(QWidget* Window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !Window || !Window->isWindow()) return;
    // With no window manager there is no task bar, and nobody keeps the states: a property
    // written here would stand beside the toolkit's own (maximised) and could take its place.
    if (!windowManaged(c)) return;
    const auto w = xcb_window_t(Window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(c, w);
    auto a = own(xcb_get_window_attributes_reply(c, attributes, nullptr));
    if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A managed window's states are the window manager's: it is asked.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = state;
        event.data.data32[0] = 1;  // add
        event.data.data32[1] = wanted[0];
        event.data.data32[2] = wanted[1];
        event.data.data32[3] = 1;  // a program asks
        xcb_send_event(c, 0, rootOf(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        return;
    }
    // Before it is shown the property is the program's; Qt adds its own states to what it finds.
    const std::string bytes = property(c, w, state, XCB_ATOM_ATOM);
    std::vector<xcb_atom_t> states(bytes.size() / sizeof(xcb_atom_t));
    if (!states.empty()) std::memcpy(states.data(), bytes.data(), states.size() * sizeof(xcb_atom_t));
    for (xcb_atom_t s : wanted)
        if (std::find(states.begin(), states.end(), s) == states.end()) states.push_back(s);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_flush(c);
}

void TakeInputFocus(QWidget* Window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !Window || !Window->isWindow() || !Window->isVisible() || Window->isMinimized()) return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(Window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}
