// The main window's stored place under a window manager that sends its maximised sizes before
// its state (fluxbox gives the height, then the width): ended maximised, in full screen or
// normal, again and again, the editor keeps the person's normal place, and starts there; and a
// second window of the person opens on that place too, frame on frame with the first.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "own_xserver.h"
#include "qor_process.h"

// After the program's headers: the X headers define macros that other headers use as names.
#include "manager_panel.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace qorprocess;

const int FullScreenBit = 0x800;

// A program of the test's own (a window manager), ended with the test.
class Helper {
public:
    Helper(const std::vector<std::string>& Words, const std::vector<std::string>& Environment)
    {
        ExecWords argv(Words), envp(Environment);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvpe(argv.first(), argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Helper()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// The tests here start window managers: they run in the X pass only.
bool onXServer()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string(platform) == "xcb";
}

// The environment with DISPLAY set to Display.
std::vector<std::string> onDisplay(std::vector<std::string> env, const std::string& Display)
{
    std::erase_if(env, [](const std::string& e) { return startsWith(e, "DISPLAY="); });
    env.push_back("DISPLAY=" + Display);
    return env;
}

// The client window of the process among those the manager lists (_NET_CLIENT_LIST), 0 when none.
Window clientOf(Display* D, pid_t Pid, const std::string& TitlePart)
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(D, DefaultRootWindow(D), XInternAtom(D, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) != Success || !data)
        return 0;
    auto* list = reinterpret_cast<Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
        unsigned char* pidData = nullptr;
        unsigned long n = 0;
        if (XGetWindowProperty(D, list[i], XInternAtom(D, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &n, &after, &pidData) == Success &&
            pidData) {
            const bool ours = n == 1 && pid_t(*reinterpret_cast<unsigned long*>(pidData)) == Pid;
            XFree(pidData);
            char* name = nullptr;
            if (ours && XFetchName(D, list[i], &name) && name) {
                if (std::string(name).find(TitlePart) != std::string::npos) found = list[i];
                XFree(name);
            } else if (ours) {
                XTextProperty text{};
                if (XGetWMName(D, list[i], &text) && text.value) {
                    if (std::string(reinterpret_cast<char*>(text.value)).find(TitlePart) != std::string::npos)
                        found = list[i];
                    XFree(text.value);
                }
            }
        }
    }
    XFree(data);
    return found;
}

bool hasState(Display* D, Window W, const char* Name)
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool has = false;
    if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const Atom wanted = XInternAtom(D, Name, False);
        for (unsigned long i = 0; i < count; ++i) has = has || reinterpret_cast<Atom*>(data)[i] == wanted;
        XFree(data);
    }
    return has;
}

// A client message of 32-bit values, sent to the root window as a task bar or a pager sends
// its requests to the window manager, or to the window itself.
void sendMessage(Display* D, Window W, const char* Type, std::initializer_list<long> Values, bool ToRoot = true)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = W;
    e.xclient.message_type = XInternAtom(D, Type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long v : Values) e.xclient.data.l[i++] = v;
    if (ToRoot)
        XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    else
        XSendEvent(D, W, False, NoEventMask, &e);
    XFlush(D);
}

