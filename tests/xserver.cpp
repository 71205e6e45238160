// Window tests that see the X server as a person does: real input and screen pixels.
#include "xserver.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include "manager_panel.h"

// Xlib's names of event kinds collide with Qt's.
#undef Expose

#include <sys/prctl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <vector>

// The 32-bit values of a window's property (empty when it has none).
std::vector<unsigned long> cardinalsOf(Display* D, unsigned long Window, const char* Name);

namespace {

const int WaitLimitMs = 5000;

// Sees, among the events Qt reads from its own connection, the property changes the harness
// makes as markers: when a marker arrives, everything the server sent before it has arrived too.
class MarkerFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const int kind = e->response_type & ~0x80;
        if (kind == XCB_BUTTON_PRESS) ++presses;
        if (kind == XCB_BUTTON_RELEASE) ++releases;
        if (kind == XCB_GE_GENERIC && xinput >= 0) {
            auto* g = reinterpret_cast<xcb_ge_generic_event_t*>(e);
            if (g->extension == xinput && g->event_type == XI_ButtonPress) ++presses;
            if (g->extension == xinput && g->event_type == XI_ButtonRelease) ++releases;
        }
        if (kind != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        // Only a new value is a marker: a window destroyed while it holds one sends a
        // notification of its deletion too, and counting that would make every later wait
        // return at once, before the input it waits for has been read.
        if (p->atom == atom && p->state == XCB_PROPERTY_NEW_VALUE) ++seen;
        return false;
    }
    unsigned long atom = 0;
    long seen = 0;
    // The presses and releases of buttons that reached the application (the input extension's
    // and the core protocol's), and the extension's major opcode (-1 when the server has none).
    int xinput = -1;
    long presses = 0, releases = 0;
};

// Counts the repaints a window asks for, to wait until it has none pending.
class UpdateCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Expose || e->type() == QEvent::Paint)
            ++count;
        return false;
    }
    long count = 0;
};

}  // namespace

struct XServer::Data {
    Display* display = nullptr;
    MarkerFilter filter;
    long sent = 0;
};

XServer* XServer::Get()
{
    static XServer* server = []() -> XServer* {
        if (QGuiApplication::platformName() != "xcb") return nullptr;
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) return nullptr;
        int eventBase, errorBase, major, minor;
        if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) {
            XCloseDisplay(dpy);
            return nullptr;
        }
        auto* x = new XServer;
        x->d_ = new Data;
        x->d_->display = dpy;
        x->d_->filter.atom = XInternAtom(dpy, "_QOR_TEST_MARKER", False);
        int xinput = 0, firstEvent = 0, firstError = 0;
        if (XQueryExtension(dpy, "XInputExtension", &xinput, &firstEvent, &firstError))
            x->d_->filter.xinput = xinput;
        qApp->installNativeEventFilter(&x->d_->filter);
        return x;
    }();
    return server;
}

unsigned long XServer::windowOf(QWidget* W) { return static_cast<unsigned long>(W->window()->winId()); }

