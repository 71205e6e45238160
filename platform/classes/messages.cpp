// Window handles and the message queue.
#include "platform/classes/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One entry of the window table. The procedure may be empty; SendMessage then answers 0.
struct Window {
    std::string className;
    std::string caption;
    TWndProc proc;
};

// Posted to the pump object so that queued messages are delivered from the event loop.
const QEvent::Type PumpEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

// Receives the PumpEvent that schedule() posts and turns it into one delivery round on the thread
// that created the object.
class Pump : public QObject {
public:
    bool event(QEvent* e) override;
};

// The state shared by all functions here. Messages enter the queue through PostMessage,
// PostQuitMessage or a timer's timeout and leave through deliverQueued or PeekMessage; destroying
// a window or killing a timer purges its entries. The mutex is recursive because a thread already
// holding it may enter another function that locks it again.
struct Table {
    std::recursive_mutex m;  // guards windows, queue and the pump flag
    std::map<HWND, Window> windows;
    HWND nextHandle = 1;
    std::deque<MSG> queue;
    // True from the posting of a PumpEvent until Pump::event starts handling it, so a burst of
    // posts costs one event.
    bool pumpPosted = false;
    Pump* pump = nullptr;  // lives on the thread of the first window
    std::map<std::pair<HWND, uintptr_t>, std::unique_ptr<QTimer>> timers;
};

Table& table()
{
    // Never deleted, so code that runs during static destruction can still reach the table.
    static Table* t = new Table;
    return *t;
}

// The pump belongs to the application's thread; it is made there on first need.
void ensurePump(Table& t)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A QObject belongs to the thread that constructs it, so the pump is made only when the caller
    // is on the application's thread. Elsewhere, or before an application object exists, it stays
    // null and queued messages wait for a later call or for ProcessMessages.
    if (!t.pump && app && QThread::currentThread() == app->thread()) t.pump = new Pump;
}

// Asks the event loop for one delivery round unless one is already asked for.
void schedule(Table& t)
{
    if (t.pumpPosted || !t.pump) return;
    t.pumpPosted = true;
    // postEvent may be called from any thread and takes ownership of the event.
    QCoreApplication::postEvent(t.pump, new QEvent(PumpEvent));
}

// Scans from the oldest message, so the first match in posting order wins. A message that the
// filter skips keeps its place in the queue.
bool takeMessage(MSG& msg, HWND wnd, uint32_t lo, uint32_t hi, bool remove)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
        if (wnd && it->hwnd != wnd) continue;
        // The bounds are inclusive: lo = hi = 0x0113 takes only WM_TIMER, while 0 and 0 turn the
        // filter off.
        if ((lo || hi) && (it->message < lo || it->message > hi)) continue;
        msg = *it;
        if (remove) t.queue.erase(it);
        return true;
    }
    return false;
}

// Loops until the queue is empty or WM_QUIT is at its front, so messages posted by the handlers
// are delivered in the same round.
int deliverQueued()
{
    int n = 0;
    while (true) {
        MSG msg;
        {
            Table& t = table();
            std::lock_guard<std::recursive_mutex> lock(t.m);
            if (t.queue.empty() || t.queue.front().message == WM_QUIT) break;
            msg = t.queue.front();
            t.queue.pop_front();
        }
        // Runs with the lock released, so a long handler doesn't block other threads that post.
        // The message has already left the queue, so a nested round started by the handler can't
        // deliver it twice.
        DispatchMessage(msg);
        ++n;
    }
    return n;
}

bool Pump::event(QEvent* e)
{
    if (e->type() != PumpEvent) return QObject::event(e);
    {
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.m);
        // Cleared before delivery: a handler may run a nested event loop, and messages posted
        // meanwhile need a fresh PumpEvent to get through.
        t.pumpPosted = false;
    }
    deliverQueued();
    return true;
}

}  // namespace