void maximise(Display* D, Window W)
{
    sendMessage(D, W, "_NET_WM_STATE",
                {1 /* add */, long(XInternAtom(D, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                 long(XInternAtom(D, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 1});
}

void closeWindow(Display* D, Window W)
{
    sendMessage(D, W, "WM_PROTOCOLS", {long(XInternAtom(D, "WM_DELETE_WINDOW", False))}, false);
}

bool waitUntil(const std::function<bool()>& Condition, int Ms = StepMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(Ms);
    while (!Condition()) {
        if (Clock::now() > deadline) return false;
        usleep(20000);
    }
    return true;
}

// Where the manager has the window's frame: its client's place on the screen less the frame's
// left and top (_NET_FRAME_EXTENTS).
std::pair<int, int> frameOrigin(Display* D, Window W)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &x, &y, &child);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (count == 4) {
            const auto* e = reinterpret_cast<unsigned long*>(data);
            x -= int(e[0]);
            y -= int(e[2]);
        }
        XFree(data);
    }
    return {x, y};
}

// The window made active as a task bar asks it, and the key (Return) pressed there once it has
// the keys.
bool pressKeyIn(Display* D, Window W, KeySym Key)
{
    sendMessage(D, W, "_NET_ACTIVE_WINDOW", {2});
    if (!waitUntil([&] {
            Window focus = 0;
            int revert;
            XGetInputFocus(D, &focus, &revert);
            return focus == W;
        }))
        return false;
    const KeyCode key = XKeysymToKeycode(D, Key);
    XTestFakeKeyEvent(D, key, True, 0);
    XTestFakeKeyEvent(D, key, False, 0);
    XFlush(D);
    return true;
}

// An X server of the test's own with a window manager on it: the other tests' windows keep
// their bare server.
struct ManagedServer {
    std::unique_ptr<OwnXServer> server;
    std::unique_ptr<Helper> manager;
    Display* d = nullptr;
    std::vector<std::string> env;

    ~ManagedServer()
    {
        if (d) XCloseDisplay(d);
    }
    // Empty once the manager manages the screen, else what did not come up.
    std::string start(const Person& Who, const std::string& Manager, int Width = 1024, int Height = 768)
    {
        server = std::make_unique<OwnXServer>(Width, Height, Who.environment());
        if (!server->Running()) return "Xvfb: " + server->Failure();
        env = onDisplay(Who.environment(), server->Display());
        d = XOpenDisplay(server->Display().c_str());
        if (!d) return "Xvfb: no connection to " + server->Display();
        if (!server->Serves(ConnectionNumber(d))) return "Xvfb: another server answers on " + server->Display();
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        manager = std::make_unique<Helper>(std::vector<std::string>{Manager}, env);
        const bool up = waitUntil([&] {
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char* data = nullptr;
            const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
            const bool checked = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                                    &type, &format, &count, &after, &data) == Success &&
                                 data && count == 1;
            if (data) XFree(data);
            return checked;
        }, 20000);
        if (!up) return Manager;
        const bool area = waitUntil([&] { return WorkAreaLeavesPanelOut(d, Manager); }, 20000);
        return area ? "" : Manager + ": no work area";
    }
};

// The window's normal place (left, top, width, height) as the person's settings hold it.
void storePlace(Person& P, const int (&Place)[4])
{
    P.setInteger(InterfaceKey, "MainFormLeft", Place[0]);
    P.setInteger(InterfaceKey, "MainFormTop", Place[1]);
    P.setInteger(InterfaceKey, "MainFormWidth", Place[2]);
    P.setInteger(InterfaceKey, "MainFormHeight", Place[3]);
}
void expectStoredPlace(Person& P, const int (&Place)[4])
{
    EXPECT_EQ(P.integer(InterfaceKey, "MainFormLeft"), Place[0]);
    EXPECT_EQ(P.integer(InterfaceKey, "MainFormTop"), Place[1]);
    EXPECT_EQ(P.integer(InterfaceKey, "MainFormWidth"), Place[2]);
    EXPECT_EQ(P.integer(InterfaceKey, "MainFormHeight"), Place[3]);
}

