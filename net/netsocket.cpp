// The asynchronous socket component and its layers.
#include "net/netsocket.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Serials tag the notifications of one descriptor. Zero is skipped on wrap, so after 4294967295
// comes 1, because InternalClose sets serial_ to 0 to mean that no connection is current.
uint32_t nextSerial()
{
    static uint32_t serial = 0;
    if (++serial == 0) serial = 1;
    return serial;
}

// Handles wrap past zero too: dnsHandle_ uses 0 for "no lookup running", and a real handle of 0
// would make its answer be ignored.
uint32_t nextLookupHandle()
{
    static uint32_t handle = 0;
    if (++handle == 0) handle = 1;
    return handle;
}

// Sends the bytes still queued at a graceful close, then shuts the sending side down and
// reads what the peer still sends until it closes (or a time limit passes), so that closing
// with unread bytes never turns into a reset that would discard the bytes just sent.
class GracefulCloser : public QObject {
public:
    // Takes ownership of the descriptor and of itself: finish() schedules the deletion, and the
    // destructor closes the descriptor. The first sendMore() runs at once, so a short tail often
    // goes out before the event loop is reached.
    GracefulCloser(int fd, std::string pending) : fd_(fd), pending_(std::move(pending))
    {
        write_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        read_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        // Reading waits until the sending side is shut down; sendMore() turns it on then.
        read_->setEnabled(false);
        QObject::connect(write_, &QSocketNotifier::activated, this, [this] { sendMore(); });
        QObject::connect(read_, &QSocketNotifier::activated, this, [this] { drain(); });
        // One limit of 15 seconds covers both sending and draining, so a peer that neither reads
        // nor closes cannot hold the descriptor for good.
        QTimer::singleShot(15000, this, [this] { finish(); });
        sendMore();
    }
    ~GracefulCloser() override
    {
        // The notifiers go before the descriptor is closed, since they must not watch a number the
        // system may hand out again.
        delete write_;
        delete read_;
        if (fd_ >= 0) ::close(fd_);
    }

    // From this call on the descriptor belongs to the closer, and the caller must neither use nor
    // close it.
    static void Start(int fd, std::string pending)
    {
        if (!QCoreApplication::instance()) {
            // No event loop to finish the work: hand what the kernel takes and close.
            if (!pending.empty())
                (void)::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            return;
        }
        new GracefulCloser(fd, std::move(pending));
    }

private:
    // Sends until the queue is empty or the kernel takes no more. With 10000 bytes pending and
    // 4000 taken, the front is erased and the remaining 6000 are tried at once; a full buffer
    // leaves them for the next write notification.
    void sendMore()
    {
        while (!pending_.empty()) {
            ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                pending_.erase(0, size_t(n));
                continue;
            }
            // The write notifier is still enabled here, so these cases are tried again from the
            // event loop.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            finish();  // the peer is gone: nothing more can be delivered
            return;
        }
        // An idle socket is nearly always writable, so a notifier left on with nothing to send
        // would fire without end.
        write_->setEnabled(false);
        ::shutdown(fd_, SHUT_WR);
        read_->setEnabled(true);
    }
    // The bytes read are thrown away. Only the end matters: recv returns 0 when the peer has
    // closed, and a hard error ends the wait in the same way.
    void drain()
    {
        char buf[4096];
        while (true) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            finish();
            return;
        }
    }
    void finish()
    {
        // The time limit and a notifier can both lead here, and the timer may fire between this
        // call and the actual deletion, so only the first call counts.
        if (done_) return;
        done_ = true;
        write_->setEnabled(false);
        read_->setEnabled(false);
        // Deletion is deferred because this runs inside a signal of a notifier the object owns, or
        // even inside its own constructor.
        deleteLater();
    }

    int fd_;
    std::string pending_;
    QSocketNotifier* write_ = nullptr;
    QSocketNotifier* read_ = nullptr;
    bool done_ = false;
};

}  // namespace

// Results of one lookup, shared by the socket and the worker thread. The worker fills it before
// posting its message and the socket reads it only on receiving that message, so it needs no lock.
struct TCustomNetSocket::LookupJob {
    std::vector<std::string> addresses;
    std::string hostName;
    int32_t error = 0;
};

bool TimerIsSet(const TTimeVal& T) { return T.tv_sec != 0 || T.tv_usec != 0; }

void TimerClear(TTimeVal& T) { T = TTimeVal(); }

// Tests equality only, with no ordering. Comparing {1, 0} with {2, 0} gives false for Equal = true
// and true for Equal = false.
bool TimerCmp(const TTimeVal& A, const TTimeVal& B, bool Equal)
{
    bool same = A.tv_sec == B.tv_sec && A.tv_usec == B.tv_usec;
    return same ? Equal : !Equal;
}

void NetWaitForEvents(int Ms)
{
    // A quit message left at the head of the queue stops the delivery but must not make the
    // wait spin: only messages delivered now end it early.
    if (ProcessMessages() > 0) return;
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!app || !d) {
        // Without an event loop nothing can wake the thread early, so the sleep is cut to 50 ms: a
        // request for 100 sleeps 50000 microseconds. Callers loop and test their condition again.
        if (Ms > 0) ::usleep(useconds_t(std::min(Ms, 50)) * 1000);
        return;
    }
    // Sleeps in the event loop until something arrives (a notifier, a posted message) or the
    // wake-up timer fires.
    QTimer wake;
    wake.setSingleShot(true);
    // Zero or a negative time becomes 1 ms. The timer has to run, because the next call blocks
    // until some event arrives.
    wake.start(std::max(1, Ms));
    d->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    ProcessMessages();
}

// ---- construction ---------------------------------------------------------------------------

TCustomNetSocket::TCustomNetSocket(TComponent* AOwner) : TComponent(AOwner)
{
    // Notifications, lookup answers and the delayed close and release all reach the object as
    // messages to this window.
    hWnd_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    if (!hWnd_) throw ESocketException("Cannot create a hidden window for TNetSocket");
    TCustomNetSocket::AssignDefaultValue();
}

TCustomNetSocket::~TCustomNetSocket()
{
    // The flag is raised before anything is torn down, as CancelDnsLookup and InternalClose hold
    // back their events while isDestroying() is true.
    IncludeState(csDestroying);
    // User handlers may run during these steps, and an exception that left a destructor would end
    // the program, so each step swallows its own.
    try {
        CancelDnsLookup();
    } catch (...) {}
    if (state_ != wsClosed) {
        try {
            TCustomNetSocket::InternalClose(true, 0);
        } catch (...) {}
    }
    dropNotifiers();
    // Catches a descriptor still open while the state is already wsClosed, which the branch above
    // passes by. Listen can leave one when an option fails before wsBound is reached.
    if (hSocket_ != INVALID_SOCKET) ::close(hSocket_);
    hSocket_ = INVALID_SOCKET;
    DeleteBufferedData();
    if (hWnd_) DeallocateHWnd(hWnd_);
    hWnd_ = 0;
}

// Runs at construction and again at the end of a close. Clearing the assigned flags means the
// address and port must be set again before the next Connect or Listen, though their old texts
// stay in the fields. It only forgets the descriptor, so the caller must have closed it or passed
// it on.
void TCustomNetSocket::AssignDefaultValue()
{
    sinAddr_ = TNetAddress();
    sinPort_ = 0;
    addrAssigned_ = addrResolved_ = false;
    portAssigned_ = portResolved_ = false;
    protoResolved_ = localPortResolved_ = false;
    // The protocol counts as given, since "tcp" is a usable default, but it is still unresolved
    // and is looked up at the next Connect or Listen.
    protoAssigned_ = true;
    proto_ = 6;
    protoStr_ = "tcp";
    // The type is 1 for a stream, 2 for datagrams and 3 for a raw socket; it decides which system
    // calls are used throughout.
    type_ = 1;
    localPortStr_ = "0";
    localAddrStr_ = "0.0.0.0";
    LingerOnOff = wsLingerOn;
    LingerTimeout = 0;
    hSocket_ = INVALID_SOCKET;
    selectMask_ = 0;
    state_ = wsClosed;
    allSent_ = true;
    paused_ = false;
    closeInvoked_ = false;
    readCount_ = 0;
}

