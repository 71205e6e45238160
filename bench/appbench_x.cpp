// What the start-up benchmark reads from the X server: windows by title and screen changes.
#include "bench/appbench_x.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace {

// A window may go away between two requests; the next look finds out.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Pixels (of Size bytes each) that differ between the two rows, within [From, To).
int differing(const char* A, const char* B, int From, int To, int Size)
{
    if (From >= To || std::memcmp(A + From * Size, B + From * Size, size_t(To - From) * size_t(Size)) == 0)
        return 0;
    int n = 0;
    for (int i = From; i < To; ++i) n += std::memcmp(A + i * Size, B + i * Size, size_t(Size)) != 0;
    return n;
}

}  // namespace

#define DPY static_cast<Display*>(display_)

ScreenWatch::ScreenWatch() : display_(XOpenDisplay(nullptr))
{
    if (!display_) return;
    XSetErrorHandler(ignoreErrors);
    root_ = DefaultRootWindow(DPY);
    netWmName_ = XInternAtom(DPY, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(DPY, "UTF8_STRING", False);
    screenWidth_ = DisplayWidth(DPY, DefaultScreen(DPY));
    screenHeight_ = DisplayHeight(DPY, DefaultScreen(DPY));
}

ScreenWatch::~ScreenWatch()
{
    if (display_) XCloseDisplay(DPY);
}

unsigned long ScreenWatch::Find(const std::string& Needle)
{
    Window rootBack, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(DPY, root_, &rootBack, &parent, &children, &count)) return 0;
    Window found = 0;
    // From the top of the stacking order down.
    for (unsigned i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(DPY, children[i], &a) || a.map_state != IsViewable || a.width < 8 ||
            a.height < 8)
            continue;
        if (title(children[i]).find(Needle) != std::string::npos) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

ScreenWatch::Change ScreenWatch::Look(unsigned long W)
{
    Change change;
    XWindowAttributes a;
    if (!XGetWindowAttributes(DPY, W, &a) || a.map_state != IsViewable) return change;
    // The screen's pixels, not the window's own: whatever covers it (a splash window) counts.
    const int x = std::max(0, a.x), y = std::max(0, a.y);
    const int w = std::min(a.x + a.width, screenWidth_) - x, h = std::min(a.y + a.height, screenHeight_) - y;
    if (w <= 0 || h <= 0) return change;
    XImage* image = XGetImage(DPY, root_, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return change;
    change.readable = true;
    const int stride = image->bytes_per_line, size = image->bits_per_pixel / 8;
    std::string pixels(image->data, size_t(stride) * size_t(h));
    XDestroyImage(image);

    if (W != lastWindow_ || x != lastX_ || y != lastY_ || w != lastWidth_ || h != lastHeight_) {
        change.anywhere = change.inCorner = true;
    } else if (size > 0) {
        const int cornerWidth = w * 2 / 3, cornerHeight = h * 2 / 3;
        int all = 0, corner = 0;
        for (int row = 0; row < h; ++row) {
            const char* now = pixels.data() + size_t(row) * size_t(stride);
            const char* before = lastPixels_.data() + size_t(row) * size_t(stride);
            const int n = differing(now, before, 0, w, size);
            all += n;
            if (n && row < cornerHeight) corner += differing(now, before, 0, cornerWidth, size);
        }
        // A caret is a few dozen pixels; a line of text or a redrawn view is far more.
        const int least = std::max(64, w * h / 1000);
        change.anywhere = all > least;
        change.inCorner = corner > least;
    }
    lastWindow_ = W, lastX_ = x, lastY_ = y, lastWidth_ = w, lastHeight_ = h, lastStride_ = stride;
    lastPixels_.swap(pixels);
    return change;
}

std::string ScreenWatch::title(unsigned long W)
{
    std::string t;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(DPY, W, netWmName_, 0, 1024, False, utf8_, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        t.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    if (t.empty()) {
        char* name = nullptr;
        if (XFetchName(DPY, W, &name) && name) {
            t = name;
            XFree(name);
        }
    }
    return t;
}