HWND CreateWindowHandle(const std::string& ClassName, const std::string& Caption, TWndProc Proc)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    ensurePump(t);
    // The cap also ensures that the search below finds a free handle.
    if (t.windows.size() >= 1000000) throw EOutOfResources("Too many windows");
    // Handles are not reused soon: a stale handle must not reach a new window.
    HWND h = t.nextHandle;
    // Steps over handles in use and wraps to 1 after INT32_MAX, so 0 and negative values are never
    // given out. With nextHandle 5 and windows 5 and 6 alive, h becomes 7 and nextHandle 8.
    for (int tries = 0; t.windows.count(h) || h <= 0; ++tries) {
        h = h <= 0 || h == INT32_MAX ? 1 : h + 1;
        if (tries > 2000000) throw EOutOfResources("Too many windows");
    }
    t.nextHandle = h == INT32_MAX ? 1 : h + 1;
    t.windows[h] = Window{ClassName, Caption, std::move(Proc)};
    return h;
}

HWND AllocateHWnd(TWndMethod Method)
{
    return CreateWindowHandle("TPUtilWindow", std::string(),
                              [Method](HWND, uint32_t msg, WPARAM w, LPARAM l) -> LRESULT {
                                  TMessage m;
                                  m.Msg = msg;
                                  m.WParam = w;
                                  m.LParam = l;
                                  if (Method) Method(m);
                                  return m.Result;
                              });
}

void DeallocateHWnd(HWND Wnd) { DestroyWindow(Wnd); }

// Sends no message to the window; its procedure isn't told.
bool DestroyWindow(HWND Wnd)
{
    Table& t = table();
    // Declared outside the locked block, so the timers are stopped and destroyed after the lock is
    // released.
    std::vector<std::unique_ptr<QTimer>> timers;
    {
        std::lock_guard<std::recursive_mutex> lock(t.m);
        auto it = t.windows.find(Wnd);
        if (it == t.windows.end()) return false;
        // Keep the procedure alive until this call returns: it may be running now.
        TWndProc proc = std::move(it->second.proc);
        t.windows.erase(it);
        for (auto ti = t.timers.begin(); ti != t.timers.end();) {
            if (ti->first.first == Wnd) {
                timers.push_back(std::move(ti->second));
                ti = t.timers.erase(ti);
            } else {
                ++ti;
            }
        }
        // Without this purge, queued messages for the dead handle would still be counted and
        // returned by PeekMessage.
        for (auto qi = t.queue.begin(); qi != t.queue.end();) {
            if (qi->hwnd == Wnd)
                qi = t.queue.erase(qi);
            else
                ++qi;
        }
    }
    for (auto& tm : timers) tm->stop();
    return true;
}

bool IsWindow(HWND Wnd)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    return Wnd != 0 && t.windows.count(Wnd) != 0;
}

HWND FindWindow(const std::string& ClassName, const std::string& Caption)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    // The map is ordered by handle, so the match with the lowest handle is returned, which after a
    // wrap need not be the oldest window.
    for (auto& [h, w] : t.windows)
        if ((ClassName.empty() || w.className == ClassName) && (Caption.empty() || w.caption == Caption))
            return h;
    return 0;
}

std::string GetWindowText(HWND Wnd)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    auto it = t.windows.find(Wnd);
    // An unknown handle and an empty caption give the same result; IsWindow tells them apart.
    return it == t.windows.end() ? std::string() : it->second.caption;
}

bool SetWindowText(HWND Wnd, const std::string& Text)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    auto it = t.windows.find(Wnd);
    if (it == t.windows.end()) return false;
    it->second.caption = Text;
    return true;
}

std::string GetClassName(HWND Wnd)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    auto it = t.windows.find(Wnd);
    return it == t.windows.end() ? std::string() : it->second.className;
}

bool SetWindowProc(HWND Wnd, TWndProc Proc)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    auto it = t.windows.find(Wnd);
    if (it == t.windows.end()) return false;
    // A call already running goes on with the copy SendMessage took; the next message gets the new
    // procedure.
    it->second.proc = std::move(Proc);
    return true;
}

