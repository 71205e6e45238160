// Tests of the message queue, window handles and timers.
#include "platform/classes/classes.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks the message queue, window handles and timers, both with the queue pumped by hand and
// under a running Qt event loop. A Recorder acts as the window procedure and logs each message it
// gets, so a test can compare the exact order of delivery. The queue is shared between windows and
// outlives a single test, so each test destroys its windows and leaves no messages behind. Tests
// that run the event loop call app first, because Qt needs an application object for it.
QCoreApplication& app()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle.
    static int argc = 1;
    static char name[] = "platform_classes_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused.
    static QCoreApplication* a =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *static_cast<QCoreApplication*>(a);
}

// Logs message numbers in order of arrival. The wnd field lets proc post to its own window from
// inside a handler.
struct Recorder {
    std::vector<uint32_t> log;
    HWND wnd = 0;
    LRESULT proc(HWND, uint32_t msg, WPARAM w, LPARAM)
    {
        log.push_back(msg);
        if (msg == WM_USER + 1) {
            // Posted from inside a handler: delivered after this handler returns.
            PostMessage(wnd, WM_USER + 3, 0, 0);
            PostMessage(wnd, WM_USER + 4, 0, 0);
            log.push_back(WM_USER + 100);  // handler end marker
        }
        // Doubling wParam gives a result that a caller can recognise: 21 sent returns 42.
        return LRESULT(w) * 2;
    }
};

HWND makeWindow(Recorder& r, const std::string& cls = "TTestWindow", const std::string& caption = "")
{
    // The callback holds a reference to r, so the window must be destroyed before the recorder
    // goes out of scope.
    r.wnd = CreateWindowHandle(cls, caption,
                               [&r](HWND h, uint32_t m, WPARAM w, LPARAM l) { return r.proc(h, m, w, l); });
    return r.wnd;
}

TEST(Messages, HandlesAreSmallIntegersAndFindable)
{
    Recorder r;
    HWND h = makeWindow(r, "TQorEditorMessageWindow", "Qor Editor Message Window");
    EXPECT_GT(h, 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_EQ(FindWindow("TQorEditorMessageWindow", "Qor Editor Message Window"), h);
    EXPECT_EQ(GetClassName(h), "TQorEditorMessageWindow");
    EXPECT_EQ(SendMessage(h, WM_USER, 21, 0), 42);  // direct, with the result
    EXPECT_EQ(r.log, std::vector<uint32_t>{WM_USER});
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(FindWindow("TQorEditorMessageWindow", ""), 0);
    // The live window would have returned 2. A stale handle gives 0 here, and posting to it
    // reports failure.
    EXPECT_EQ(SendMessage(h, WM_USER, 1, 0), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    HWND h2 = makeWindow(r);
    EXPECT_NE(h2, h);  // a freed handle is not handed out again at once
    DestroyWindow(h2);
}

TEST(Messages, PostedMessagesArriveInOrderAfterTheHandler)
{
    Recorder r;
    HWND h = makeWindow(r);
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    EXPECT_TRUE(r.log.empty());  // nothing before the queue is processed
    // The count covers the two messages posted here and the two posted by the first handler: the
    // call goes on until the queue is empty.
    EXPECT_EQ(ProcessMessages(), 4);
    EXPECT_EQ(r.log,
              (std::vector<uint32_t>{WM_USER + 1, WM_USER + 100, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
    DestroyWindow(h);
}

TEST(Messages, TheQtEventLoopDeliversPostedMessages)
{
    app();
    Recorder r;
    HWND h = makeWindow(r);
    r.log.clear();
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    // A message from another thread joins the queue in posting order.
    std::thread([h] { PostMessage(h, WM_USER + 5, 0, 0); }).join();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The zero timer may end the loop before all messages are out; this delivers the rest.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(r.log, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 100, WM_USER + 2, WM_USER + 5, WM_USER + 3,
                                            WM_USER + 4}));
    DestroyWindow(h);
}

TEST(Messages, QueuedMessagesOfADestroyedWindowAreDropped)
{
    Recorder a, b;
    HWND ha = makeWindow(a), hb = makeWindow(b);
    PostMessage(ha, WM_USER, 0, 0);
    PostMessage(hb, WM_USER, 0, 0);
    DestroyWindow(ha);
    // Two messages were queued, and destroying the first window removed only its own.
    EXPECT_EQ(PendingMessageCount(), 1);
    ProcessMessages();
    EXPECT_TRUE(a.log.empty());
    EXPECT_EQ(b.log.size(), 1u);
    DestroyWindow(hb);
}

TEST(Messages, PeekAndQuit)
{
    Recorder r;
    HWND h = makeWindow(r);
    PostMessage(h, WM_USER + 7, 1, 2);
    PostMessage(h, WM_TIMER, 3, 0);
    MSG m;
    // The filter passes over the older message, and false leaves the timer message in the queue.
    EXPECT_TRUE(PeekMessage(m, h, WM_TIMER, WM_TIMER, false));
    EXPECT_EQ(m.wParam, 3u);
    // Zero for the window and the range accepts any message, so the oldest one is taken, this time
    // for good.
    EXPECT_TRUE(PeekMessage(m, 0, 0, 0, true));
    EXPECT_EQ(m.message, WM_USER + 7u);
    EXPECT_EQ(DispatchMessage(m), 2);
    PostQuitMessage(3);
    PostMessage(h, WM_USER, 0, 0);
    EXPECT_EQ(ProcessMessages(), 1);  // the timer message; the quit stops delivery
    EXPECT_TRUE(PeekMessage(m, 0, WM_QUIT, WM_QUIT, true));
    EXPECT_EQ(m.wParam, 3u);
    // Delivers the message posted after the quit, so that the next test starts with an empty
    // queue.
    ProcessMessages();
    DestroyWindow(h);
}

TEST(Messages, TimersPostTimerMessagesById)
{
    app();
    struct Timed {
        HWND h = 0;
        int ticks = 0;
    } t;
    // On the third tick the handler stops the timer and ends the loop with code 0. It reads t.h,
    // which is set by then because ticks arrive only once the loop runs.
    t.h = AllocateHWnd([&t](TMessage& m) {
        if (m.Msg == WM_TIMER && m.WParam == 9 && ++t.ticks == 3) {
            KillTimer(t.h, 9);
            QCoreApplication::exit(0);
        }
    });
    EXPECT_EQ(SetTimer(t.h, 9, 1), 9u);
    // An interval of 0 is refused, and the running timer 9 goes on, as the three ticks below show.
    EXPECT_EQ(SetTimer(t.h, 9, 0), 0u);
    EXPECT_EQ(SetTimer(12345678, 1, 10), 0u);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // a guard, not a measurement
    // Code 0 can come only from the tick handler; the guard ends the loop with 1.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(t.ticks, 3);
    EXPECT_FALSE(KillTimer(t.h, 9));
    DeallocateHWnd(t.h);
}

}  // namespace