void XServer::syncApplication()
{
    // A round trip on Qt's own connection: every request it made (pictures put on the screen
    // included) has been carried out once the answer is there.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

void XServer::beforeInput()
{
    // The application's own requests reach the server through its connection, which Qt flushes
    // when its loop next comes round: input sent before that would meet the server as it was. A
    // drag that just ended still holds the pointer there until the hiding of its icon arrives,
    // and a press sent then goes to the icon instead of the window under the pointer.
    syncApplication();
}

void XServer::Settle()
{
    QWidget* any = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->testAttribute(Qt::WA_WState_Created)) {
            any = w;
            break;
        }
    if (any) {
        // A marker after the input: Qt has read the input once it reads the marker.
        const long want = ++d_->sent;
        long value = want;
        XChangeProperty(d_->display, windowOf(any), d_->filter.atom, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
        XSync(d_->display, False);
        const bool arrived = QTest::qWaitFor([&] { return d_->filter.seen >= want; }, WaitLimitMs);
        (void)arrived;  // a lost marker only means the wait ran out; the test's own checks decide
    } else {
        XSync(d_->display, False);
    }
    // Events Qt queued while reading, then what they posted.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void XServer::waitForPaint(QWidget* Top)
{
    // Done when two frames in a row passed without a repaint being asked for or made.
    UpdateCounter counter;
    QWindow* handle = Top->window()->windowHandle();
    if (handle) handle->installEventFilter(&counter);
    Top->window()->installEventFilter(&counter);
    long last = -1;
    int quiet = 0;
    for (int round = 0; round < 100 && quiet < 2; ++round) {
        QTest::qWait(16);
        quiet = counter.count == last ? quiet + 1 : 0;
        last = counter.count;
    }
    if (handle) handle->removeEventFilter(&counter);
    Top->window()->removeEventFilter(&counter);
    syncApplication();
}

bool XServer::Show(QWidget* W)
{
    QWidget* top = W->window();
    top->show();
    if (!QTest::qWaitForWindowExposed(top, WaitLimitMs)) return false;
    // Under a window manager a window that asked for its place is exposed where the manager first
    // put it, and moved there when the manager comes to the request: input aimed by where the
    // server has it then would miss. Shown means where the program put it (at 100 %, where the
    // two measures are alike; a manager that refuses the place is answered, and Qt follows it).
    if (top->devicePixelRatioF() == 1.0) (void)Placed(top, WaitLimitMs);
    XRaiseWindow(d_->display, windowOf(top));
    XSync(d_->display, False);
    const bool focused = Focus(top);
    waitForPaint(top);
    return focused;
}

bool XServer::Placed(QWidget* W, int LimitMs)
{
    QWidget* top = W->window();
    return QTest::qWaitFor(
        [&] {
            const qreal scale = top->devicePixelRatioF();
            const QRect g = top->geometry();
            return Geometry(top) == QRect(int(g.x() * scale), int(g.y() * scale), int(g.width() * scale),
                                          int(g.height() * scale));
        },
        LimitMs);
}

bool XServer::Focus(QWidget* W)
{
    QWidget* top = W->window();
    XRaiseWindow(d_->display, windowOf(top));
    XSetInputFocus(d_->display, windowOf(top), RevertToParent, CurrentTime);
    XSync(d_->display, False);
    return QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }, WaitLimitMs);
}

QWidget* XServer::Focused()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_->display, &focus, &revert);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && windowOf(w) == focus) return w;
    return nullptr;
}