LRESULT DefWindowProc(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

namespace {
std::atomic<TCallWndProcHook> gCallWndProcHook{nullptr};
}

void SetCallWndProcHook(TCallWndProcHook Hook) { gCallWndProcHook = Hook; }

void CallWndProcHook(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    // Loaded once, so a hook removed between the test and the call can't lead to a call through
    // null.
    if (TCallWndProcHook h = gCallWndProcHook.load()) h(Wnd, Msg, WParam, LParam);
}

LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    // Comes before the lookup, so the hook also hears of messages to unknown handles.
    CallWndProcHook(Wnd, Msg, WParam, LParam);
    TWndProc proc;
    {
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.m);
        auto it = t.windows.find(Wnd);
        if (it == t.windows.end()) return 0;
        proc = it->second.proc;  // a copy: the window may go away while it runs
    }
    return proc ? proc(Wnd, Msg, WParam, LParam) : 0;
}

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    // Handle 0 is accepted: such a message can be read with PeekMessage, but DispatchMessage drops
    // it.
    if (Wnd != 0 && !t.windows.count(Wnd)) return false;
    t.queue.push_back(MSG{Wnd, Msg, WParam, LParam});
    ensurePump(t);
    schedule(t);
    return true;
}

void PostQuitMessage(int ExitCode)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    // Asks for no delivery round. Once WM_QUIT reaches the front, deliverQueued stops there and
    // later messages wait until PeekMessage removes it.
    t.queue.push_back(MSG{0, WM_QUIT, WPARAM(intptr_t(ExitCode)), 0});
}

bool PeekMessage(MSG& Msg, HWND Wnd, uint32_t MsgMin, uint32_t MsgMax, bool Remove)
{
    return takeMessage(Msg, Wnd, MsgMin, MsgMax, Remove);
}

LRESULT DispatchMessage(const MSG& Msg)
{
    if (Msg.hwnd == 0) return 0;
    return SendMessage(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
}

// Delivers the queue, lets Qt run its events, then delivers again what those events, such as timer
// timeouts, have queued.
int ProcessMessages()
{
    int n = deliverQueued();
    if (QCoreApplication::instance()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        n += deliverQueued();
    }
    return n;
}

int PendingMessageCount()
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    return int(t.queue.size());
}

uintptr_t SetTimer(HWND Wnd, uintptr_t Id, uint32_t ElapseMs)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    // A refused call leaves a timer already running under the same key untouched.
    if (!t.windows.count(Wnd) || ElapseMs == 0) return 0;
    auto key = std::make_pair(Wnd, Id);
    auto& slot = t.timers[key];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        // The timeout only queues WM_TIMER, and the handler runs later from the queue. A handler
        // can therefore kill its own timer without destroying the QTimer while it is emitting.
        QObject::connect(slot.get(), &QTimer::timeout, [Wnd, Id] {
            Table& tt = table();
            std::lock_guard<std::recursive_mutex> l(tt.m);
            if (!tt.windows.count(Wnd)) return;
            // A slow handler thus finds at most one waiting tick rather than a backlog.
            for (const MSG& m : tt.queue)
                if (m.hwnd == Wnd && m.message == WM_TIMER && m.wParam == Id) return;  // one pending
            tt.queue.push_back(MSG{Wnd, WM_TIMER, Id, 0});
            schedule(tt);
        });
    }
    // Starting an active QTimer restarts it with the new interval. QTimer takes an int, so
    // 3000000000 is cut to 2147483647.
    slot->start(int(ElapseMs > uint32_t(INT32_MAX) ? INT32_MAX : ElapseMs));
    return Id;
}

bool KillTimer(HWND Wnd, uintptr_t Id)
{
    Table& t = table();
    std::unique_ptr<QTimer> tm;
    {
        std::lock_guard<std::recursive_mutex> lock(t.m);
        auto it = t.timers.find(std::make_pair(Wnd, Id));
        if (it == t.timers.end()) return false;
        tm = std::move(it->second);
        t.timers.erase(it);
        // Removes a tick that has fired but not been delivered, so it can't arrive after the timer
        // is gone.
        for (auto qi = t.queue.begin(); qi != t.queue.end();) {
            if (qi->hwnd == Wnd && qi->message == WM_TIMER && qi->wParam == Id)
                qi = t.queue.erase(qi);
            else
                ++qi;
        }
    }
    tm->stop();
    return true;
}