// ---- properties -----------------------------------------------------------------------------

// The remote address, port and protocol: a change is refused unless closed (setting the text
// it already holds is accepted), and a new text must be resolved again.
void TCustomNetSocket::setRemoteText(std::string& Field, bool& Resolved, bool& Assigned,
                                     const std::string& Value, const char* Name)
{
    // Trimming comes before the comparison, so " 80 " is accepted on an open socket whose port is
    // "80", while "81" is refused.
    std::string v = Trim(Value);
    if (state_ != wsClosed) {
        if (v == Field) return;
        RaiseException(std::string("Cannot change ") + Name + " if not closed");
        return;
    }
    Field = v;
    Resolved = false;
    Assigned = true;
}

void TCustomNetSocket::SetAddr(const std::string& Value)
{
    setRemoteText(addrStr_, addrResolved_, addrAssigned_, Value, "Addr");
}
void TCustomNetSocket::SetPort(const std::string& Value)
{
    setRemoteText(portStr_, portResolved_, portAssigned_, Value, "Port");
}
void TCustomNetSocket::SetProto(const std::string& Value)
{
    setRemoteText(protoStr_, protoResolved_, protoAssigned_, Value, "Proto");
}

void TCustomNetSocket::SetLocalAddr(const std::string& Value)
{
    if (state_ != wsClosed) {
        RaiseException("Cannot change LocalAddr if not closed");
        return;
    }
    std::string v = Trim(Value);
    localAddrStr_ = v.empty() ? std::string("0.0.0.0") : v;
}

void TCustomNetSocket::SetLocalPort(const std::string& Value)
{
    if (state_ != wsClosed) {
        RaiseException("Cannot change LocalPort if not closed");
        return;
    }
    localPortStr_ = Value;
    localPortResolved_ = false;
}

// sendFlags_ holds the system's flag bits, which RealSend and SendTo pass on as they are; this
// maps them back to the property's values.
TSocketSendFlags TCustomNetSocket::GetSendFlags() const
{
    if (sendFlags_ == 0) return wsSendNormal;
    if (sendFlags_ == MSG_OOB) return wsSendUrgent;
    throw ESocketException("Invalid internal SendFlags");
}

void TCustomNetSocket::SetSendFlags(TSocketSendFlags Value)
{
    switch (Value) {
        case wsSendNormal: sendFlags_ = 0; break;
        case wsSendUrgent: sendFlags_ = MSG_OOB; break;
        default: RaiseException("Invalid SendFlags");
    }
}

// ---- errors ---------------------------------------------------------------------------------

int32_t TCustomNetSocket::setLastErrno()
{
    // Must run straight after the failed call, because any library call in between may overwrite
    // errno.
    int32_t code = SocketErrorFromErrno(errno);
    NetSocketSetLastError(code);
    return code;
}

// Reports the last stored error, so callers store it first. It returns normally when OnError is
// assigned and throws otherwise; every caller therefore needs its own return after it, and must
// assume that the socket may be closed by then.
void TCustomNetSocket::SocketError(const std::string& FunctionName)
{
    int32_t code = NetSocketGetLastError();
    std::string line =
        "Error " + std::to_string(code) + " in function " + FunctionName + "\r\n" + NetSocketErrorDesc(code);
    // These two codes mean that the connection is gone, so the descriptor is closed here. Calling
    // Send in any state but wsConnected ends up here too, which drops a connection attempt still
    // under way.
    if (code == WSAECONNRESET || code == WSAENOTCONN) {
        dropNotifiers();
        if (hSocket_ != INVALID_SOCKET) ::close(hSocket_);
        hSocket_ = INVALID_SOCKET;
        // The closed event fires before the state changes, so its handler still sees the old
        // state, but no descriptor.
        if (state_ != wsClosed) TriggerSessionClosed(uint16_t(code));
        ChangeState(wsClosed);
    }
    lastError_ = code;
    RaiseException(line);
}

void TCustomNetSocket::RaiseExceptionAlways(const std::string& Msg) { throw ESocketException(Msg); }

// Errors take one of two routes: with OnError assigned the text is kept and the event fired, and
// the call returns; without it the exception is thrown. Code after a call must be correct for
// both.
void TCustomNetSocket::RaiseException(const std::string& Msg)
{
    lastErrorText_ = Msg;
    if (OnError) {
        TriggerError();
        return;
    }
    throw ESocketException(Msg);
}

// Last stop for exceptions that escape a message handler. The connection is aborted unless the
// OnBgException handler clears canClose, and failures of the handler or of the abort go no
// further.
void TCustomNetSocket::HandleBackGroundException(std::exception& E)
{
    bool canClose = true;
    if (OnBgException) {
        try {
            OnBgException(this, &E, canClose);
        } catch (...) {}
    }
    if (canClose) {
        try {
            Abort();
        } catch (...) {}
    }
}

// ---- triggers -------------------------------------------------------------------------------

bool TCustomNetSocket::TriggerDataAvailable(uint16_t Error)
{
    // False tells ASyncReceive that nobody will read the bytes, so that it discards them itself.
    if (!OnDataAvailable) return false;
    OnDataAvailable(this, Error);
    return true;
}

void TCustomNetSocket::TriggerSessionAvailable(uint16_t Error) { OnSessionAvailable(this, Error); }
void TCustomNetSocket::TriggerSessionConnected(uint16_t Error) { OnSessionConnected(this, Error); }
void TCustomNetSocket::TriggerSessionClosed(uint16_t Error) { OnSessionClosed(this, Error); }
void TCustomNetSocket::TriggerDataSent(uint16_t Error) { OnDataSent(this, Error); }
void TCustomNetSocket::TriggerChangeState(TSocketState OldState, TSocketState NewState)
{
    OnChangeState(this, OldState, NewState);
}
void TCustomNetSocket::TriggerDNSLookupDone(uint16_t Error) { OnDnsLookupDone(this, Error); }
void TCustomNetSocket::TriggerError() { OnError(this); }

void TCustomNetSocket::ChangeState(TSocketState NewState)
{
    TSocketState old = state_;
    // The new state is stored before the event, so a handler that reads the state, or closes the
    // socket, works from the new value.
    state_ = NewState;
    TriggerChangeState(old, NewState);
}

// ---- readiness ------------------------------------------------------------------------------

void TCustomNetSocket::openNotifiers()
{
    dropNotifiers();
    // A new serial makes messages still queued for an earlier descriptor fail the test in
    // WMASyncSelect.
    serial_ = nextSerial();
    readPosted_ = readSincePost_ = writeWanted_ = eofPosted_ = connectSeen_ = false;
    // Without an application object there are no notifiers, and armNotifiers then does nothing;
    // the socket works only through direct calls.
    if (hSocket_ == INVALID_SOCKET || !QCoreApplication::instance()) return;
    readNotifier_ = std::make_unique<QSocketNotifier>(hSocket_, QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(hSocket_, QSocketNotifier::Write);
    // Notifiers are created enabled. They stay off until armNotifiers decides, since selectMask_
    // and the state are not yet set for this connection.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { onReadReady(); });
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { onWriteReady(); });
}

void TCustomNetSocket::dropNotifiers()
{
    // A notifier must stop watching before its descriptor is closed.
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    readNotifier_.reset();
    writeNotifier_.reset();
}