// Two windows of the person started one after the other (the second start answers Yes to "Run
// Another Instance?"): both frames at At, the first not moved on by the second; both closed.
void expectTwoStartsAt(ManagedServer& x, const std::vector<std::string>& Env, std::pair<int, int> At)
{
    Process first({}, Env);
    Window a = 0;
    ASSERT_TRUE(waitUntil([&] { return (a = clientOf(x.d, first.pid, "Lite v3.50 - [")) != 0; }));
    EXPECT_TRUE(waitUntil([&] { return frameOrigin(x.d, a) == At; }))
        << "first at " << frameOrigin(x.d, a).first << "," << frameOrigin(x.d, a).second;
    Process second({}, Env);
    Window question = 0;
    ASSERT_TRUE(waitUntil([&] { return (question = clientOf(x.d, second.pid, "Run Another Instance")) != 0; }));
    ASSERT_TRUE(pressKeyIn(x.d, question, XK_Return)) << "the question never had the keys";
    Window b = 0;
    ASSERT_TRUE(waitUntil([&] { return (b = clientOf(x.d, second.pid, "Lite v3.50 - [")) != 0; }));
    EXPECT_TRUE(waitUntil([&] { return frameOrigin(x.d, b) == At; }))
        << "second at " << frameOrigin(x.d, b).first << "," << frameOrigin(x.d, b).second;
    EXPECT_EQ(frameOrigin(x.d, a), At) << "the first moved on";
    closeWindow(x.d, b);
    EXPECT_EQ(second.exitCode(), 0);
    closeWindow(x.d, a);
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace

TEST(StoredPlace, TenRestartsEndedMaximisedInFullScreenOrNormalKeepTheNormalPlace)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    Person person;
    ManagedServer x;
    ASSERT_EQ(x.start(person, "fluxbox"), "");
    Display* d = x.d;
    const std::vector<std::string>& env = x.env;

    const int place[] = {70, 50, 640, 480};
    storePlace(person, place);
    const char* ends[] = {"normal", "maximised", "full screen"};
    // The first start ends normal, so that the interface's flags are stored to change.
    for (int start = 0; start < 10; ++start) {
        const int end = start % 3;
        SCOPED_TRACE("start " + std::to_string(start + 1) + ", ended " + ends[end]);
        // Full screen is the program's own state (F11), kept over a restart: a start in it.
        if (const int flags = person.integer(InterfaceKey, "Flags40"); flags != -999)
            person.setInteger(InterfaceKey, "Flags40", end == 2 ? flags | FullScreenBit : flags & ~FullScreenBit);
        Process run({}, env);
        ASSERT_TRUE(run.started());
        Window w = 0;
        ASSERT_TRUE(waitUntil([&] { return (w = clientOf(d, run.pid, "Lite v3.50 - [")) != 0; }));
        if (end == 1) {
            maximise(d, w);
            EXPECT_TRUE(waitUntil([&] { return hasState(d, w, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
            // The program's idle handling takes the state in before it is ended.
            usleep(500000);
        }
        if (end == 2) {
            EXPECT_TRUE(waitUntil([&] { return hasState(d, w, "_NET_WM_STATE_FULLSCREEN"); }));
        }
        closeWindow(d, w);
        ASSERT_EQ(run.exitCode(), 0);
        expectStoredPlace(person, place);
        if (HasFailure()) break;
    }
}

// Started in full screen under fluxbox, F11 gives the window back its stored place, frame and
// caption inside the screen: fluxbox writes the frame's extents after it has moved the window
// out of full screen, and the window, taking its inside's place for its frame's, never asked for
// the place again (its frame at 9,-10 for a place of 10,10, now and then). Again at each start,
// the window going back to full screen before it is closed.
TEST(StoredPlace, F11AfterAStartInFullScreenGivesTheStoredPlace)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    Person person;
    ManagedServer x;
    ASSERT_EQ(x.start(person, "fluxbox"), "");
    const int place[] = {10, 10, 620, 460};
    const std::pair<int, int> at{place[0], place[1]};
    storePlace(person, place);
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        Process run({}, x.env);
        ASSERT_TRUE(run.started());
        Window w = 0;
        ASSERT_TRUE(waitUntil([&] { return (w = clientOf(x.d, run.pid, "Lite v3.50 - [")) != 0; }));
        // The first start opens normal and stores the interface's flags, full screen added to them.
        if (start > 0) {
            ASSERT_TRUE(waitUntil([&] { return hasState(x.d, w, "_NET_WM_STATE_FULLSCREEN"); }));
            ASSERT_TRUE(pressKeyIn(x.d, w, XK_F11));
            EXPECT_TRUE(waitUntil([&] { return !hasState(x.d, w, "_NET_WM_STATE_FULLSCREEN"); }));
        }
        // Where it stays: a second and a half after it has come there.
        std::pair<int, int> shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = frameOrigin(x.d, w);
            return shown == at;
        }));
        usleep(1500000);
        shown = frameOrigin(x.d, w);
        EXPECT_EQ(shown, at) << "frame at " << shown.first << "," << shown.second;
        ASSERT_TRUE(pressKeyIn(x.d, w, XK_F11));
        EXPECT_TRUE(waitUntil([&] { return hasState(x.d, w, "_NET_WM_STATE_FULLSCREEN"); }));
        // The program's idle handling takes the state in before it is ended.
        usleep(500000);
        closeWindow(x.d, w);
        ASSERT_EQ(run.exitCode(), 0);
        EXPECT_EQ(person.integer(InterfaceKey, "MainFormLeft"), place[0]);
        EXPECT_EQ(person.integer(InterfaceKey, "MainFormTop"), place[1]);
        if (HasFailure()) break;
    }
}