std::string XServer::TextProperty(QWidget* Window, const std::string& Name)
{
    const Atom name = XInternAtom(d_->display, Name.c_str(), False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d_->display, windowOf(Window), name, 0, 1 << 16, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

void XServer::Key(const std::string& Chord)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t plus = Chord.find('+', start + 1);
        parts.push_back(Chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    std::vector<KeyCode> held;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string m = parts[i];
        for (char& ch : m) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        const char* name = m == "ctrl"    ? "Control_L"
                           : m == "shift" ? "Shift_L"
                           : m == "alt"   ? "Alt_L"
                                          : nullptr;
        if (!name) continue;
        held.push_back(XKeysymToKeycode(d_->display, XStringToKeysym(name)));
    }
    const KeySym sym = XStringToKeysym(parts.back().c_str());
    const KeyCode code = XKeysymToKeycode(d_->display, sym);
    if (code == 0) return;
    // A key whose symbol sits on the shifted level (capitals, punctuation) needs Shift too.
    if (XkbKeycodeToKeysym(d_->display, code, 0, 0) != sym &&
        XkbKeycodeToKeysym(d_->display, code, 0, 1) == sym)
        held.push_back(XKeysymToKeycode(d_->display, XK_Shift_L));
    beforeInput();
    for (KeyCode k : held) XTestFakeKeyEvent(d_->display, k, True, CurrentTime);
    XTestFakeKeyEvent(d_->display, code, True, CurrentTime);
    XTestFakeKeyEvent(d_->display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(d_->display, *it, False, CurrentTime);
    XSync(d_->display, False);
    Settle();
}

void XServer::KeyDown(const std::string& Name)
{
    beforeInput();
    XTestFakeKeyEvent(d_->display, XKeysymToKeycode(d_->display, XStringToKeysym(Name.c_str())), True,
                      CurrentTime);
    XSync(d_->display, False);
}

void XServer::KeyUp(const std::string& Name)
{
    beforeInput();
    XTestFakeKeyEvent(d_->display, XKeysymToKeycode(d_->display, XStringToKeysym(Name.c_str())), False,
                      CurrentTime);
    XSync(d_->display, False);
}

void XServer::Type(const std::string& Text)
{
    for (char ch : Text) {
        if (ch == ' ')
            Key("space");
        else if (ch == '\n')
            Key("Return");
        else {
            // Printable ASCII characters have the X symbol of their own code.
            const KeySym sym = static_cast<unsigned char>(ch);
            Key(XKeysymToString(sym) ? XKeysymToString(sym) : std::string(1, ch));
        }
    }
}

QRect XServer::Geometry(QWidget* Top)
{
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(d_->display, windowOf(Top), DefaultRootWindow(d_->display), 0, 0, &x, &y, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(d_->display, windowOf(Top), &a);
    return QRect(x, y, a.width, a.height);
}

bool XServer::StackedAbove(QWidget* Upper, QWidget* Lower)
{
    if (!Upper || !Lower) return false;
    syncApplication();
    XSync(d_->display, False);
    const unsigned long upper = windowOf(Upper), lower = windowOf(Lower);
    // The root's children come bottom first.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d_->display, DefaultRootWindow(d_->display), &root, &parent, &children, &count))
        return false;
    int upperAt = -1, lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == upper) upperAt = int(i);
        if (children[i] == lower) lowerAt = int(i);
    }
    if (children) XFree(children);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

QPoint XServer::screenPoint(QWidget* W, QPoint At)
{
    const qreal scale = W->devicePixelRatioF();
    const QPoint inWindow = W->mapTo(W->window(), At);
    const QRect g = Geometry(W->window());
    return g.topLeft() + QPoint(int(inWindow.x() * scale), int(inWindow.y() * scale));
}

void XServer::MoveTo(QWidget* W, QPoint At)
{
    const QPoint p = screenPoint(W, At);
    beforeInput();
    XTestFakeMotionEvent(d_->display, DefaultScreen(d_->display), p.x(), p.y(), CurrentTime);
    XSync(d_->display, False);
    Settle();
}

void XServer::buttons(int Button, bool Press, bool Release)
{
    beforeInput();
    const long presses = d_->filter.presses, releases = d_->filter.releases;
    if (Press) XTestFakeButtonEvent(d_->display, unsigned(Button), True, CurrentTime);
    if (Release) XTestFakeButtonEvent(d_->display, unsigned(Button), False, CurrentTime);
    XSync(d_->display, False);
    // A window manager that binds a press on windows (openbox focuses and raises with it) holds
    // the pointer frozen until it has dealt with the press, and only then lets it through to the
    // window: a marker sent meanwhile arrives first. So the wait is for the buttons themselves,
    (void)QTest::qWaitFor(
        [&] { return d_->filter.presses >= presses + Press && d_->filter.releases >= releases + Release; },
        WaitLimitMs);
    // and then for what the application asked of the server on the manager's word (the focus it
    // takes when told to): input sent before those answers arrive meets a window still changing
    // hands, and a menu opened then is closed by the focus that comes after it.
    syncApplication();
    Settle();
}

void XServer::Click(QWidget* W, QPoint At, int Button)
{
    MoveTo(W, At);
    buttons(Button, true, true);
    managerDone(W);
}

void XServer::managerDone(QWidget* W)
{
    // A window manager gives a clicked window the focus after it has let the press through:
    // the next input waits until it shows the window active and the application has taken it.
    Display* D = d_->display;
    const Window root = DefaultRootWindow(D);
    if (cardinalsOf(D, root, "_NET_SUPPORTING_WM_CHECK").empty()) return;
    const unsigned long top = windowOf(W);
    if (QTest::qWaitFor(
            [&] {
                if (QApplication::activePopupWidget()) return true;
                const std::vector<unsigned long> v = cardinalsOf(D, root, "_NET_ACTIVE_WINDOW");
                return !v.empty() && v[0] == top;
            },
            1000)) {
        syncApplication();
        Settle();
    }
}

void XServer::Press(QWidget* W, QPoint At, int Button)
{
    MoveTo(W, At);
    buttons(Button, true, false);
}

void XServer::Release(int Button) { buttons(Button, false, true); }

namespace {

// Whether a window of another program lies over Area (screen coordinates) above Own: several
// test programs sharing one X server show their windows on top of each other. Under a window
// manager every window above is a frame of the manager's, a dialog of this program's too: what
// it covers is not the covered window's to show.
bool coveredByOthers(Display* D, unsigned long Own, const QRect& Area)
{
    std::vector<unsigned long> ours;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created)) ours.push_back(static_cast<unsigned long>(w->winId()));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Under a window manager that frames windows the root holds the frame, not the window: the
    // stacking that counts is the frame's.
    for (Window at = Own;;) {
        if (!XQueryTree(D, at, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        children = nullptr;
        if (parent == root || parent == 0) {
            Own = at;
            break;
        }
        at = parent;
    }
    if (!XQueryTree(D, DefaultRootWindow(D), &root, &parent, &children, &count)) return false;
    bool covered = false, above = false;
    for (unsigned int i = 0; i < count && !covered; ++i) {
        if (children[i] == Own) {
            above = true;
            continue;
        }
        if (!above || std::find(ours.begin(), ours.end(), children[i]) != ours.end()) continue;
        XWindowAttributes a;
        if (XGetWindowAttributes(D, children[i], &a) && a.map_state == IsViewable)
            covered = QRect(a.x, a.y, a.width, a.height).intersects(Area);
    }
    if (children) XFree(children);
    return covered;
}

}  // namespace

QImage XServer::Shown(QWidget* W)
{
    QWidget* top = W->window();
    XRaiseWindow(d_->display, windowOf(top));
    XSync(d_->display, False);
    Settle();
    waitForPaint(top);
    return ShownNow(W);
}

QImage XServer::ShownNow(QWidget* W)
{
    QWidget* top = W->window();
    const qreal scale = W->devicePixelRatioF();
    const QPoint at = screenPoint(W, QPoint(0, 0));
    const int width = int(W->width() * scale), height = int(W->height() * scale);
    // Another program's window over it: what the screen shows is not this program's to judge.
    // The server is held while looking and reading, so that no window can come between.
    XGrabServer(d_->display);
    XImage* img = nullptr;
    if (!coveredByOthers(d_->display, windowOf(top), QRect(at, QSize(width, height))))
        img = XGetImage(d_->display, DefaultRootWindow(d_->display), at.x(), at.y(), unsigned(width),
                        unsigned(height), AllPlanes, ZPixmap);
    XUngrabServer(d_->display);
    XSync(d_->display, False);
    if (!img) return {};
    QImage out(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            out.setPixel(x, y,
                         qRgb(int((p & img->red_mask) >> __builtin_ctzl(img->red_mask)),
                              int((p & img->green_mask) >> __builtin_ctzl(img->green_mask)),
                              int((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask))));
        }
    XDestroyImage(img);
    return out;
}

struct XClient::Data {
    Display* display = nullptr;
    Window window = 0;
};

XClient::XClient() : d_(new Data)
{
    d_->display = XOpenDisplay(nullptr);
    if (!d_->display) return;
    Display* dpy = d_->display;
    d_->window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 120, 80, 0, 0, 0);
    XSelectInput(dpy, d_->window, KeyPressMask | StructureNotifyMask);
    XMapRaised(dpy, d_->window);
    XEvent e{};
    while (e.type != MapNotify) XNextEvent(dpy, &e);
}

XClient::~XClient()
{
    if (d_->display) {
        XDestroyWindow(d_->display, d_->window);
        XCloseDisplay(d_->display);
    }
    delete d_;
}

void XClient::Focus()
{
    if (!d_->display) return;
    XRaiseWindow(d_->display, d_->window);
    XSetInputFocus(d_->display, d_->window, RevertToParent, CurrentTime);
    XSync(d_->display, False);
}

int XClient::Presses(const std::string& Key)
{
    if (!d_->display) return 0;
    const KeyCode code = XKeysymToKeycode(d_->display, XStringToKeysym(Key.c_str()));
    // The round trip brings every event the server queued for this client before it.
    XSync(d_->display, False);
    int presses = 0;
    while (XPending(d_->display)) {
        XEvent e;
        XNextEvent(d_->display, &e);
        if (e.type == KeyPress && e.xkey.keycode == code) ++presses;
    }
    return presses;
}

// ---- a window manager -----------------------------------------------------------------------

struct XWindowManager::Data {
    Display* display = nullptr;
    QProcess process;
    bool running = false;
    bool killToEnd = false;
    Atom managerSelection = 0;
};

namespace {

const int ManagerLimitMs = 20000;

bool managed(Display* D, Atom Selection) { return XGetSelectionOwner(D, Selection) != None; }

unsigned long topWindowOf(QWidget* W) { return static_cast<unsigned long>(W->window()->winId()); }

// A 32-bit property of the window as a list of numbers; empty when it has none.
std::vector<unsigned long> cardinals(Display* D, unsigned long Window, const char* Name)
{
    return cardinalsOf(D, Window, Name);
}

}  // namespace

std::vector<unsigned long> cardinalsOf(Display* D, unsigned long Window, const char* Name)
{
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, Window, XInternAtom(D, Name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
}

namespace {

void sendToRoot(Display* D, unsigned long Window, const char* Type, std::initializer_list<long> Values)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window;
    e.xclient.message_type = XInternAtom(D, Type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long v : Values) e.xclient.data.l[i++] = v;
    XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(D, False);
}

}  // namespace

XWindowManager::XWindowManager(const char* Program) : d_(new Data)
{
    if (!XServer::Get()) return;
    d_->display = XOpenDisplay(nullptr);
    if (!d_->display) return;
    Display* dpy = d_->display;
    d_->managerSelection = XInternAtom(dpy, ("WM_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    if (managed(dpy, d_->managerSelection)) return;  // another one runs: not this test's to end
    // The manager named, else openbox, or the one QOR_TEST_WINDOW_MANAGER names (fluxbox, which
    // obeys size hints to the letter and owns no manager selection; icewm, which leaves the
    // release of the Alt of Alt+F4 to the program).
    const QString program =
        Program ? QString::fromUtf8(Program) : qEnvironmentVariable("QOR_TEST_WINDOW_MANAGER", "openbox");
    const bool ownsSelection = program == "openbox";
    // Ended with the test process even when that dies, so that no later test meets it. The
    // test process blocks SIGTERM, and so does a child that sets no handler of its own
    // (fluxbox): such a manager is killed.
    const int endSignal = ownsSelection ? SIGTERM : SIGKILL;
    d_->killToEnd = !ownsSelection;
    d_->process.setChildProcessModifier([endSignal] { prctl(PR_SET_PDEATHSIG, endSignal); });
    // What it starts on its own outlives it (fluxbox's box that no wallpaper could be set, in a
    // session of its own): it must not hold the test's output open, and fluxbox is told to set
    // no wallpaper, so that no such box stands in the way of later tests.
    d_->process.setStandardOutputFile(QProcess::nullDevice());
    d_->process.setStandardErrorFile(QProcess::nullDevice());
    if (program == "fluxbox") {
        const QString folder = QDir::homePath() + "/.fluxbox";
        QDir().mkpath(folder);
        QFile overlay(folder + "/overlay");
        if (!overlay.exists() && overlay.open(QIODevice::WriteOnly)) overlay.write("background: none\n");
    }
    d_->process.start(program, ownsSelection ? QStringList{"--sm-disable"} : QStringList{});
    if (!d_->process.waitForStarted(ManagerLimitMs)) return;
    const QDeadlineTimer until(ManagerLimitMs);
    while (ownsSelection && !managed(dpy, d_->managerSelection) && !until.hasExpired() &&
           d_->process.state() == QProcess::Running)
        QTest::qWait(20);
    // It manages the screen once it has put up its check window, which names itself (one that
    // a manager ended before left on the root is gone).
    auto checked = [dpy] {
        const std::vector<unsigned long> root =
            cardinals(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK");
        if (root.empty()) return false;
        const std::vector<unsigned long> own = cardinals(dpy, root[0], "_NET_SUPPORTING_WM_CHECK");
        return !own.empty() && own[0] == root[0];
    };
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    while (!checked() && !until.hasExpired() && d_->process.state() == QProcess::Running) QTest::qWait(20);
    const bool hasChecked = checked();
    XSync(dpy, False);
    XSetErrorHandler(previous);
    // A window shown while it is still starting may be lost to it: it is ready once it has taken
    // on a window of the harness's own (shown again every second until it has).
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 8, 8, 0, 0, 0);
    bool probed = false;
    while (!probed && !until.hasExpired() && d_->process.state() == QProcess::Running) {
        XUnmapWindow(dpy, probe);
        XMapWindow(dpy, probe);
        XSync(dpy, False);
        const QDeadlineTimer second(1000);
        while (!(probed = !cardinals(dpy, probe, "WM_STATE").empty()) && !second.hasExpired())
            QTest::qWait(20);
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    while (!WorkAreaLeavesPanelOut(dpy, program.toStdString()) && !until.hasExpired() &&
           d_->process.state() == QProcess::Running)
        QTest::qWait(20);
    d_->running = probed && (ownsSelection ? managed(dpy, d_->managerSelection) : hasChecked) &&
                  d_->process.state() == QProcess::Running;
}

XWindowManager::~XWindowManager()
{
    if (d_->process.state() != QProcess::NotRunning) {
        if (d_->killToEnd)
            d_->process.kill();
        else
            d_->process.terminate();
        if (!d_->process.waitForFinished(ManagerLimitMs)) {
            d_->process.kill();
            d_->process.waitForFinished(ManagerLimitMs);
        }
    }
    if (d_->display) {
        // Gone once it has given up the screen; the windows it framed are the test's again.
        const QDeadlineTimer until(ManagerLimitMs);
        while (d_->running && managed(d_->display, d_->managerSelection) && !until.hasExpired())
            QTest::qWait(20);
        XCloseDisplay(d_->display);
    }
    delete d_;
}

bool XWindowManager::Running() const { return d_->running; }

int XWindowManager::State(QWidget* Window)
{
    const std::vector<unsigned long> v = cardinals(d_->display, topWindowOf(Window), "WM_STATE");
    return v.empty() ? 0 : int(v[0]);
}

bool XWindowManager::Mapped(QWidget* Window)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(d_->display, topWindowOf(Window), &a) && a.map_state == IsViewable;
}

unsigned long XWindowManager::TransientFor(QWidget* Window)
{
    ::Window owner = 0;
    return XGetTransientForHint(d_->display, topWindowOf(Window), &owner) ? owner : 0;
}

bool XWindowManager::HasState(QWidget* Window, const char* Name)
{
    const unsigned long state = XInternAtom(d_->display, Name, False);
    const std::vector<unsigned long> v = cardinals(d_->display, topWindowOf(Window), "_NET_WM_STATE");
    return std::find(v.begin(), v.end(), state) != v.end();
}

QMargins XWindowManager::FrameExtents(QWidget* Window)
{
    const std::vector<unsigned long> v = cardinals(d_->display, topWindowOf(Window), "_NET_FRAME_EXTENTS");
    if (v.size() < 4) return QMargins();
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

void XWindowManager::Iconify(QWidget* Window)
{
    sendToRoot(d_->display, topWindowOf(Window), "WM_CHANGE_STATE", {IconicState});
}

void XWindowManager::Activate(QWidget* Window)
{
    sendToRoot(d_->display, topWindowOf(Window), "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

bool XWindowManager::ShowsActive(QWidget* Window)
{
    const std::vector<unsigned long> v = cardinals(d_->display, DefaultRootWindow(d_->display), "_NET_ACTIVE_WINDOW");
    return !v.empty() && v[0] == topWindowOf(Window);
}