// Works out both notifiers from the current state. Call it after any change to the state, the
// mask, the pause flag or the posted flags; a missed call can leave the socket deaf.
void TCustomNetSocket::armNotifiers()
{
    if (!readNotifier_ || hSocket_ == INVALID_SOCKET) return;
    bool active = !paused_ && selectMask_ != 0;
    // Readiness is a level, not an edge: unread bytes would fire the notifier over and over. One
    // posted notification therefore blocks further watching until it is handled. While a connect
    // is pending, reads wait for connectSeen_.
    bool wantRead = active && !readPosted_ && !eofPosted_ &&
                    (selectMask_ & (FD_READ | FD_ACCEPT | FD_CLOSE)) &&
                    ((state_ != wsConnecting && state_ != wsOpened) || connectSeen_);
    // Writability is watched only to learn the outcome of a connect or to continue a blocked send,
    // as it holds nearly all the time otherwise.
    bool wantWrite =
        active && (selectMask_ & (FD_WRITE | FD_CONNECT)) && (state_ == wsConnecting || writeWanted_);
    readNotifier_->setEnabled(wantRead);
    writeNotifier_->setEnabled(wantWrite);
}

void TCustomNetSocket::PostNotification(uint32_t Events, int32_t Error)
{
    // The error goes into the high 16 bits and the events into the low 16: error 5 with events
    // 0x21 gives 0x00050021. The serial travels along so that a late message can be told from one
    // for the current connection.
    PostMessage(hWnd_, WM_ASYNCSELECT, WPARAM(serial_),
                LPARAM((uint32_t(uint16_t(Error)) << 16) | (Events & 0xFFFF)));
}

