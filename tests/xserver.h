// Window tests that see the X server as a person does.
//
// Under the X platform (QOR_TEST_PLATFORM=xcb, on a virtual X server with no window manager)
// a test shows its window on the server, gives it the input focus as a window manager would,
// drives it with real input through the XTest extension (the server routes it, so a window
// that Qt blocks or that lost the focus does not get it), and reads back what the server
// shows: pixels of the screen, not a fresh render of the widget. Under any other platform
// XServer::Get() answers null and such tests skip.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <string>

class QWidget;

class XServer {
public:
    // The X server the test application shows its windows on; null under any other platform.
    static XServer* Get();

    // Shows the window on top of every other, waits until the server has mapped and exposed
    // it and Qt has painted it, and gives it the input focus.
    bool Show(QWidget* Window);
    // Waits until the server has the window's client area where the program put it (false when
    // it is elsewhere after LimitMs): under a window manager a move or resize happens when the
    // manager comes to it, and input aimed by where the server has the window before would miss.
    bool Placed(QWidget* Window, int LimitMs);
    // Gives the window the input focus as a window manager would, and waits until Qt takes it
    // as the active window (false when it does not within 5 seconds).
    bool Focus(QWidget* Window);
    // The window that has the X input focus now (0 when none of the application's own).
    QWidget* Focused();

    // A text property of the window as the server has it ("_NET_STARTUP_ID"); empty when none.
    std::string TextProperty(QWidget* Window, const std::string& Name);
    // A key with modifiers, by X key names joined with '+': "ctrl+f", "Escape", "shift+F3".
    void Key(const std::string& Chord);
    // One key (an X key name) pressed and held, which the server repeats until it is let go.
    void KeyDown(const std::string& Name);
    void KeyUp(const std::string& Name);
    // Printable ASCII text, one key (with Shift where needed) per character.
    void Type(const std::string& Text);
    // The pointer moved to a point of the widget (its own coordinates), then a click there.
    void MoveTo(QWidget* W, QPoint At);
    void Click(QWidget* W, QPoint At, int Button = 1);
    // A button pressed at a point of the widget and held, and let go (for drags).
    void Press(QWidget* W, QPoint At, int Button = 1);
    void Release(int Button = 1);

    // Returns once the application has handled all input sent so far and finished painting.
    void Settle();
    // What the X server shows of the widget now, read from the screen (the window is raised
    // first). In the server's pixels: at a scale of 200 % each point is 2 × 2 pixels.
    QImage Shown(QWidget* W);
    // What the X server shows of the widget at this moment, while the application runs nothing:
    // a window that handles no paint of its own shows here as the server left it.
    QImage ShownNow(QWidget* W);
    // Where the server has the window's client area, in screen coordinates.
    QRect Geometry(QWidget* Window);
    // Whether the server stacks Upper's window above Lower's (false when either is not there).
    bool StackedAbove(QWidget* Upper, QWidget* Lower);

private:
    XServer() = default;
    unsigned long windowOf(QWidget* W);
    QPoint screenPoint(QWidget* W, QPoint At);
    void syncApplication();
    // Sends a press and/or a release of the button where the pointer is, and returns once the
    // application has read them.
    void buttons(int Button, bool Press, bool Release);
    // Under a window manager: waits until it has given the clicked window the focus.
    void managerDone(QWidget* W);
    // Before each input: the server has carried out every request the application made so far.
    void beforeInput();
    void waitForPaint(QWidget* Window);
    struct Data;
    Data* d_ = nullptr;
};

// Another program on the same X server: a window of its own that takes the input focus as a
// window manager would give it, and notes the keys that reach it.
class XClient {
public:
    // Maps the window and waits until the server shows it.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    void Focus();
    // How many presses of the key (an X key name, "F2") reached the window since the last call;
    // everything sent to the server before the call has arrived by then.
    int Presses(const std::string& Key);

private:
    struct Data;
    Data* d_ = nullptr;
};

// A window manager on the test's X server (the one named, else openbox or the one
// QOR_TEST_WINDOW_MANAGER names: fluxbox, icewm), for what a person meets on a desktop:
// minimise and restore, stacking, task bar hints, frames. The test starts it and it ends with
// the object, so that the other window tests keep their bare server; it also ends when the
// test process dies. Only one test process at a time may use it on one server, as the suite's
// X pass runs them.
class XWindowManager {
public:
    // Starts it and waits until it manages the screen; Running() tells whether it does (not
    // when it is not installed or another manager runs on the server).
    explicit XWindowManager(const char* Program = nullptr);
    ~XWindowManager();
    XWindowManager(const XWindowManager&) = delete;
    XWindowManager& operator=(const XWindowManager&) = delete;
    bool Running() const;

    // The state the manager gives the window (WM_STATE): 1 normal, 3 iconic, 0 withdrawn or none.
    int State(QWidget* Window);
    // Whether the server has the window mapped (viewable).
    bool Mapped(QWidget* Window);
    // The window the top-level window is transient for (WM_TRANSIENT_FOR), 0 when none.
    unsigned long TransientFor(QWidget* Window);
    // Whether _NET_WM_STATE holds the state ("_NET_WM_STATE_SKIP_TASKBAR").
    bool HasState(QWidget* Window, const char* Name);
    // The frame the manager draws around the window (_NET_FRAME_EXTENTS); none for an
    // undecorated window.
    QMargins FrameExtents(QWidget* Window);
    // The asks a task bar makes: minimise (WM_CHANGE_STATE), and bring the window back and
    // give it the keyboard (_NET_ACTIVE_WINDOW, source 2: the person asked for it).
    void Iconify(QWidget* Window);
    void Activate(QWidget* Window);
    // Whether the manager shows the window as the active one (_NET_ACTIVE_WINDOW on the root):
    // the server's focus can come back to a window before the manager has dealt with the one
    // that closed, and a manager that then moves the focus on its own loses keys sent between.
    bool ShowsActive(QWidget* Window);

private:
    struct Data;
    Data* d_ = nullptr;
};

// The first line of a test that needs the X server: skips it under any other platform.
#define QOR_REQUIRE_XSERVER(name)   \
    XServer* name = XServer::Get(); \
    if (!name) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)"

// The first lines of a test that needs a window manager on the X server: starts it, or skips
// the test where there is no X server or no manager can run.
#define QOR_REQUIRE_WINDOW_MANAGER(server, manager) \
    QOR_REQUIRE_XSERVER(server);                    \
    XWindowManager manager;                         \
    if (!manager.Running()) GTEST_SKIP() << "needs openbox on the X server"