// Two windows of the person started one after the other (the second start answered Yes to "Run
// Another Instance?") open at the one stored place, frame on frame, under each manager: not a
// pixel apart, as they were where a manager puts a window's inside where its frame was asked
// for. The place is the first start's own, near the screen's corner, where fluxbox showed it.
// Closed, the place stored is still the person's normal one.
TEST(StoredPlace, ASecondWindowOpensWhereTheFirstDid)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    const int place[] = {10, 10, 620, 460};
    const std::pair<int, int> at{place[0], place[1]};
    for (const std::string manager : {"openbox", "icewm", "fluxbox"}) {
        SCOPED_TRACE(manager);
        if (std::system(("command -v " + manager + " >/dev/null").c_str()) != 0) continue;
        Person person;
        person.setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion | 0x10000000);
        storePlace(person, place);
        ManagedServer x;
        ASSERT_EQ(x.start(person, manager), "");

        expectTwoStartsAt(x, x.env, at);
        if (HasFatalFailure()) return;
        expectStoredPlace(person, place);
    }
}

// At 200 % on a screen of 1024 by 768 the stored window (10,10, 620 by 460 points) is larger than
// the screen: fitted, the frame goes to the screen's top left pixel, for the first window and the
// second alike. Placed through points, a border of one pixel counted as a whole point there and
// the frame stood one pixel in (fluxbox: 1,0).
TEST(StoredPlace, AtScale2TheFittedFrameIsAtTheScreensCorner)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    const std::pair<int, int> corner{0, 0};
    for (const std::string manager : {"openbox", "icewm", "fluxbox"}) {
        SCOPED_TRACE(manager);
        if (std::system(("command -v " + manager + " >/dev/null").c_str()) != 0) continue;
        Person person;
        person.setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion | 0x10000000);
        ManagedServer x;
        ASSERT_EQ(x.start(person, manager), "");
        std::vector<std::string> env = x.env;
        env.push_back("QT_SCALE_FACTOR=2");
        expectTwoStartsAt(x, env, corner);
        if (HasFatalFailure()) return;
    }
}

// At 200 % on a screen of 1024 by 768 a window nearly as wide as the screen, kept where its frame
// stood a few pixels from the left edge (9,0, 498 by 356 points: the frame still inside the work
// area), opens there again, under each manager. Placed before the manager framed it, the window
// was fitted for a frame guessed from the caption's font, wider than any manager's borders, and
// went to the screen's corner: the place a person gave it was lost at every start.
TEST(StoredPlace, AtScale2AWindowThatFitsItsFrameOpensWhereItWasKept)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    const int place[] = {9, 0, 498, 356};
    const std::pair<int, int> at{18, 0};
    for (const std::string manager : {"openbox", "icewm", "fluxbox"}) {
        SCOPED_TRACE(manager);
        if (std::system(("command -v " + manager + " >/dev/null").c_str()) != 0) continue;
        Person person;
        person.setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion | 0x10000000);
        storePlace(person, place);
        ManagedServer x;
        ASSERT_EQ(x.start(person, manager), "");
        std::vector<std::string> env = x.env;
        env.push_back("QT_SCALE_FACTOR=2");
        expectTwoStartsAt(x, env, at);
        if (HasFatalFailure()) return;
        // The height is the manager's to give: the work area less its caption.
        EXPECT_EQ(person.integer(InterfaceKey, "MainFormLeft"), place[0]);
        EXPECT_EQ(person.integer(InterfaceKey, "MainFormTop"), place[1]);
        EXPECT_EQ(person.integer(InterfaceKey, "MainFormWidth"), place[2]);
    }
}