// Turns raw readiness into one posted notification. Handlers then run from the message queue and
// not inside the notifier's signal.
void TCustomNetSocket::onReadReady()
{
    readNotifier_->setEnabled(false);
    if (hSocket_ == INVALID_SOCKET || readPosted_) return;
    // A listening stream socket has no data to peek at; readiness there means a connection waiting
    // to be accepted.
    if (state_ == wsListening && type_ != 2) {
        readPosted_ = true;
        PostNotification(FD_ACCEPT, 0);
        return;
    }
    char c;
    // Data and the peer's close both show up as read readiness. Peeking one byte tells them apart
    // and leaves the data in place for the handler.
    ssize_t n = ::recv(hSocket_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    // For datagrams, zero is a valid empty packet and not the end of a connection, so it is
    // reported as data.
    if (n > 0 || (n == 0 && type_ == 2)) {
        readPosted_ = true;
        readSincePost_ = false;
        PostNotification(FD_READ, 0);
    } else if (n == 0) {
        readPosted_ = eofPosted_ = true;
        PostNotification(FD_CLOSE, 0);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        // Nothing was there after all, so watching simply goes on.
        armNotifiers();
    } else {
        int32_t code = SocketErrorFromErrno(errno);
        readPosted_ = eofPosted_ = true;
        PostNotification(FD_CLOSE, code);
    }
}

void TCustomNetSocket::onWriteReady()
{
    writeNotifier_->setEnabled(false);
    if (hSocket_ == INVALID_SOCKET) return;
    if (state_ == wsConnecting) {
        int err = 0;
        socklen_t len = sizeof err;
        // A non-blocking connect leaves its outcome in SO_ERROR: 0 means connected, anything else
        // is the reason it failed.
        if (::getsockopt(hSocket_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        int32_t code = SocketErrorFromErrno(err);
        // The notification makes the socket wsConnected and fires the event from the queue.
        writeWanted_ = false;
        // Success also reports FD_WRITE, so the same message that announces the connection then
        // runs TryToSend and, with nothing queued, fires the data-sent event.
        PostNotification(code ? FD_CONNECT : (FD_CONNECT | FD_WRITE), code);
        if (code == 0) {
            connectSeen_ = true;  // reads are watched from now on
            armNotifiers();
        }
        return;
    }
    writeWanted_ = false;
    PostNotification(FD_WRITE, 0);
}

// ---- messages -------------------------------------------------------------------------------

void TCustomNetSocket::WndProc(TMessage& MsgRec)
{
    // Handlers run below this point. An Exception from them is turned into a background error, so
    // it does not unwind through the code that dispatches messages.
    try {
        HandleMessage(MsgRec);
    } catch (Exception& e) {
        HandleBackGroundException(e);
    }
}

void TCustomNetSocket::HandleMessage(TMessage& MsgRec)
{
    switch (MsgRec.Msg) {
        case WM_ASYNCSELECT: WMASyncSelect(MsgRec); break;
        case WM_ASYNCGETHOSTBYNAME: WMAsyncGetHostByName(MsgRec); break;
        case WM_ASYNCGETHOSTBYADDR: WMAsyncGetHostByAddr(MsgRec); break;
        case WM_CLOSE_DELAYED: Close(); break;
        case WM_SOCKET_RELEASE: Free(); break;
        case WM_TEST_EXCEPTION: throw ESocketException("Test exception in NetSocket");
        default: MsgRec.Result = DefWindowProc(hWnd_, MsgRec.Msg, MsgRec.WParam, MsgRec.LParam);
    }
}

void TCustomNetSocket::WMASyncSelect(TMessage& Msg)
{
    // Drops messages that outlived their connection. Close sets serial_ to 0 and a new descriptor
    // gets a new number, so an old notification cannot touch a later connection.
    if (uint32_t(Msg.WParam) != serial_ || hSocket_ == INVALID_SOCKET) return;
    const uint32_t events = uint32_t(Msg.LParam) & 0xFFFF;
    const uint16_t error = uint16_t(uint32_t(Msg.LParam) >> 16);
    if (paused_) {
        // Kept for when the socket resumes: nothing is lost while paused.
        if (events & (FD_READ | FD_CLOSE | FD_ACCEPT)) readPosted_ = false;
        eofPosted_ = false;
        return;
    }
    const uint32_t serial = serial_;
    // Any handler may close the socket, or close it and connect again. Each step that can run one
    // is followed by this test, so that the remaining events of an old message are not applied to
    // a new connection.
    auto sameConnection = [&] { return serial_ == serial && hSocket_ != INVALID_SOCKET; };

    if (events & FD_CONNECT) {
        // The state test keeps a repeated FD_CONNECT from firing the connected event twice.
        if (state_ != wsConnected) {
            ChangeState(wsConnected);
            TriggerSessionConnected(error);
        }
        // A failed connect is announced through the connected event with its error code and only
        // then closed, so the handler sees wsConnected even for a failure.
        if (error && state_ != wsClosed) Close();
        if (!sameConnection()) return;
        armNotifiers();
    }
    if (events & FD_READ) {
        readPosted_ = false;
        if (state_ != wsConnected) {
            ChangeState(wsConnected);
            TriggerSessionConnected(error);
        }
        // Comparing recvCalls_ before and after shows whether the handler read at all, which
        // decides whether watching may start again.
        uint64_t before = recvCalls_;
        ASyncReceive(error, ComponentOptions);
        if (!sameConnection()) return;
        // Read readiness is watched again only after a read: a handler that leaves the bytes
        // waiting is told again after its next read, not in a loop.
        if (recvCalls_ != before || readSincePost_) armNotifiers();
    }
    if (events & FD_WRITE) {
        TryToSend();
        if (!sameConnection() && state_ == wsClosed) return;
        // TryToSend leaves one drained buffer in the queue for reuse, so "all sent" is either an
        // empty list or a single buffer with nothing unsent.
        if (bufList_.empty() || (bufList_.size() == 1 && bufList_.front()->Unsent() == 0))
            TriggerDataSent(error);
        if (!sameConnection()) return;
    }
    if (events & FD_ACCEPT) {
        readPosted_ = false;
        TriggerSessionAvailable(error);
        if (!sameConnection()) return;
        armNotifiers();
    }
    if (events & FD_CLOSE) {
        readPosted_ = false;
        if (state_ == wsConnecting) return;
        // Bytes that arrived before the close are delivered first. The no-loop option is masked
        // out because no later read notification will come for the rest.
        ASyncReceive(0, TNetSocketOptions(ComponentOptions & ~SocketOption(wsoNoReceiveLoop)));
        // The flag is set before the event, so that the Close below, or one made by the handler,
        // does not announce the end a second time.
        if (!closeInvoked_) {
            closeInvoked_ = true;
            TriggerSessionClosed(error);
        }
        if (state_ != wsClosed) Close();
    }
}

void TCustomNetSocket::ASyncReceive(uint16_t Error, TNetSocketOptions MySocketOptions)
{
    // Exceptions from a data handler end at this block; they do not reach
    // HandleBackGroundException or stop the caller's remaining work.
    try {
        // Repeats the event while bytes remain. With 5000 bytes waiting and a handler that reads
        // 2000 at a time, it runs for 5000, 3000 and 1000, then stops at 0 if nothing more has
        // arrived.
        while (hSocket_ != INVALID_SOCKET || GetRcvdCount() > 0) {
            lastError_ = 0;
            uint64_t before = recvCalls_;
            int32_t readBefore = readCount_;
            if (!TriggerDataAvailable(Error) && hSocket_ != INVALID_SOCKET) {
                // With no handler the bytes are discarded, up to 1024 a pass, so that they cannot
                // hide the peer's close behind them. This bypasses recvFromSocket and therefore
                // keeps the read counters itself.
                char junk[1024];
                ssize_t n = ::recv(hSocket_, junk, sizeof junk, MSG_DONTWAIT);
                ++recvCalls_;
                readSincePost_ = true;
                if (n < 0) {
                    int32_t code = setLastErrno();
                    // Finding nothing to read is normal on a non-blocking socket and is not kept
                    // as an error.
                    lastError_ = code == WSAEWOULDBLOCK ? 0 : code;
                    break;
                }
            }
            if (MySocketOptions & SocketOption(wsoNoReceiveLoop)) break;
            if (lastError_ != 0) break;
            if (hSocket_ == INVALID_SOCKET && GetRcvdCount() <= 0) break;
            int32_t count = GetRcvdCount();
            if (count <= 0) break;
            // A pass that took nothing ends the loop: the handler left the bytes for later.
            if (recvCalls_ == before && readCount_ == readBefore) break;
        }
    } catch (...) {}
}

// ---- sending --------------------------------------------------------------------------------

void TCustomNetSocket::PutDataInSendBuffer(const void* Data, int32_t Len)
{
    if (Len <= 0) return;
    const auto* p = static_cast<const unsigned char*>(Data);
    if (bufList_.empty()) bufList_.push_back(std::make_unique<TBuffer>(bufSize_));
    // The last buffer is filled before a new one is added. If it takes 100 of 250 bytes, the loop
    // goes on from p + 100 with 150 left, so the bytes keep their order across buffers.
    int32_t done = bufList_.back()->Write(p, Len);
    while (done < Len) {
        bufList_.push_back(std::make_unique<TBuffer>(bufSize_));
        done += bufList_.back()->Write(p + done, Len - done);
    }
}

void TCustomNetSocket::PutStringInSendBuffer(const std::string& Str)
{
    PutDataInSendBuffer(Str.data(), int32_t(Str.size()));
}

void TCustomNetSocket::DeleteBufferedData() { bufList_.clear(); }

int64_t TCustomNetSocket::BufferedByteCount() const
{
    int64_t n = 0;
    for (const auto& b : bufList_) n += b->Unsent();
    return n;
}

// Queues the data and sends what the kernel takes now. The result is the number of bytes queued,
// not sent: Len even if all of it is still waiting. Later failures show up as a closed event or
// through SocketError.
int32_t TCustomNetSocket::Send(const void* Data, int32_t Len)
{
    if (state_ != wsConnected) {
        NetSocketSetLastError(WSAENOTCONN);
        SocketError("Send");
        return -1;
    }
    allSent_ = false;
    int32_t result = 0;
    if (Len > 0) {
        PutDataInSendBuffer(Data, Len);
        result = Len;
    }
    TryToSend();
    // When everything went out at once no write readiness is awaited, so the notification is
    // posted by hand; without it the data-sent event would not fire. A zero-length Send gets its
    // event this way too.
    if (BufferedByteCount() == 0 && hSocket_ != INVALID_SOCKET) PostNotification(FD_WRITE, 0);
    return result;
}

int32_t TCustomNetSocket::SendStr(const std::string& Str)
{
    if (Str.empty()) return 0;
    return Send(Str.data(), int32_t(Str.size()));
}

// Sends from the front of the queue until it is empty, the kernel is full or an error occurs.
// Bytes leave the queue only after RealSend has reported them taken.
void TCustomNetSocket::TryToSend()
{
    if (hSocket_ == INVALID_SOCKET || bufList_.empty()) return;
    while (!bufList_.empty()) {
        TBuffer& b = *bufList_.front();
        int32_t len;
        const unsigned char* p = b.Peek(len);
        // Drained buffers are dropped, except the last one, which is kept for the next
        // PutDataInSendBuffer.
        if (len == 0) {
            if (bufList_.size() > 1) {
                bufList_.pop_front();
                continue;
            }
            allSent_ = true;
            return;
        }
        int32_t n = RealSend(p, len);
        if (n == 0) return;
        if (n > 0) {
            b.Remove(n);
            // A short count means that the kernel's buffer is full. With 1000 offered and 600
            // taken, the other 400 stay at the front until the write notifier fires.
            if (n < len) {
                writeWanted_ = true;
                armNotifiers();
                return;
            }
            continue;
        }
        int32_t code = NetSocketGetLastError();
        // The connection is lost. closeInvoked_ is set so that InternalClose stays silent, and the
        // closed event is fired here instead, once the object is closed and back at its defaults.
        if (code == WSAECONNRESET || code == WSAENOTSOCK || code == WSAENOTCONN || code == WSAEINVAL ||
            code == WSAECONNABORTED) {
            closeInvoked_ = true;
            DeleteBufferedData();
            InternalClose(false, uint16_t(code));
            TriggerSessionClosed(uint16_t(code));
            return;
        }
        // Not a failure: the queue is left as it is and the write notifier carries on.
        if (code == WSAEWOULDBLOCK) {
            writeWanted_ = true;
            armNotifiers();
            return;
        }
        SocketError("TryToSend failed");
        return;
    }
    allSent_ = true;
}

int32_t TCustomNetSocket::RealSend(const void* Data, int32_t Len)
{
    ssize_t n;
    if (type_ == 2) {
        // Each datagram goes to the address held in sinAddr_ and sinPort_, as the socket itself is
        // not connected in the kernel.
        sockaddr_storage sa;
        unsigned len = sinAddr_.Fill(sa, sinPort_);
        n = ::sendto(hSocket_, Data, size_t(Len), sendFlags_ | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa),
                     len);
    } else {
        // MSG_NOSIGNAL turns a write to a broken connection into an error code; otherwise SIGPIPE
        // would end the process.
        n = ::send(hSocket_, Data, size_t(Len), sendFlags_ | MSG_NOSIGNAL);
    }
    if (n < 0) {
        setLastErrno();
        return -1;
    }
    if (n > 0) OnSendData(this, int32_t(n));
    return int32_t(n);
}

// Sends directly, bypassing the queue. A full kernel buffer therefore gives -1 with the error
// stored, and neither a retry nor an event follows. A negative Len counts as 0.
int32_t TCustomNetSocket::SendTo(const sockaddr_storage& Dest, int32_t DestLen, const void* Data, int32_t Len)
{
    ssize_t n = ::sendto(hSocket_, Data, size_t(std::max(Len, 0)), sendFlags_ | MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&Dest), socklen_t(DestLen));
    if (n < 0) {
        setLastErrno();
        return -1;
    }
    if (n > 0) OnSendData(this, int32_t(n));
    return int32_t(n);
}

void TCustomNetSocket::Flush()
{
    // Blocks until the queue is empty or the socket is gone. Messages are pumped in between, so
    // handlers run during the call and may close the socket; that is why the state is tested again
    // before each wait.
    while (hSocket_ != INVALID_SOCKET && BufferedByteCount() > 0) {
        TryToSend();
        if (hSocket_ == INVALID_SOCKET || BufferedByteCount() == 0) break;
        MessagePump();
        if (hSocket_ != INVALID_SOCKET && BufferedByteCount() > 0) NetWaitForEvents(100);
    }
}

// ---- receiving ------------------------------------------------------------------------------

// Both receive calls go through here: a read that is not a peek is counted and arms the read
// notification again, whether it got data or an error.
int32_t TCustomNetSocket::recvFromSocket(void* Buffer, int32_t BufferSize, int Flags, sockaddr* From,
                                         socklen_t* FromLen)
{
    if (hSocket_ == INVALID_SOCKET) {
        NetSocketSetLastError(WSAENOTSOCK);
        return -1;
    }
    ssize_t n =
        ::recvfrom(hSocket_, Buffer, size_t(std::max(BufferSize, 0)), Flags | MSG_DONTWAIT, From, FromLen);
    // Arming the notifiers makes other calls that may change errno, so the value of the read is
    // saved and put back before it is translated.
    int savedErrno = errno;
    if ((Flags & MSG_PEEK) == 0) {
        ++recvCalls_;
        readSincePost_ = true;
        // While a notification is still queued, its handler does the arming; doing it here as well
        // would report the same bytes twice.
        if (!readPosted_) armNotifiers();
    }
    if (n < 0) {
        errno = savedErrno;
        setLastErrno();
        return -1;
    }
    return int32_t(n);
}

int32_t TCustomNetSocket::DoRecv(void* Buffer, int32_t BufferSize, int Flags)
{
    return recvFromSocket(Buffer, BufferSize, Flags, nullptr, nullptr);
}

int32_t TCustomNetSocket::DoRecvFrom(void* Buffer, int32_t BufferSize, int Flags, sockaddr_storage& From,
                                     int32_t& FromLen)
{
    // The full size of From is offered whatever FromLen holds, and FromLen is written only on
    // success.
    socklen_t len = sizeof From;
    int32_t n = recvFromSocket(Buffer, BufferSize, Flags, reinterpret_cast<sockaddr*>(&From), &len);
    if (n >= 0) FromLen = int32_t(len);
    return n;
}

// A receive's result: an error is kept for LastError, data adds to the read count.
int32_t TCustomNetSocket::countReceived(int32_t n)
{
    if (n < 0)
        lastError_ = NetSocketGetLastError();
    else
        readCount_ += n;
    return n;
}

int32_t TCustomNetSocket::Receive(void* Buffer, int32_t BufferSize)
{
    return countReceived(DoRecv(Buffer, BufferSize, 0));
}

std::string TCustomNetSocket::ReceiveStr()
{
    int32_t count = GetRcvdCount();
    if (count < 0) return std::string();
    // A count of zero still makes a real read, with room for 255 bytes. Besides taking data that
    // has just arrived, it counts as a read and so lets notifications resume.
    if (count == 0) count = 255;
    std::string s(size_t(count), '\0');
    int32_t n = Receive(s.data(), count);
    // An error and a closed peer both give an empty string; only an error sets lastError_.
    if (n < 1) return std::string();
    s.resize(size_t(n));
    return s;
}

int32_t TCustomNetSocket::ReceiveFrom(void* Buffer, int32_t BufferSize, sockaddr_storage& From,
                                      int32_t& FromLen)
{
    return countReceived(DoRecvFrom(Buffer, BufferSize, 0, From, FromLen));
}

int32_t TCustomNetSocket::PeekData(void* Buffer, int32_t BufferSize)
{
    // A peek neither adds to the read count nor starts read notifications again, so a handler that
    // only peeks still has to read.
    int32_t n = DoRecv(Buffer, BufferSize, MSG_PEEK);
    if (n < 0) lastError_ = NetSocketGetLastError();
    return n;
}

// Returns -1 at design time or on failure and 0 without a socket. For a stream this is what can be
// read now; for datagrams FIONREAD gives the size of the next one only.
int32_t TCustomNetSocket::GetRcvdCount()
{
    if (ComponentState() & csDesigning) return -1;
    if (hSocket_ == INVALID_SOCKET) return 0;
    int count = 0;
    if (::ioctl(hSocket_, FIONREAD, &count) != 0) {
        setLastErrno();
        SocketError("ioctlSocket");
        return -1;
    }
    return count;
}

// ---- connecting -----------------------------------------------------------------------------

void TCustomNetSocket::resolveForConnect(bool includeLocal)
{
    if (!protoResolved_) {
        proto_ = NetSocketResolveProto(protoStr_);
        // Protocol 6 (TCP) gives 1, 17 (UDP) gives 2, and anything else, such as 1 (ICMP), gives a
        // raw socket.
        type_ = proto_ == 6 ? 1 : proto_ == 17 ? 2 : 3;
        protoResolved_ = true;
    }
    if (!portResolved_) {
        // Only the low 16 bits are kept: 65616 & 0xFFFF is 80.
        sinPort_ = uint16_t(NetSocketResolvePort(portStr_, protoStr_) & 0xFFFF);
        portResolved_ = true;
    }
    if (includeLocal && !localPortResolved_) {
        localPortNum_ = uint16_t(NetSocketResolvePort(localPortStr_, protoStr_) & 0xFFFF);
        localPortResolved_ = true;
    }
    if (!addrResolved_) {
        sinAddr_ = NetSocketResolveHostAddress(addrStr_);
        addrResolved_ = true;
    }
}

void TCustomNetSocket::Connect()
{
    if (hSocket_ != INVALID_SOCKET && state_ != wsClosed) {
        RaiseException("Connect: Socket already in use");
        return;
    }
    if (!portAssigned_) {
        RaiseException("Connect: No Port Specified");
        return;
    }
    if (!addrAssigned_) {
        RaiseException("Connect: No IP Address Specified");
        return;
    }
    if (!protoAssigned_) {
        RaiseException("Connect: No Protocol Specified");
        return;
    }
    try {
        resolveForConnect(true);
    } catch (Exception& e) {
        RaiseException("connect: " + e.Message);
        return;
    }
    // Bytes queued for an earlier connection must not go out on this one.
    DeleteBufferedData();
    int sockType = type_ == 1 ? SOCK_STREAM : type_ == 2 ? SOCK_DGRAM : SOCK_RAW;
    int family = sinAddr_.IsIPv6() ? AF_INET6 : AF_INET;
    // Non-blocking from the start, so that connect returns at once. Only a raw socket needs the
    // protocol number, since 0 selects TCP or UDP from the socket type.
    hSocket_ = ::socket(family, sockType | SOCK_NONBLOCK | SOCK_CLOEXEC, type_ == 3 ? proto_ : 0);
    if (hSocket_ < 0) {
        hSocket_ = INVALID_SOCKET;
        setLastErrno();
        SocketError("Connect (socket)");
        return;
    }
    closeInvoked_ = false;
    openNotifiers();
    ChangeState(wsOpened);
    int on = 1;
    if (type_ == 2) {
        // Datagram sockets are bound in every case, so the local port is known before the first
        // send.
        BindSocket();
        // The system's default multicast time-to-live is already 1, so only another value is set.
        if (MultiCast && MultiCastIpTTL != 1) {
            unsigned char ttl = (unsigned char)MultiCastIpTTL;
            if (::setsockopt(hSocket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
                setLastErrno();
                SocketError("setsockopt(IP_MULTICAST_TTL)");
                return;
            }
        }
        if (!sinAddr_.IsIPv6() && sinAddr_.IPv4() == INADDR_BROADCAST) {
            if (::setsockopt(hSocket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
                setLastErrno();
                SocketError("setsockopt(SO_BROADCAST)");
                return;
            }
        }
    } else {
        if (::setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            setLastErrno();
            SocketError("setsockopt(SO_REUSEADDR)");
            return;
        }
        if ((ComponentOptions & SocketOption(wsoTcpNoDelay)) &&
            ::setsockopt(hSocket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
            setLastErrno();
            SocketError("setsockopt(IPPROTO_TCP, TCP_NODELAY)");
            return;
        }
        SetLingerOption();
        // SetLingerOption may have reported an error that closed the descriptor, and with OnError
        // assigned it then returns here instead of throwing.
        if (hSocket_ == INVALID_SOCKET) return;
        if (::setsockopt(hSocket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            setLastErrno();
            SocketError("setsockopt(SO_KEEPALIVE)");
            return;
        }
        // With no local port or address chosen, the bind is left out and the system picks both
        // when it connects.
        if (localPortNum_ != 0 || localAddrStr_ != "0.0.0.0") BindSocket();
    }
    selectMask_ = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    // Datagrams have no handshake: the socket counts as connected at once, and the event fires
    // before Connect returns.
    if (type_ == 2) {
        ChangeState(wsConnected);
        armNotifiers();
        TriggerSessionConnected(0);
        return;
    }
    sockaddr_storage sa;
    unsigned len = sinAddr_.Fill(sa, sinPort_);
    // Even an immediate success goes through wsConnecting. The write notifier then reads the
    // outcome, so the connected event always comes from the message queue.
    if (::connect(hSocket_, reinterpret_cast<sockaddr*>(&sa), len) == 0 || errno == EINPROGRESS ||
        errno == EAGAIN) {
        ChangeState(wsConnecting);
        armNotifiers();
        return;
    }
    lastError_ = setLastErrno();
    SocketError("Connect");
}

void TCustomNetSocket::BindSocket()
{
    TNetAddress local = NetSocketResolveHostAddress(localAddrStr_);
    if (local.Family != sinAddr_.Family && sinAddr_.IsIPv6() && local.IPv4() == 0) {
        local = TNetAddress();
        local.Family = AF_INET6;  // the any address of the socket's family
    }
    sockaddr_storage sa;
    unsigned len = local.Fill(sa, localPortNum_);
    if (::bind(hSocket_, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        int32_t code = setLastErrno();
        RaiseException("winsock.bind failed, error #" + std::to_string(code));
        return;
    }
    // Local port 0 lets the system choose, so the real port is read back: "0" may become "40123"
    // in localPortStr_.
    socklen_t slen = sizeof sa;
    if (::getsockname(hSocket_, reinterpret_cast<sockaddr*>(&sa), &slen) != 0) {
        int32_t code = setLastErrno();
        RaiseException("winsock.getsockname failed, error #" + std::to_string(code));
        return;
    }
    uint16_t port = 0;
    TNetAddress::FromSockAddr(reinterpret_cast<sockaddr*>(&sa), &port);
    localPortNum_ = port;
    localPortStr_ = std::to_string(port);
}

void TCustomNetSocket::SetLingerOption()
{
    if (LingerOnOff == wsLingerNoSet) return;
    if (hSocket_ == INVALID_SOCKET) {
        RaiseException("Cannot set linger option at this time");
        return;
    }
    // Lingering on with no time (the default) would make every close a reset that throws
    // away what is still to be sent; a plain close stays graceful and only Abort resets.
    if (LingerOnOff == wsLingerOn && LingerTimeout <= 0) return;
    linger l{};
    l.l_onoff = LingerOnOff == wsLingerOn ? 1 : 0;
    l.l_linger = uint16_t(LingerTimeout);
    if (::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
        setLastErrno();
        SocketError("setsockopt(SO_LINGER)");
    }
}

void TCustomNetSocket::Listen()
{
    if (!portAssigned_) {
        NetSocketSetLastError(WSAEINVAL);
        SocketError("listen: port not assigned");
        return;
    }
    if (!protoAssigned_) {
        NetSocketSetLastError(WSAEINVAL);
        SocketError("listen: protocol not assigned");
        return;
    }
    if (!addrAssigned_) {
        NetSocketSetLastError(WSAEINVAL);
        SocketError("listen: address not assigned");
        return;
    }
    try {
        // Resolved here first because a listener is either a datagram or a stream socket:
        // protocols other than 17 give type 1, where resolveForConnect would choose raw for
        // anything but 6. The flag keeps that call from doing it again.
        if (!protoResolved_) {
            proto_ = NetSocketResolveProto(protoStr_);
            type_ = proto_ == 17 ? 2 : 1;
            protoResolved_ = true;
        }
        // The local port is left out: a listener binds to sinAddr_ and sinPort_, the address and
        // port that Connect uses for the far end.
        resolveForConnect(false);
    } catch (Exception& e) {
        RaiseException("listen: " + e.Message);
        return;
    }
    DeleteBufferedData();
    int family = sinAddr_.IsIPv6() ? AF_INET6 : AF_INET;
    hSocket_ = ::socket(family, (type_ == 2 ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (hSocket_ < 0) {
        hSocket_ = INVALID_SOCKET;
        setLastErrno();
        SocketError("socket");
        return;
    }
    closeInvoked_ = false;
    openNotifiers();
    int on = 1;
    if (type_ == 2 && ReuseAddr && ::setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        setLastErrno();
        SocketError("setsockopt(SO_REUSEADDR)");
        return;
    }
    sockaddr_storage sa;
    unsigned len = sinAddr_.Fill(sa, sinPort_);
    if (::bind(hSocket_, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        setLastErrno();
        // Closing the descriptor may disturb the stored error, so the code is kept and put back
        // for SocketError, which reads it from there.
        int32_t code = NetSocketGetLastError();
        dropNotifiers();
        ::close(hSocket_);
        hSocket_ = INVALID_SOCKET;
        NetSocketSetLastError(code);
        SocketError("Bind");
        return;
    }
    ChangeState(wsBound);
    if (type_ == 2 && MultiCast) {
        ip_mreq mreq{};
        // The group has to be a numeric IPv4 address, as inet_aton looks up no names.
        if (MultiCastAddrStr.size() > 256 || inet_aton(MultiCastAddrStr.c_str(), &mreq.imr_multiaddr) == 0) {
            NetSocketSetLastError(WSAEINVAL);
            SocketError("setsockopt(IP MULTICAST)");
            return;
        }
        mreq.imr_interface.s_addr = htonl(INADDR_ANY);
        if (::setsockopt(hSocket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
            setLastErrno();
            SocketError("setsockopt(IP MULTICAST)");
            return;
        }
    }
    selectMask_ = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
    // A datagram socket accepts nobody. It passes through wsListening, so observers see both
    // changes, and ends in wsConnected, where data notifications and Send work.
    if (type_ == 2) {
        ChangeState(wsListening);
        ChangeState(wsConnected);
        armNotifiers();
        TriggerSessionConnected(0);
    } else {
        // The backlog asks for up to 5 connections waiting to be accepted.
        if (::listen(hSocket_, 5) != 0) {
            setLastErrno();
            SocketError("Listen");
            return;
        }
        ChangeState(wsListening);
        armNotifiers();
    }
}

TSocket TCustomNetSocket::Accept()
{
    if (state_ != wsListening) {
        NetSocketSetLastError(WSAEINVAL);
        SocketError("not a listening socket");
        return INVALID_SOCKET;
    }
    sockaddr_storage sa;
    socklen_t len = sizeof sa;
    // On Linux an accepted descriptor does not inherit these flags from the listener, so they are
    // asked for again.
    int fd = ::accept4(hSocket_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Watching resumes before the result is checked, so a failed accept does not stop later
    // connections from being reported.
    armNotifiers();
    if (fd < 0) {
        setLastErrno();
        SocketError("Accept");
        return INVALID_SOCKET;
    }
    // The peer's address and port replace the listener's own in these fields. The returned
    // descriptor belongs to the caller; lastAccepted_ only records its number.
    sinAddr_ = TNetAddress::FromSockAddr(reinterpret_cast<sockaddr*>(&sa), &sinPort_);
    lastAccepted_ = fd;
    return fd;
}

// Takes over a connected descriptor, such as one returned by Accept, and closes it from then on.
// Descriptor 0 is refused. The state goes straight to wsConnected with a state-change event but no
// connected event.
void TCustomNetSocket::Dup(TSocket NewHSocket)
{
    if (NewHSocket == 0 || NewHSocket == INVALID_SOCKET) {
        NetSocketSetLastError(WSAEINVAL);
        SocketError("Dup");
        return;
    }
    // A connection still open is closed first, without the graceful path and without a closed
    // event.
    if (hSocket_ != INVALID_SOCKET && state_ != wsClosed) {
        dropNotifiers();
        if (::close(hSocket_) != 0) {
            setLastErrno();
            SocketError("Dup (closesocket)");
            return;
        }
        hSocket_ = INVALID_SOCKET;
        ChangeState(wsClosed);
    }
    hSocket_ = NewHSocket;
    ::fcntl(hSocket_, F_SETFL, ::fcntl(hSocket_, F_GETFL) | O_NONBLOCK);
    closeInvoked_ = false;
    openNotifiers();
    SetLingerOption();
    selectMask_ = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
    ChangeState(wsConnected);
    armNotifiers();
}

// ---- closing --------------------------------------------------------------------------------

void TCustomNetSocket::Close() { InternalClose(true, 0); }

// Every orderly close and abort ends here. bShut asks for a graceful end; Error is handed to the
// closed event. A second call finds no descriptor and the state wsClosed, and does nothing.
void TCustomNetSocket::InternalClose(bool bShut, uint16_t Error)
{
    if (hSocket_ == INVALID_SOCKET) {
        if (state_ != wsClosed) {
            ChangeState(wsClosed);
            AssignDefaultValue();
        }
        return;
    }
    if (state_ == wsClosed) return;
    dropNotifiers();
    const int fd = hSocket_;
    // The member is cleared before any handler runs, so a Close made from inside one finds nothing
    // to do; fd alone carries the descriptor to its end.
    hSocket_ = INVALID_SOCKET;
    int unread = 0;
    if (bShut && type_ == 1 && (state_ == wsConnected || state_ == wsConnecting)) {
        std::string pending;
        for (const auto& b : bufList_) {
            int32_t n;
            const unsigned char* p = b->Peek(n);
            if (n > 0) pending.append(reinterpret_cast<const char*>(p), size_t(n));
        }
        // Unread input matters even with nothing left to send, because closing a TCP socket with
        // unread bytes resets the connection. If the count fails, it is taken as 0.
        if (::ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
        if (!pending.empty() || unread > 0) {
            // Delivered in the background after the socket object has moved on.
            GracefulCloser::Start(fd, std::move(pending));
        } else {
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    } else {
        if (bShut) ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
    DeleteBufferedData();
    // No live connection has serial 0, so notifications still in the queue are now ignored.
    serial_ = 0;
    ChangeState(wsClosed);
    // The event fires once per connection, and not at all during destruction; TryToSend and the
    // FD_CLOSE handler set the flag when they announce the end themselves.
    if (!isDestroying() && !closeInvoked_) {
        closeInvoked_ = true;
        TriggerSessionClosed(Error);
    }
    try {
        AssignDefaultValue();
    } catch (...) {}
}

void TCustomNetSocket::Abort()
{
    // A running lookup is dropped as well, which fires its done event with WSAEINTR.
    CancelDnsLookup();
    DeleteBufferedData();
    if (hSocket_ != INVALID_SOCKET && state_ == wsConnected && proto_ == 6) {
        linger l{};
        // Linger on with a time of 0 makes close discard unsent data and send a reset instead of
        // the normal ending.
        l.l_onoff = 1;
        l.l_linger = 0;  // the close resets the connection
        ::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        LingerOnOff = wsLingerOff;
    }
    InternalClose(false, 0);
}

// The close runs later from the message queue, so an event handler can ask for it without the
// socket closing beneath it.
void TCustomNetSocket::CloseDelayed() { PostMessage(hWnd_, WM_CLOSE_DELAYED, 0, 0); }

void TCustomNetSocket::Release() { PostMessage(hWnd_, WM_SOCKET_RELEASE, 0, 0); }

void TCustomNetSocket::Shutdown(int How)
{
    // Shuts down a direction of the connection only; the descriptor, the state and the notifiers
    // stay as they are.
    if (hSocket_ != INVALID_SOCKET) ::shutdown(hSocket_, How);
}

// Both notifiers go off while paused, and input stays in the kernel's buffer, so a stream peer is
// slowed down once that is full.
void TCustomNetSocket::Pause()
{
    paused_ = true;
    armNotifiers();
}

void TCustomNetSocket::Resume()
{
    paused_ = false;
    // Any earlier notification is treated as used up; otherwise a flag still set would keep the
    // read notifier off.
    readPosted_ = false;
    armNotifiers();
}

void TCustomNetSocket::WaitForClose()
{
    // Blocks while messages are pumped and waiting data is offered to the handler. The loop ends
    // when the socket closes, when the peek finds the peer gone (lastError_ 0) or on a real error;
    // "would block" only means waiting up to another 100 ms.
    while (hSocket_ != INVALID_SOCKET && state_ != wsClosed) {
        MessagePump();
        if (hSocket_ == INVALID_SOCKET || state_ == wsClosed) break;
        int count = 0;
        if (::ioctl(hSocket_, FIONREAD, &count) != 0) {
            lastError_ = setLastErrno();
            break;
        }
        if (count > 0) TriggerDataAvailable(0);
        if (hSocket_ == INVALID_SOCKET) break;
        char c;
        ssize_t n = ::recv(hSocket_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0) {
            int32_t code = n == 0 ? 0 : setLastErrno();
            lastError_ = code;
            if (code != WSAEWOULDBLOCK) break;
        }
        NetWaitForEvents(100);
    }
}

// ---- addresses ------------------------------------------------------------------------------

int32_t TCustomNetSocket::GetPeerName(sockaddr_storage& Name, int32_t NameLen)
{
    if (state_ != wsConnected) return -1;
    // Never lets the system write beyond the structure, whatever length the caller gives.
    socklen_t len = socklen_t(std::min<int32_t>(NameLen, int32_t(sizeof Name)));
    if (::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&Name), &len) != 0) {
        setLastErrno();
        return -1;
    }
    return 0;
}

int32_t TCustomNetSocket::GetSockName(sockaddr_storage& Name, int32_t& NameLen)
{
    socklen_t len = sizeof Name;
    if (hSocket_ == INVALID_SOCKET ||
        ::getsockname(hSocket_, reinterpret_cast<sockaddr*>(&Name), &len) != 0) {
        setLastErrno();
        return -1;
    }
    NameLen = int32_t(len);
    return 0;
}

namespace {

std::string addressText(const sockaddr_storage& sa)
{
    return TNetAddress::FromSockAddr(reinterpret_cast<const sockaddr*>(&sa), nullptr).ToString();
}

std::string portText(const sockaddr_storage& sa)
{
    uint16_t port = 0;
    TNetAddress::FromSockAddr(reinterpret_cast<const sockaddr*>(&sa), &port);
    return std::to_string(port);
}

}  // namespace

// The peer's end of a connected socket; a failure to read it is told as the error of `What`.
bool TCustomNetSocket::peerEnd(sockaddr_storage& Sa, const char* What)
{
    // Not being connected is no error here: the callers return "error" as text and nothing is
    // raised. Only a failing getpeername goes through SocketError, which may close the socket.
    if (state_ != wsConnected) return false;
    socklen_t len = sizeof Sa;
    if (::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&Sa), &len) != 0) {
        setLastErrno();
        SocketError(What);
        return false;
    }
    return true;
}

// Our own end of a bound, listening or connected socket.
bool TCustomNetSocket::localEnd(sockaddr_storage& Sa) const
{
    // Failures stay silent, unlike those of the peer's end; the callers just return "error".
    if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return false;
    socklen_t len = sizeof Sa;
    return ::getsockname(hSocket_, reinterpret_cast<sockaddr*>(&Sa), &len) == 0;
}

std::string TCustomNetSocket::GetPeerAddr()
{
    sockaddr_storage sa;
    return peerEnd(sa, "GetPeerName") ? addressText(sa) : "error";
}

std::string TCustomNetSocket::GetPeerPort()
{
    sockaddr_storage sa;
    return peerEnd(sa, "GetPeerPort") ? portText(sa) : "error";
}

std::string TCustomNetSocket::GetXAddr()
{
    sockaddr_storage sa;
    return localEnd(sa) ? addressText(sa) : "error";
}

std::string TCustomNetSocket::GetXPort()
{
    sockaddr_storage sa;
    return localEnd(sa) ? portText(sa) : "error";
}

// ---- name lookup ----------------------------------------------------------------------------

// A lookup in flight cannot be stopped (see startLookup); forgetting its handle and job is what
// makes its late answer fall on the floor.
void TCustomNetSocket::forgetLookup()
{
    dnsHandle_ = 0;
    dnsJob_.reset();
}

void TCustomNetSocket::startLookup(const std::string& Name, bool Reverse)
{
    // Shared ownership keeps the job alive for the thread even if the socket forgets it or is
    // destroyed first.
    auto job = std::make_shared<LookupJob>();
    const uint32_t handle = nextLookupHandle();
    // The window handle is copied because the thread may outlive this object and must not reach it
    // through its members.
    const HWND wnd = hWnd_;
    dnsJob_ = job;
    // The handle is stored before the thread starts, so that even an immediate answer finds its
    // match.
    dnsHandle_ = handle;
    // getaddrinfo cannot be interrupted: a cancelled lookup runs to its end on its thread and
    // its answer is dropped (its handle no longer matches, or its window is gone).
    try {
        std::thread([job, handle, wnd, Name, Reverse] {
            int32_t err =
                Reverse ? LookupHostName(Name, job->hostName) : LookupHostAddresses(Name, job->addresses);
            // Stored before the message is posted; the receiver may read the job as soon as the
            // message arrives.
            job->error = err;
            PostMessage(wnd, Reverse ? WM_ASYNCGETHOSTBYADDR : WM_ASYNCGETHOSTBYNAME, WPARAM(handle),
                        LPARAM(uint32_t(uint16_t(err)) << 16));
        }).detach();
    } catch (std::exception&) {
        forgetLookup();
        RaiseException(Name + ": can't start DNS lookup, error #" + std::to_string(WSAENOBUFS));
    }
}

void TCustomNetSocket::DnsLookup(const std::string& HostName)
{
    if (HostName.empty()) {
        RaiseException("DNS lookup: invalid host name.");
        // Reached only when OnError took the error; otherwise the line above has thrown.
        TriggerDNSLookupDone(WSAEINVAL);
        return;
    }
    forgetLookup();
    dnsResult_.clear();
    dnsResultList_.clear();
    std::string name = Trim(HostName);
    in_addr a4{};
    if (inet_aton(name.c_str(), &a4) != 0 && a4.s_addr != INADDR_NONE) {
        dnsResult_ = TNetAddress::FromIPv4(a4.s_addr).ToString();
        TriggerDNSLookupDone(0);
        return;
    }
    in6_addr a6{};
    // An IPv6 text is returned as typed (after trimming) and not rewritten to a standard form.
    if (inet_pton(AF_INET6, name.c_str(), &a6) == 1) {
        dnsResult_ = name;
        TriggerDNSLookupDone(0);
        return;
    }
    if (!hWnd_) {
        RaiseException("DnsLookup: Window not assigned");
        return;
    }
    startLookup(name, false);
}

void TCustomNetSocket::ReverseDnsLookup(const std::string& HostAddr)
{
    if (HostAddr.empty() || HostAddr.size() > 256) {
        RaiseException("ReverseDnsLookup: Invalid host name.");
        TriggerDNSLookupDone(WSAEINVAL);
        return;
    }
    // Starting a lookup drops an earlier one without a done event, unlike CancelDnsLookup.
    forgetLookup();
    dnsResult_.clear();
    dnsResultList_.clear();
    if (!hWnd_) {
        RaiseException("ReverseDnsLookup: Window not assigned");
        return;
    }
    startLookup(Trim(HostAddr), true);
}

void TCustomNetSocket::CancelDnsLookup()
{
    // With no lookup running this does nothing, so Abort and the destructor can call it freely.
    if (!dnsHandle_) return;
    forgetLookup();
    if (!isDestroying()) TriggerDNSLookupDone(WSAEINTR);
}

void TCustomNetSocket::WMAsyncGetHostByName(TMessage& Msg)
{
    // An answer counts only if its handle is that of the current lookup; those of dropped or
    // replaced lookups end here.
    if (!dnsHandle_ || uint32_t(Msg.WParam) != dnsHandle_) return;
    std::shared_ptr<LookupJob> job = std::move(dnsJob_);
    // The lookup is cleared before the event, so its handler may start the next one.
    dnsHandle_ = 0;
    uint16_t error = uint16_t(uint32_t(Msg.LParam) >> 16);
    if (error == 0 && job) {
        dnsResultList_ = job->addresses;
        // The first address becomes the single result. On an error both results stay empty, as
        // they were cleared at the start.
        if (!dnsResultList_.empty()) dnsResult_ = dnsResultList_.front();
    }
    TriggerDNSLookupDone(error);
}

void TCustomNetSocket::WMAsyncGetHostByAddr(TMessage& Msg)
{
    if (!dnsHandle_ || uint32_t(Msg.WParam) != dnsHandle_) return;
    std::shared_ptr<LookupJob> job = std::move(dnsJob_);
    dnsHandle_ = 0;
    uint16_t error = uint16_t(uint32_t(Msg.LParam) >> 16);
    if (error == 0 && job) {
        dnsResult_ = job->hostName;
        // The list gets the one name too, so code that reads either result finds it.
        dnsResultList_.assign(1, job->hostName);
    }
    TriggerDNSLookupDone(error);
}

// ---- message pumps --------------------------------------------------------------------------

void TCustomNetSocket::MessagePump() { ::ProcessMessages(); }

bool TCustomNetSocket::ProcessMessage()
{
    MSG msg;
    // The last argument removes the message from the queue, so each is handled once.
    if (!::PeekMessage(msg, 0, 0, 0, true)) return false;
    // The quit message is not dispatched; it only sets the flag that ends MessageLoop. True is
    // still returned, so ProcessMessages goes on emptying the queue behind it.
    if (msg.message == WM_QUIT)
        terminated_ = true;
    else
        DispatchMessage(msg);
    return true;
}

void TCustomNetSocket::ProcessMessages()
{
    while (ProcessMessage()) {}
}

void TCustomNetSocket::MessageLoop()
{
    while (!terminated_) {
        // Waits only when the queue is empty, for up to about 100 ms, and then looks again. The
        // loop ends once a quit message has been taken.
        if (!ProcessMessage()) NetWaitForEvents(100);
    }
}
