// The X server outside the program's own windows, spoken to over XCB: before Qt starts with a
// connection of its own, then over the connection Qt holds.
#include "platform/visual/xdisplay.h"

#include <QGuiApplication>
#include <QLibraryInfo>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

bool ActivateWindowTitled(const std::string& Title)
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    // A window manager lists the programs' windows and decides which is active; without one
    // the top-level windows are the root's children.
    const bool managed = !property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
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
        if (managed) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = active;
            event.data.data32[0] = 2;  // on the person's behalf, which the manager grants
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        } else {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        }
        // Waits until the server has the requests, so that they take effect even when the
        // program ends right after.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return true;
    }
    return false;
}