// At 200 % on a screen of 1024 by 768 under icewm, a first start's window fitted to the screen
// (its frame as wide as the screen) is ended maximised; the next start opens maximised, and
// un-maximised the window has the size it first opened with. The fit after framing measured the
// frame in the server's pixels, the one after un-maximising in points with each border rounded
// up: the window came back a point narrower than it opened.
TEST(StoredPlace, AtScale2UnmaximisingGivesBackTheSizeTheWindowOpenedWith)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    if (std::system("command -v icewm >/dev/null") != 0) GTEST_SKIP() << "icewm is not installed";
    Person person;
    person.setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion | 0x10000000);
    ManagedServer x;
    ASSERT_EQ(x.start(person, "icewm"), "");
    std::vector<std::string> env = x.env;
    env.push_back("QT_SCALE_FACTOR=2");
    auto sizeOf = [&](Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(x.d, w, &a);
        return std::make_pair(a.width, a.height);
    };
    std::pair<int, int> opened;
    {
        Process run({}, env);
        Window w = 0;
        ASSERT_TRUE(waitUntil([&] { return (w = clientOf(x.d, run.pid, "Lite v3.50 - [")) != 0; }));
        // Where it settles once framed and fitted.
        ASSERT_TRUE(waitUntil([&] { return frameOrigin(x.d, w) == std::make_pair(0, 0); }));
        usleep(1000000);
        opened = sizeOf(w);
        maximise(x.d, w);
        ASSERT_TRUE(waitUntil([&] { return hasState(x.d, w, "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
        // The program's idle handling takes the state in before it is ended.
        usleep(500000);
        closeWindow(x.d, w);
        ASSERT_EQ(run.exitCode(), 0);
    }
    const std::string kept = std::to_string(person.integer(InterfaceKey, "MainFormWidth")) + "x" +
                             std::to_string(person.integer(InterfaceKey, "MainFormHeight")) + " points";
    Process run({}, env);
    Window w = 0;
    ASSERT_TRUE(waitUntil([&] { return (w = clientOf(x.d, run.pid, "Lite v3.50 - [")) != 0; }));
    ASSERT_TRUE(waitUntil([&] { return hasState(x.d, w, "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
    usleep(500000);
    sendMessage(x.d, w, "_NET_WM_STATE",
                {0 /* remove */, long(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                 long(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 1});
    ASSERT_TRUE(waitUntil([&] { return !hasState(x.d, w, "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
    std::pair<int, int> back;
    EXPECT_TRUE(waitUntil([&] { return (back = sizeOf(w)) == opened; }))
        << "opened " << opened.first << "x" << opened.second << ", back " << back.first << "x" << back.second
        << ", kept " << kept;
    closeWindow(x.d, w);
    EXPECT_EQ(run.exitCode(), 0);
}

// A normal window the person made lower than the program's least height (400 points), which a
// screen of 768 pixels at 200 % cannot hold, and a little lower than the work area, frame and all:
// kept so, and shown again at that height at the next start, not raised to the least height and
// fitted to the work area (700 pixels came back as 724), nor cut to a guessed frame (678).
TEST(StoredPlace, AtScale2AHeightBelowTheLeastOneIsKept)
{
    if (!onXServer()) GTEST_SKIP() << "runs in the X pass only";
    if (std::system("command -v fluxbox >/dev/null") != 0) GTEST_SKIP() << "no fluxbox";
    Person person;
    person.setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion | 0x10000000);
    const int place[] = {60, 0, 500, 350};
    storePlace(person, place);
    ManagedServer x;
    ASSERT_EQ(x.start(person, "fluxbox", 1366, 768), "");
    std::vector<std::string> env = x.env;
    env.push_back("QT_SCALE_FACTOR=2");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        Process run({}, env);
        ASSERT_TRUE(run.started());
        Window w = 0;
        ASSERT_TRUE(waitUntil([&] { return (w = clientOf(x.d, run.pid, "Lite v3.50 - [")) != 0; }));
        auto size = [&] {
            XWindowAttributes a{};
            XGetWindowAttributes(x.d, w, &a);
            return std::pair<int, int>{a.width, a.height};
        };
        const std::pair<int, int> wanted{1000, 700};
        EXPECT_TRUE(waitUntil([&] { return size() == wanted; }));
        // Where it stays once the manager has framed and the program fitted it.
        usleep(1500000);
        EXPECT_EQ(size(), wanted) << size().first << " by " << size().second;
        closeWindow(x.d, w);
        ASSERT_EQ(run.exitCode(), 0);
        expectStoredPlace(person, place);
        if (HasFailure()) break;
    }
}
