// THttpClient: the HTTP/1.0 client component.
#include "net/httpclient.h"

#include "net/envproxy.h"
#include "platform/classes/streams.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr uintptr_t TimeoutTimer = 1;
// LocationSessionClosed counts before it compares: ten redirections are followed, the eleventh
// ends the request.
constexpr int MaxRedirections = 10;
constexpr int64_t MaxHeaderBytes = 256 * 1024;  // the whole response header

// Only differences between two readings mean anything. The steady clock does not jump when the
// system time is set, so such a change can neither trigger nor hold back a time-out.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Changes only A to Z and leaves other bytes alone, whatever the locale, so header names and hosts
// compare the same everywhere.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The scheme of an absolute URL (lower case), empty when it has none.
std::string schemeOf(const std::string& url)
{
    size_t sep = url.find("://");
    if (sep == std::string::npos || sep == 0) return std::string();
    for (size_t i = 0; i < sep; ++i) {
        char c = url[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::string();
    }
    return url.substr(0, sep);
}

// A port written in a URL: empty (the caller's default) or a decimal number from 1 to
// 65535. Anything else would be cut down to some other port by the socket layer, which
// could then reach a service the URL does not name.
bool isValidUrlPort(const std::string& port)
{
    if (port.empty()) return true;
    // Five digits keep the value at 99999 or less, so the sum cannot overflow; "70000" and "0"
    // then fail the range check, while "00080" passes as 80.
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

THttpClient::THttpClient(TComponent* AOwner) : TComponent(AOwner)
{
    // Messages posted to this window let the next login, the ready state and OnRequestDone run
    // from the event loop, not inside the socket event that led to them. The window has to exist
    // before the first request, since StateChange and SetReady post to it.
    hWnd_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    ctrlSocket_ = new TNetSocket(this);
    ctrlSocket_->OnSessionClosed = TSessionClosed(this, &THttpClient::SocketSessionClosed);
    ctrlSocket_->OnDataAvailable = TDataAvailable(this, &THttpClient::SocketDataAvailable);
    ctrlSocket_->OnSessionConnected = TSessionConnected(this, &THttpClient::SocketSessionConnected);
    ctrlSocket_->OnDataSent = TDataSent(this, &THttpClient::SocketDataSent);
    ctrlSocket_->OnDnsLookupDone = TDnsLookupDone(this, &THttpClient::SocketDNSLookupDone);
    ctrlSocket_->OnSocksError = TSocksErrorEvent(this, &THttpClient::SocketSocksError);
    ctrlSocket_->OnSocksConnected = TSessionConnected(this, &THttpClient::SocketSocksConnected);
    ctrlSocket_->OnSocksAuthState = TSocksAuthStateEvent(this, &THttpClient::SocketSocksAuthState);
    ctrlSocket_->OnError = TNotifyEvent(this, &THttpClient::SocketError);
}

THttpClient::~THttpClient()
{
    // The window goes first, with its timer, so that no message still reaches WndProc while the
    // members are being taken apart.
    if (hWnd_) {
        KillTimer(hWnd_, TimeoutTimer);
        DeallocateHWnd(hWnd_);
    }
    hWnd_ = 0;
    // The socket is owned and freed by the component base; its events must not reach this
    // half-destroyed client meanwhile.
    if (ctrlSocket_) {
        ctrlSocket_->OnSessionClosed = nullptr;
        ctrlSocket_->OnDataAvailable = nullptr;
        ctrlSocket_->OnSessionConnected = nullptr;
        ctrlSocket_->OnDataSent = nullptr;
        ctrlSocket_->OnDnsLookupDone = nullptr;
        ctrlSocket_->OnSocksError = nullptr;
        ctrlSocket_->OnSocksConnected = nullptr;
        ctrlSocket_->OnSocksAuthState = nullptr;
        ctrlSocket_->OnError = nullptr;
    }
}

// ---- messages and state ---------------------------------------------------------------------

void THttpClient::WndProc(TMessage& Msg)
{
    switch (Msg.Msg) {
        case WM_HTTP_REQUEST_DONE: OnRequestDone(this, requestType_, requestDoneError_); break;
        // Does nothing when Abort has made the client ready already, since StateChange ignores a
        // state that is already set; OnRequestDone is then not posted a second time.
        case WM_HTTP_SET_READY: StateChange(httpReady); break;
        case WM_HTTP_LOGIN:
            // A login queued for a redirection may be handled after the request was aborted or has
            // failed; it must not open a new connection then.
            if (state_ != httpReady && !failed_) Login();
            break;
        case WM_TIMER:
            // The time without progress counts, not the length of the request: Touch() moves
            // lastActivity_ forward. With Timeout = 30, the first tick after more than 30000 quiet
            // milliseconds ends the request, while a slow download that keeps moving goes on.
            if (Msg.WParam == TimeoutTimer && state_ != httpReady && Timeout > 0 &&
                nowMs() - lastActivity_ > int64_t(Timeout) * 1000)
                Fail("Request timed out after " + std::to_string(Timeout) + " seconds without progress",
                     uint16_t(WSAETIMEDOUT));
            break;
        default: Msg.Result = DefWindowProc(hWnd_, Msg.Msg, Msg.WParam, Msg.LParam);
    }
}

void THttpClient::StateChange(THttpState NewState)
{
    // Without this, setting httpReady twice would post two WM_HTTP_REQUEST_DONE messages for one
    // request.
    if (state_ == NewState) return;
    state_ = NewState;
    OnStateChange(this);
    // The single place where a request reports its end. The done event is posted, so its handler
    // runs after the code that finished the request has returned, and it may start another
    // request.
    if (NewState == httpReady) {
        KillTimer(hWnd_, TimeoutTimer);
        PostMessage(hWnd_, WM_HTTP_REQUEST_DONE, 0, 0);
    }
}

// The change to httpReady goes through the message queue, so the state stays busy until the socket
// event now running has returned.
void THttpClient::SetReady() { PostMessage(hWnd_, WM_HTTP_SET_READY, 0, 0); }

// Called when a lookup ends, a connection is made, or data is sent or received; the time-out in
// WndProc counts from here.
void THttpClient::Touch() { lastActivity_ = nowMs(); }

// ---- starting a request ---------------------------------------------------------------------

void THttpClient::InternalClear()
{
    // Resets what belongs to one request before its first hop. A redirection does not come through
    // here: LocationSessionClosed clears the fields of the earlier reply itself.
    rcvdHeader_.clear();
    requestDoneError_ = 0;
    docName_.clear();
    statusCode_ = 0;
    reasonPhrase_.clear();
    rcvdCount_ = sentCount_ = 0;
    headerLineCount_ = bodyLineCount_ = 0;
    headerBytes_ = 0;
    // -1 stands for no announced length and must differ from 0, which HeaderEnded takes as an
    // empty body that ends the request at once.
    contentLength_ = -1;
    contentType_.clear();
    chunked_ = false;
    chunks_.Clear();
    allowedToSend_ = false;
    location_ = URL;
    rcvdCnt_ = 0;
    insideHeader_ = false;
    locationChangeFlag_ = false;
    next_ = NextLine::None;
}

void THttpClient::DoRequestAsync(THttpRequest Rq)
{
    // These two checks throw before anything has changed. Later failures go through Fail() or
    // FinishRequest() instead, so the caller learns of them from OnRequestDone.
    if (state_ != httpReady) throw EHttpException("HTTP component is busy", 1);
    if (Rq == httpPOST && !PostStream) throw EHttpException("HTTP component has nothing to post", 2);
    // A request that ended in the middle of a redirection can leave LocationSessionClosed in this
    // place; the close of the new connection would then be taken for the next hop.
    ctrlSocket_->OnSessionClosed = TSessionClosed(this, &THttpClient::SocketSessionClosed);
    failed_ = false;
    finished_ = false;
    noConnection_ = false;
    redirections_ = 0;
    // Leaves httpReady before any further work, so a call from one of the events below meets the
    // busy check above.
    StateChange(httpNotConnected);
    requestType_ = Rq;
    InternalClear();
    // Working copies for the hops: a redirection to another server clears them, and the Username,
    // Password and Cookie properties keep their values for the next request.
    reqUser_ = Username;
    reqPass_ = Password;
    reqCookie_ = Cookie;

    std::string url = LowerUrlScheme(URL);
    std::string proto, user, pass, host, port, path;
    ParseURL(url, proto, user, pass, host, port, path);
    targetHost_ = host;
    docName_ = path;
    // A user or password in the URL wins over the property and is stored back in it, each on its
    // own when only one is given.
    if (!user.empty()) reqUser_ = Username = user;
    if (!pass.empty()) reqPass_ = Password = pass;
    targetPort_ = port.empty() ? std::string("80") : port;

    // Needs targetHost_ and targetPort_, set just above, because the choice of the proxy depends
    // on both. An empty path is asked for as "/".
    RouteTo(path.empty() ? std::string("/") : path);
    docName_ = AdjustDocName(docName_);

    Touch();
    // Ticks once a second, so a time-out is noticed up to about a second late; StateChange stops
    // the timer at httpReady.
    if (hWnd_ && Timeout > 0) SetTimer(hWnd_, TimeoutTimer, 1000);
    if (!QCoreApplication::instance()) {
        // Readiness and time-outs come from the application's event loop: without it a
        // request could never end.
        Fail("No application event loop for the network");
        return;
    }
    if (!proto.empty() && proto != "http") {
        Fail("Unsupported protocol: " + proto);
        return;
    }
    if (host.empty()) {
        Fail("No host name in the URL");
        return;
    }
    if (!isValidUrlPort(port)) {
        Fail("Invalid port in the URL: " + port);
        return;
    }
    // RouteTo has filled port_ from the proxy settings; for a direct hop it equals the port of the
    // URL, which the check above covers.
    if (viaProxy_ && !isValidUrlPort(port_)) {
        Fail("Invalid proxy port: " + port_);
        return;
    }
    Login();
}

void THttpClient::DoRequestSync(THttpRequest Rq)
{
    // Runs the asynchronous request and handles events in slices until the state is ready again,
    // so handlers of this client run inside this call.
    DoRequestAsync(Rq);
    while (state_ != httpReady) NetWaitForEvents(100);
    // Failures on this side, such as a time-out or a refused connection, carry status 404 as well,
    // so they throw here just like an error reply; the reason phrase tells them apart.
    if (statusCode_ >= 400) throw EHttpException(reasonPhrase_, uint16_t(statusCode_));
}

void THttpClient::Get() { DoRequestSync(httpGET); }
void THttpClient::Head() { DoRequestSync(httpHEAD); }
void THttpClient::Post() { DoRequestSync(httpPOST); }
void THttpClient::GetASync() { DoRequestAsync(httpGET); }
void THttpClient::HeadASync() { DoRequestAsync(httpHEAD); }
void THttpClient::PostASync() { DoRequestAsync(httpPOST); }

void THttpClient::Login()
{
    // The start of each hop: DoRequestAsync calls it directly for the first one, WM_HTTP_LOGIN for
    // a redirection. From here the path is lookup, ConnectTo, SocketSessionConnected.
    dnsResult_.clear();
    StateChange(httpDnsLookup);
    Touch();
    try {
        ctrlSocket_->SetLocalAddr(LocalAddr);
        // Thrown into the handler below, so an empty name, for example from a proxy setting
        // without a host, ends the request like any other failed lookup.
        if (hostName_.empty()) throw ESocketException("DNS lookup: invalid host name.");
        if (!SocksServer.empty() && UpperCase(SocksLevel) != "4") {
            // SOCKS 5 and 4A carry the name: the SOCKS server resolves it, this side need not
            // (and may not be able to).
            ConnectTo(hostName_);
            return;
        }
        // The answer comes to SocketDNSLookupDone; until then the state stays httpDnsLookup, which
        // is how Abort knows there is a lookup to cancel.
        ctrlSocket_->DnsLookup(hostName_);
    } catch (Exception& e) {
        statusCode_ = 404;
        reasonPhrase_ = e.Message;
        connected_ = false;
        failed_ = true;
        FinishRequest();
    }
}

void THttpClient::Logout()
{
    ctrlSocket_->Close();
    connected_ = false;
}

// ---- the socket's events --------------------------------------------------------------------

void THttpClient::SocketDNSLookupDone(TObject*, uint16_t Error)
{
    // An answer that comes after the request was aborted, has failed or has moved on must not open
    // a connection.
    if (state_ != httpDnsLookup || failed_) return;
    Touch();
    if (Error) {
        requestDoneError_ = Error;
        statusCode_ = 404;
        reasonPhrase_ = "can't resolve hostname to IP address";
        failed_ = true;
        FinishRequest();
        return;
    }
    ConnectTo(ctrlSocket_->DnsResult());
}

void THttpClient::ConnectTo(const std::string& Address)
{
    // Either the address found by the lookup or, with SOCKS 5 and 4A, the host name itself, passed
    // on by Login.
    dnsResult_ = Address;
    StateChange(httpDnsLookupDone);
    // The error read after Connect() must belong to this attempt and not to an earlier hop.
    ctrlSocket_->ClearLastError();
    try {
        ctrlSocket_->SetAddr(dnsResult_);
        ctrlSocket_->SetLocalAddr(LocalAddr);
        ctrlSocket_->SetPort(port_);
        ctrlSocket_->SetProto("tcp");
        ctrlSocket_->SocksUsercode = SocksUsercode;
        ctrlSocket_->SocksPassword = SocksPassword;
        ctrlSocket_->SocksAuthentication = SocksAuthentication;
        if (!SocksServer.empty()) {
            ctrlSocket_->SetSocksLevel(SocksLevel);
            ctrlSocket_->SetSocksPort(SocksPort);
            ctrlSocket_->SetSocksServer(SocksServer);
        }
        ctrlSocket_->Connect();
    } catch (Exception&) {}
    // A connection that did not start (refused at once, a bad port, a failed resolution of
    // the SOCKS server) ends the request here: the socket reported it only as an error.
    TSocketState s = ctrlSocket_->State();
    // Connect() may raise events before it returns. Only a request that none of them has ended or
    // moved on is finished here, so the reason they stored is kept.
    if (!failed_ && state_ == httpDnsLookupDone && s != wsConnecting && s != wsConnected) {
        int32_t err = ctrlSocket_->LastError();
        requestDoneError_ = uint16_t(err);
        statusCode_ = 404;
        if (err == 0 && !ctrlSocket_->LastErrorText().empty())
            reasonPhrase_ = "can't connect: " + ctrlSocket_->LastErrorText();
        else
            reasonPhrase_ =
                "can't connect: " + NetSocketErrorDesc(err) + " (Error #" + std::to_string(err) + ")";
        failed_ = true;
        CloseSocketQuietly();
        FinishRequest();
    }
}

void THttpClient::SocketSessionConnected(TObject*, uint16_t Error)
{
    // After a failed SOCKS handshake failed_ is set already: the reason from SocketSocksError
    // stays, and the close event ends the request.
    if (failed_ || state_ == httpReady) return;
    Touch();
    if (Error) {
        requestDoneError_ = Error;
        statusCode_ = 404;
        reasonPhrase_ = NetSocketErrorDesc(Error) + " (Error #" + std::to_string(Error) + ")";
        failed_ = true;
        CloseSocketQuietly();
        FinishRequest();
        return;
    }
    connected_ = true;
    StateChange(httpConnected);
    OnSessionConnected(this);
    // ProcessBuffer sorts incoming lines by state_ and next_, so both are set before the request
    // goes out and a reply can come.
    next_ = NextLine::Header;
    StateChange(httpWaitingHeader);
    try {
        switch (requestType_) {
            case httpPOST:
                SendRequest("POST", "1.0");
                // SendRequest reports a refused header through Fail(), not by an exception; the
                // body must not follow then.
                if (failed_) return;
                TriggerSendBegin();
                // Opens the way for SendBodyPiece. The first piece goes out here, and each further
                // one when SocketDataSent reports progress, so the whole stream is never held in
                // memory.
                allowedToSend_ = true;
                SendBodyPiece();
                break;
            case httpHEAD: SendRequest("HEAD", "1.0"); break;
            default: SendRequest("GET", "1.0"); break;
        }
    } catch (Exception&) {
        // A request that could not be sent closes the socket, and the end of the request is left
        // to the close event.
        Logout();
    }
}

void THttpClient::SocketDataSent(TObject*, uint16_t)
{
    Touch();
    SendBodyPiece();
}

void THttpClient::SendBodyPiece()
{
    // PostStream can still be set during a GET. The flag, cleared by InternalClear and set only
    // when a POST connects, keeps the data-sent event of such a request from reading the stream.
    if (!allowedToSend_ || !PostStream) return;
    char buf[BufLen + 1];
    int64_t n = PostStream->Read(buf, sizeof buf);
    if (n > 0) {
        sentCount_ += n;
        TriggerSendData(buf, int32_t(n));
        ctrlSocket_->Send(buf, int32_t(n));
    } else {
        // The flag falls before the event, so later data-sent events neither read the stream again
        // nor raise OnSendEnd twice.
        allowedToSend_ = false;
        TriggerSendEnd();
    }
}

void THttpClient::SocketError(TObject*) { OnSocketError(this); }

void THttpClient::SocketSocksError(TObject*, int32_t Error, std::string Msg)
{
    // The handler hears of the error even when the request is already over; only a running request
    // takes the reason from it.
    OnSocksError(this, Error, Msg);
    if (failed_ || state_ == httpReady) return;
    // The handshake failed: the connection event and the close that follow end the request
    // with this reason.
    requestDoneError_ = uint16_t(Error);
    statusCode_ = 404;
    reasonPhrase_ = "SOCKS: " + Msg + " (Error #" + std::to_string(Error) + ")";
    failed_ = true;
}

void THttpClient::SocketSocksConnected(TObject*, uint16_t Error) { OnSocksConnected(this, Error); }

void THttpClient::SocketSocksAuthState(TObject*, TSocksAuthState AuthState)
{
    OnSocksAuthState(this, AuthState);
}

// ---- the request header ---------------------------------------------------------------------

void THttpClient::SendCommand(const std::string& Cmd)
{
    // Works on a copy that OnCommand sees first; the check for line breaks comes after the event
    // and so covers the line as it will be sent. Nothing goes to the socket here: the lines gather
    // in requestStream_.
    std::string line = Cmd;
    OnCommand(this, line);
    if (!IsHeaderSafe(line)) {
        // A value with a line break would add lines of its own to the request.
        failed_ = true;
        return;
    }
    requestStream_ += line;
    requestStream_ += "\r\n";
}

void THttpClient::SendRequest(const std::string& Method, const std::string& Version)
{
    requestStream_.clear();
    // While the header is built, failed_ only marks that SendCommand refused a line; it is looked
    // at once, after the last line.
    failed_ = false;
    OnRequestHeaderBegin(this);
    SendCommand(Method + " " + path_ + " HTTP/" + Version);
    if (!Sender.empty()) SendCommand("From: " + Sender);
    if (!Accept.empty()) SendCommand("Accept: " + Accept);
    if (!Reference.empty()) SendCommand("Referer: " + Reference);
    if (Method == "POST" && !ContentTypePost.empty()) SendCommand("Content-Type: " + ContentTypePost);
    if (!Agent.empty()) SendCommand("User-Agent: " + Agent);
    SendCommand("Host: " + TargetAuthority());
    if (NoCache) SendCommand("Pragma: no-cache");
    if (Method == "POST")
        SendCommand("Content-Length: " + std::to_string(PostStream ? PostStream->Size() : 0));
    // The date is sent as GMT, so it is turned from local time into GMT first.
    if (ModifiedSince != 0)
        SendCommand("If-Modified-Since: " + RFC1123_Date(LocalDateTimeToUTC(ModifiedSince)) + " GMT");
    if (!reqUser_.empty())
        SendCommand("Authorization: Basic " + EncodeStr(encBase64, reqUser_ + ":" + reqPass_));
    // Sent only on hops that use the proxy, so a server reached directly does not get the proxy's
    // credentials.
    if (viaProxy_ && !ProxyUsername.empty())
        SendCommand("Proxy-Authorization: Basic " +
                    EncodeStr(encBase64, ProxyUsername + ":" + ProxyPassword));
    if (!reqCookie_.empty()) SendCommand("Cookie: " + reqCookie_);
    // A begin of "500" with an empty end gives "bytes=500-". Both fields are emptied after use
    // because the reply's Content-Range is stored in the same two fields.
    if (!ContentRangeBegin.empty() || !ContentRangeEnd.empty()) {
        SendCommand("Range: bytes=" + ContentRangeBegin + "-" + ContentRangeEnd);
        ContentRangeBegin.clear();
        ContentRangeEnd.clear();
    }
    acceptRanges_.clear();
    OnRequestHeaderEnd(this);
    SendCommand(std::string());
    // Nothing has been sent yet, so one refused line drops the whole request. Fail() then sets
    // failed_ again, which SocketSessionConnected checks before sending a body.
    if (failed_) {
        failed_ = false;
        requestStream_.clear();
        Fail("A request header value holds a line break");
        return;
    }
    std::string req;
    req.swap(requestStream_);
    ctrlSocket_->Send(req.data(), int32_t(req.size()));
}

// ---- the reply ------------------------------------------------------------------------------

void THttpClient::SocketDataAvailable(TObject*, uint16_t)
{
    Touch();
    // rcvdCnt_ has to be 0: bytes still waiting in rcvdBuffer_ come before those on the socket and
    // would be overtaken by a direct read.
    if (state_ == httpWaitingBody && next_ == NextLine::Body && rcvdCnt_ == 0 && requestType_ != httpAbort &&
        !failed_) {
        // The body: one large read (fewer system calls), handed on in pieces of at most BufLen
        // bytes as they would have come.
        if (bodyBuffer_.empty()) bodyBuffer_.resize(size_t(BufLen) * 8);
        int32_t n = ctrlSocket_->Receive(bodyBuffer_.data(), int32_t(bodyBuffer_.size()));
        // A read of 2 * BufLen + 100 bytes is handed on as BufLen, BufLen and 100. The state is
        // tested before each piece, because a handler may abort or a piece may complete or fail
        // the request; the rest is then dropped.
        for (int32_t at = 0; at < n && state_ == httpWaitingBody && !failed_; at += BufLen)
            GetBodyLineNext(bodyBuffer_.data() + at, size_t(std::min(BufLen, n - at)));
        return;
    }
    // ProcessBuffer moves finished lines out, so a full buffer means one line of at least BufLen
    // bytes without its end.
    if (rcvdCnt_ >= BufLen) {
        Fail("HTTP line too long");
        return;
    }
    int32_t n = ctrlSocket_->Receive(rcvdBuffer_ + rcvdCnt_, BufLen - rcvdCnt_);
    // Tested after the read, so the bytes leave the socket even when nobody wants them any more.
    if (requestType_ == httpAbort || n <= 0) return;
    if (state_ == httpReady || state_ == httpAborting || failed_) return;
    rcvdCnt_ += n;
    // The closing zero can land at index BufLen, so the buffer needs one byte more than BufLen.
    rcvdBuffer_[rcvdCnt_] = 0;
    ProcessBuffer();
}

void THttpClient::DataReceived(const char* Data, int32_t Len)
{
    // Bytes handed in by the caller take the same path as those from the socket. Input longer than
    // the free space goes through in slices, with ProcessBuffer making room after each; the loop
    // stops as soon as the request ends.
    while (Len > 0 && state_ != httpReady && state_ != httpAborting && !failed_) {
        if (rcvdCnt_ >= BufLen) {
            Fail("HTTP line too long");
            return;
        }
        int32_t n = std::min(Len, BufLen - rcvdCnt_);
        std::memcpy(rcvdBuffer_ + rcvdCnt_, Data, size_t(n));
        rcvdCnt_ += n;
        rcvdBuffer_[rcvdCnt_] = 0;
        Data += n;
        Len -= n;
        ProcessBuffer();
    }
}

void THttpClient::BeginReplyWithoutConnection()
{
    // Prepares the client for a reply passed in through DataReceived. state_ is set directly at
    // the end, so no state event is raised and no timer runs; noConnection_ makes the request end
    // inside the call that completes it instead of through a message.
    if (state_ != httpReady) return;
    failed_ = false;
    finished_ = false;
    noConnection_ = true;
    requestType_ = httpGET;
    InternalClear();
    path_ = "/";
    connected_ = true;
    next_ = NextLine::Header;
    state_ = httpWaitingHeader;
}

void THttpClient::ProcessBuffer()
{
    if (state_ == httpWaitingBody) {
        int32_t n = rcvdCnt_;
        // The count is reset before the bytes are handed on, so code called from there finds the
        // buffer empty and does not deliver them twice.
        rcvdCnt_ = 0;
        if (next_ == NextLine::Body)
            GetBodyLineNext(rcvdBuffer_, size_t(n));
        else
            SetReady();
        return;
    }
    int32_t start = 0;
    while (!failed_ && state_ != httpReady) {
        const char* lf =
            static_cast<const char*>(std::memchr(rcvdBuffer_ + start, '\n', size_t(rcvdCnt_ - start)));
        if (!lf) break;
        int32_t end = int32_t(lf - rcvdBuffer_);
        // For "A: b\r\n" at start 0, the '\n' is at 5 and textEnd is 4, so the text is "A: b"
        // while rawLen is 6. The test end > start keeps the look back inside the current line.
        int32_t textEnd = end > start && rcvdBuffer_[end - 1] == '\r' ? end - 1 : end;
        lastResponse_.assign(rcvdBuffer_ + start, size_t(textEnd - start));
        const char* raw = rcvdBuffer_ + start;
        size_t rawLen = size_t(end + 1 - start);
        start = end + 1;
        if (state_ == httpWaitingHeader || state_ == httpWaitingBody) {
            if (next_ == NextLine::Header) {
                // The rest after this line moves to the front first: the end of the header
                // hands it on as the first body piece.
                std::string rawLine(raw, rawLen);
                // The ranges may overlap, hence memmove. It overwrites the bytes raw points at,
                // which is why the line was copied first.
                std::memmove(rcvdBuffer_, rcvdBuffer_ + start, size_t(rcvdCnt_ - start));
                rcvdCnt_ -= start;
                rcvdBuffer_[rcvdCnt_] = 0;
                start = 0;
                GetHeaderLineNext(lastResponse_, rawLine.data(), rawLine.size());
                // The body has begun and the rest of the buffer went with it, so nothing is left
                // to split. After a redirection the count is 0 instead, and the next search finds
                // no line and ends the loop.
                if (state_ == httpWaitingBody) return;
            } else if (next_ == NextLine::Body) {
                GetBodyLineNext(raw, rawLen);
            } else {
                SetReady();
            }
        } else {
            OnLineData(this, uint16_t(ctrlSocket_->LastError()));
        }
    }
    // The start of an unfinished line moves to the front, where the next bytes complete it.
    if (start > 0) {
        std::memmove(rcvdBuffer_, rcvdBuffer_ + start, size_t(rcvdCnt_ - start));
        rcvdCnt_ -= start;
        rcvdBuffer_[rcvdCnt_] = 0;
    }
}

void THttpClient::GetHeaderLineNext(const std::string& Line, const char* Raw, size_t RawLen)
{
    if (headerLineCount_ == 0) TriggerHeaderBegin();
    ++headerLineCount_;
    // Line ends are counted as well, and the sum starts again for the reply of each hop. It bounds
    // a header of many short lines, which the limit on a single line would let through.
    headerBytes_ += int64_t(RawLen);
    if (headerBytes_ > MaxHeaderBytes) {
        Fail("HTTP header too large");
        return;
    }
    // A reply without a proper header: a line beginning with "<HTML>", in any case, starts the
    // body at once, even where a status line was expected.
    if (UpperCase(Line.substr(0, 6)) == "<HTML>") {
        if (contentType_.empty()) contentType_ = "text/html";
        StateChange(httpWaitingBody);
        next_ = NextLine::Body;
        TriggerHeaderEnd();
        // The line goes to the body as it came, with its line end.
        GetBodyLineNext(Raw, RawLen);
        // ProcessBuffer has moved the bytes after this line to the front of the buffer, so they
        // follow it in the right order.
        if (rcvdCnt_ > 0 && !failed_) {
            int32_t n = rcvdCnt_;
            rcvdCnt_ = 0;
            GetBodyLineNext(rcvdBuffer_, size_t(n));
        }
        return;
    }
    if (Line.empty()) {
        HeaderEnded();
        return;
    }
    rcvdHeader_.push_back(Line);
    if (Line.compare(0, 8, "HTTP/1.0") == 0 || Line.compare(0, 8, "HTTP/1.1") == 0) {
        // In "HTTP/1.0 200 OK" the code is at 9 to 11, a blank at 12 and the reason from 13. A
        // line under 12 characters gives an empty code, and "HTTP/1.1 2000" fails on the character
        // at 12.
        std::string code = Line.size() >= 12 ? Line.substr(9, 3) : std::string();
        bool digits = code.size() == 3 &&
                      std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || (Line.size() > 12 && Line[12] != ' ')) {
            Fail("Invalid status line in the response");
            return;
        }
        statusCode_ = std::stoi(code);
        reasonPhrase_ = Line.size() > 13 ? Line.substr(13) : std::string();
    } else if (headerLineCount_ == 1) {
        Fail("The response does not begin with a status line");
        return;
    } else {
        size_t colon = Line.find(':');
        // A line without a colon sets no field but still reaches rcvdHeader_ and OnHeaderData.
        if (colon != std::string::npos) {
            std::string field = lowerAscii(Line.substr(0, colon));
            size_t v = colon + 1;
            while (v < Line.size() && (Line[v] == ' ' || Line[v] == '\t')) ++v;
            std::string value = Line.substr(v);
            if (field == "location") {
                locationChangeFlag_ = true;
                LocationChanged(value);
                if (failed_) return;
            } else if (field == "content-length") {
                int64_t len;
                // The second test allows plain digits only, so a sign or another spelling that the
                // conversion might take is refused too.
                if (!TryStrToInt64(Trim(value), len) || len < 0 ||
                    Trim(value).find_first_not_of("0123456789") != std::string::npos) {
                    Fail("Invalid Content-Length in the response");
                    return;
                }
                contentLength_ = len;
            } else if (field == "content-range") {
                // "bytes 0-499/1234" leaves "0-499/1234" after the first six characters: the dash
                // at 1 and the slash at 5 give "0" and, with length 5 - 1 - 1 = 3, "499".
                std::string rest = value.size() > 6 ? value.substr(6) : std::string();
                size_t dash = rest.find('-');
                size_t slash = rest.find('/');
                ContentRangeBegin = rest.substr(0, dash);
                ContentRangeEnd = dash == std::string::npos
                                      ? std::string()
                                      : rest.substr(dash + 1, slash == std::string::npos || slash < dash
                                                                  ? std::string::npos
                                                                  : slash - dash - 1);
            } else if (field == "accept-ranges") {
                acceptRanges_ = value;
            } else if (field == "transfer-encoding") {
                // The last coding applied is the one the body comes in.
                std::string coding = lowerAscii(Trim(value));
                // "gzip, chunked" counts as chunked, "chunked, gzip" does not.
                const size_t comma = coding.rfind(',');
                if (comma != std::string::npos) coding = Trim(coding.substr(comma + 1));
                chunked_ = coding == "chunked";
            } else if (field == "content-type") {
                contentType_ = lowerAscii(value);
            } else if (field == "www-authenticate") {
                // The cap keeps a reply with very many such lines from growing the list without
                // end.
                if (authChallenges_.size() < 100) authChallenges_.push_back(value);
            } else if (field == "set-cookie") {
                bool accept = true;
                TriggerCookie(value, accept);
            }
        }
    }
    // Raised after the line has been stored and read, so the handler finds the fields up to date.
    // A line that failed the request returns earlier and raises nothing.
    OnHeaderData(this);
}

void THttpClient::HeaderEnded()
{
    if (statusCode_ == 0) {
        Fail("The response has no status line");
        return;
    }
    // LocationChanged has already worked out the next target while the header was read. Here only
    // the current connection is given up; without a connection no hop follows and the request
    // simply ends.
    if (locationChangeFlag_) {
        TriggerHeaderEnd();
        rcvdCnt_ = 0;
        headerLineCount_ = bodyLineCount_ = 0;
        if (noConnection_) {
            FinishRequest();
            return;
        }
        // The handler is changed before Abort(), because the close event has to start the next hop
        // in LocationSessionClosed and not end the request.
        ctrlSocket_->OnSessionClosed = TSessionClosed(this, &THttpClient::LocationSessionClosed);
        ctrlSocket_->Abort();  // the rest of this reply is of no use
        return;
    }
    // A chunked body says its own length; a Content-Length beside it does not count.
    if (chunked_) contentLength_ = -1;
    // No body follows: an empty one, or a reply that never has one (to HEAD, 204, 304), so
    // a server that keeps the connection open does not keep the request waiting.
    if (contentLength_ == 0 || requestType_ == httpHEAD || statusCode_ == 204 || statusCode_ == 304) {
        TriggerHeaderEnd();
        FinishRequest();
        return;
    }
    std::string ext;
    size_t dot = docName_.rfind('.');
    if (dot != std::string::npos) ext = lowerAscii(docName_.substr(dot));
    // An HTML reply under a name that ends in ".exe" or holds no dot is given the extension htm,
    // as its name says nothing of the content.
    if ((ext == ".exe" || ext.empty()) && contentType_ == "text/html") ReplaceExt(docName_, "htm");
    // State and next_ are set before the event and before the waiting bytes are handed on, so
    // OnHeaderEnd comes ahead of OnDocBegin and the bytes count as body.
    StateChange(httpWaitingBody);
    next_ = NextLine::Body;
    TriggerHeaderEnd();
    if (rcvdCnt_ > 0) {
        int32_t n = rcvdCnt_;
        rcvdCnt_ = 0;
        GetBodyLineNext(rcvdBuffer_, size_t(n));
    }
    // The body of an error reply is not read further.
    if (statusCode_ >= 400 && state_ == httpWaitingBody && !failed_) {
        if (noConnection_)
            FinishRequest();
        else
            ctrlSocket_->Abort();
    }
}

void THttpClient::GetBodyLineNext(const char* Data, size_t Len)
{
    if (failed_ || Len == 0) return;
    if (chunked_) {
        // Only the chunks' bytes are the document; a size that is no size ends the request
        // rather than handing on bytes of the coding as the server's text.
        const TChunkedBody::TStatus status =
            chunks_.Feed(Data, Len, [this](const char* Piece, size_t N) { return DeliverBody(Piece, N); });
        // DeliverBody may have ended the request with its own reason, or a handler may have
        // aborted it; the Invalid that Feed then answers adds nothing.
        if (failed_) return;
        if (status == TChunkedBody::TStatus::Invalid)
            Fail(chunks_.Fault());
        else if (status == TChunkedBody::TStatus::Done && state_ == httpWaitingBody)
            BodyComplete();
        return;
    }
    // Bytes behind the announced length are not part of this document.
    if (contentLength_ >= 0 && rcvdCount_ + int64_t(Len) > contentLength_)
        Len = size_t(std::max<int64_t>(0, contentLength_ - rcvdCount_));
    // With 100 bytes announced and 90 delivered, a piece of 30 arrives here cut to 10. One cut to
    // 0 passes through DeliverBody without an event.
    if (!DeliverBody(Data, Len)) return;
    if (contentLength_ >= 0 && rcvdCount_ >= contentLength_ && state_ == httpWaitingBody) BodyComplete();
}

bool THttpClient::DeliverBody(const char* Data, size_t Len)
{
    // MaxBodySize of 0 sets no limit. The test comes before the write, so no byte of the piece
    // that would pass the limit reaches the stream or the handler.
    if (MaxBodySize > 0 && rcvdCount_ + int64_t(Len) > MaxBodySize) {
        Fail("The document is larger than " + std::to_string(MaxBodySize) + " bytes");
        return false;
    }
    if (Len == 0) return true;
    // The document begins with its first byte, so an empty one raises neither OnDocBegin nor
    // OnDocEnd. FinishRequest and Abort use the same counter to decide whether an end is due.
    if (bodyLineCount_ == 0) TriggerDocBegin();
    ++bodyLineCount_;
    rcvdCount_ += int64_t(Len);
    if (ReceiveStream) {
        try {
            ReceiveStream->WriteBuffer(Data, int64_t(Len));
        } catch (Exception& e) {
            Fail("Cannot write the document: " + e.Message);
            return false;
        }
    }
    TriggerDocData(Data, int32_t(Len));
    // False when the handler of OnDocData aborted the request; both the chunk decoder and
    // GetBodyLineNext stop on it.
    return !failed_;
}

// With a socket the end comes through its close event, where SocketSessionClosed finds the whole
// length or the last chunk received and keeps the status. Without one, no such event would come,
// so the request is finished directly.
void THttpClient::BodyComplete()
{
    // A server keeping the connection open does not keep the request waiting.
    if (noConnection_)
        FinishRequest();
    else
        ctrlSocket_->Close();
}

// ---- the route of a hop ----------------------------------------------------------------------

// Every hop of a request, the first and each redirection, chooses by its own server whether
// it goes through the proxy: a server NoProxy names is asked directly, any other through the
// proxy, whatever an earlier hop did.
void THttpClient::RouteTo(const std::string& TargetPath)
{
    targetPath_ = TargetPath;
    // targetPort_ is filled in even when the URL names no port, so a NoProxy entry "host:80" also
    // matches an address without one.
    viaProxy_ = !Proxy.empty() && !NoProxyNames(NoProxy, targetHost_, targetPort_);
    if (!viaProxy_) {
        path_ = targetPath_;
        hostName_ = targetHost_;
        port_ = targetPort_;
        return;
    }
    path_ = "http://" + TargetAuthority() + targetPath_;
    std::string pproto, puser, ppass, phost, pport, ppath;
    ParseURL(Proxy, pproto, puser, ppass, phost, pport, ppath);
    hostName_ = phost;
    // A port written in Proxy itself wins over ProxyPort.
    port_ = pport.empty() ? ProxyPort : pport;
}

// The server as the Host header and an address name it: the port only when it is not 80.
std::string THttpClient::TargetAuthority() const
{
    return targetHost_ + (targetPort_ == "80" ? std::string() : ":" + targetPort_);
}

// ---- redirections ---------------------------------------------------------------------------

void THttpClient::LocationChanged(const std::string& RawValue)
{
    // A request line holds no control character, blank or byte outside ASCII: an address with a
    // control character is none; blanks and other bytes go out percent-encoded.
    std::string encoded;
    // Runs while the header is still being read and only prepares the next hop; the connection is
    // made after LocationSessionClosed. The two bytes 0xC3 0xA9 become "%C3%A9", while '%' passes
    // unchanged, so an address that is already encoded is not encoded twice.
    for (unsigned char c : RawValue) {
        if (c < 0x20 || c == 0x7f) {
            Fail("Invalid address in redirection");
            return;
        }
        if (c == ' ' || c >= 0x80) {
            static const char hex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        } else {
            encoded += char(c);
        }
    }
    // "//host:port/x" names another server, reached with the request's own protocol.
    if (encoded.compare(0, 2, "//") == 0) encoded = "http:" + encoded;
    std::string value = LowerUrlScheme(encoded);
    std::string scheme = schemeOf(value);
    if (!scheme.empty() && scheme != "http") {
        Fail("Unsupported protocol in redirection: " + scheme);
        return;
    }
    // Kept before the target is overwritten, for the comparison at the end that decides whether
    // the credentials may go along.
    const std::string oldHost = lowerAscii(targetHost_), oldPort = targetPort_;
    std::string proto, user, pass, host, port, path;
    std::string nextPath;
    if (value.compare(0, 7, "http://") == 0) {
        ParseURL(value, proto, user, pass, host, port, path);
        if (!isValidUrlPort(port)) {
            Fail("Invalid port in redirection: " + port);
            return;
        }
        // An address without a host stays on the current server and port.
        if (!host.empty()) {
            targetHost_ = host;
            targetPort_ = port.empty() ? std::string("80") : port;
        }
        nextPath = path.empty() ? std::string("/") : path;
        // Taken only as a pair; with one of them missing, the address counts as giving none, as in
        // the test further down.
        if (!user.empty() && !pass.empty()) {
            reqUser_ = user;
            reqPass_ = pass;
        }
    } else if (!value.empty() && value[0] == '/') {
        nextPath = value;
    } else {
        // Relative to targetPath_ and not to path_, which holds a whole address when the hop went
        // through a proxy. The leading '/' is needed because RouteTo puts the path directly behind
        // the host.
        nextPath = UrlDirectory(targetPath_) + value;
        if (nextPath.empty() || nextPath[0] != '/') nextPath.insert(0, "/");
    }
    RouteTo(nextPath);
    // Built from the target after RouteTo, so it holds no user or password; LocationSessionClosed
    // takes the document name from it.
    location_ = "http://" + TargetAuthority() + targetPath_;
    // Credentials and the cookie belong to the server they were given for.
    if (lowerAscii(targetHost_) != oldHost || targetPort_ != oldPort) {
        if (user.empty() || pass.empty()) {
            reqUser_.clear();
            reqPass_.clear();
        }
        reqCookie_.clear();
    }
    if (!IsHeaderSafe(path_)) Fail("A request header value holds a line break");
}

void THttpClient::LocationSessionClosed(TObject*, uint16_t)
{
    // Put back first: the next connection's close has to end the request, not start another hop.
    ctrlSocket_->OnSessionClosed = TSessionClosed(this, &THttpClient::SocketSessionClosed);
    connected_ = false;
    locationChangeFlag_ = false;
    if (failed_ || state_ == httpReady) return;
    if (++redirections_ > MaxRedirections) {
        statusCode_ = 404;
        reasonPhrase_ = "Too many redirections (more than " + std::to_string(MaxRedirections) + ")";
        failed_ = true;
        FinishRequest();
        return;
    }
    std::string proto, user, pass, host, port, path;
    ParseURL(location_, proto, user, pass, host, port, path);
    docName_ = AdjustDocName(path);
    // The next hop asks for the document without sending the posted data again; GET and HEAD stay
    // as they are.
    if (requestType_ == httpPOST) requestType_ = httpGET;
    OnLocationChange(this);
    // What the redirecting reply left must not count for the next one: an old contentLength_, for
    // example, would cut off a document that announces no length.
    rcvdHeader_.clear();
    headerLineCount_ = bodyLineCount_ = 0;
    headerBytes_ = 0;
    contentLength_ = -1;
    contentType_.clear();
    statusCode_ = 0;
    reasonPhrase_.clear();
    insideHeader_ = false;
    rcvdCnt_ = 0;
    if (viaProxy_ && !isValidUrlPort(port_)) {
        Fail("Invalid proxy port: " + port_);
        return;
    }
    Touch();
    // The socket is still inside its close event here, so the next connection is started by a
    // message once that has returned.
    PostMessage(hWnd_, WM_HTTP_LOGIN, 0, 0);
}

// ---- the end of a request -------------------------------------------------------------------

void THttpClient::SocketSessionClosed(TObject*, uint16_t Error)
{
    connected_ = false;
    // FinishRequest may have run before this event, as after Fail(); its result stands.
    if (state_ == httpReady || finished_) return;
    if (!failed_ && (state_ == httpWaitingHeader || insideHeader_)) {
        // A reply cut short inside its header (or never begun) is a failure, not an empty
        // document.
        statusCode_ = 404;
        reasonPhrase_ = headerLineCount_ == 0 && rcvdCnt_ == 0
                            ? "Connection closed without a response"
                            : "Connection closed inside the response header";
        if (Error) requestDoneError_ = Error;
        failed_ = true;
    } else if (!failed_ && state_ == httpWaitingBody && chunked_ && !chunks_.Complete() &&
               requestType_ != httpHEAD && statusCode_ >= 200 && statusCode_ < 300 && statusCode_ != 204) {
        statusCode_ = 404;
        reasonPhrase_ = "Connection closed before the end of the document (inside its chunks, after " +
                        std::to_string(rcvdCount_) + " bytes)";
        if (Error) requestDoneError_ = Error;
        failed_ = true;
    } else if (!failed_ && state_ == httpWaitingBody && contentLength_ >= 0 && rcvdCount_ < contentLength_ &&
               requestType_ != httpHEAD && statusCode_ >= 200 && statusCode_ < 300 && statusCode_ != 204) {
        // Only replies from 200 to 299 are held to their length, since HeaderEnded itself cuts off
        // the body of an error reply.
        statusCode_ = 404;
        reasonPhrase_ = "Connection closed before the end of the document (" + std::to_string(rcvdCount_) +
                        " of " + std::to_string(contentLength_) + " bytes)";
        if (Error) requestDoneError_ = Error;
        failed_ = true;
    }
    // For a body with neither a length nor chunks the close is its normal end, so the request
    // finishes here with the server's status.
    FinishRequest();
}

void THttpClient::CloseSocketQuietly()
{
    if (ctrlSocket_->State() == wsClosed) return;
    // Without the handler the close cannot come back into SocketSessionClosed and end the request
    // a second time. The handler found is put back, which during a redirection may be
    // LocationSessionClosed; the catch makes sure that this line is reached.
    TSessionClosed keep = ctrlSocket_->OnSessionClosed;
    ctrlSocket_->OnSessionClosed = nullptr;
    try {
        ctrlSocket_->Abort();
    } catch (...) {}
    ctrlSocket_->OnSessionClosed = keep;
}

void THttpClient::FinishRequest()
{
    // Several paths may try to end the same request; the first one counts, so the closing events
    // are raised once.
    if (finished_) return;
    finished_ = true;
    connected_ = false;
    // The lookup is cancelled with its handler taken off, so the cancellation is not reported as a
    // failed lookup.
    if (ctrlSocket_->DnsLookupPending()) {
        TDnsLookupDone keep = ctrlSocket_->OnDnsLookupDone;
        ctrlSocket_->OnDnsLookupDone = nullptr;
        ctrlSocket_->CancelDnsLookup();
        ctrlSocket_->OnDnsLookupDone = keep;
    }
    CloseSocketQuietly();
    // Closes what was opened: a header or document begun before a failure still gets its end
    // event, ahead of OnRequestDone.
    if (insideHeader_) TriggerHeaderEnd();
    if (bodyLineCount_ > 0) TriggerDocEnd();
    // No socket event is running in this case, so the state changes at once and the caller of
    // DataReceived finds the client ready on return.
    if (noConnection_) {
        StateChange(httpReady);
        return;
    }
    SetReady();
}

void THttpClient::Fail(const std::string& Reason, uint16_t Error)
{
    // The first failure keeps its reason; any that follow from it are ignored. Each one is stored
    // as status 404, whatever its cause, and an Error of 0 leaves requestDoneError_ as it was.
    if (finished_) return;
    statusCode_ = 404;
    reasonPhrase_ = Reason;
    if (Error) requestDoneError_ = Error;
    failed_ = true;
    FinishRequest();
}

void THttpClient::Abort()
{
    if (state_ == httpReady) {
        // With no request running, only a connection that is still open is closed, and no event of
        // a request is raised.
        if (ctrlSocket_->State() != wsClosed) ctrlSocket_->Close();
        return;
    }
    THttpState old = state_;
    // Set before anything is closed, so that data arriving meanwhile is dropped by the state tests
    // in SocketDataAvailable and DataReceived.
    StateChange(httpAborting);
    if (old == httpDnsLookup) {
        try {
            TDnsLookupDone keep = ctrlSocket_->OnDnsLookupDone;
            ctrlSocket_->OnDnsLookupDone = nullptr;
            ctrlSocket_->CancelDnsLookup();
            ctrlSocket_->OnDnsLookupDone = keep;
        } catch (...) {}
    }
    statusCode_ = 404;
    reasonPhrase_ = "Connection aborted on request";
    requestDoneError_ = 3;
    failed_ = true;
    // Set by hand because FinishRequest would only post the ready state. This way the client is
    // ready when Abort returns, though OnRequestDone still follows through the message queue.
    finished_ = true;
    CloseSocketQuietly();
    if (insideHeader_) TriggerHeaderEnd();
    if (bodyLineCount_ > 0) TriggerDocEnd();
    StateChange(httpReady);
}

// ---- triggers -------------------------------------------------------------------------------

void THttpClient::TriggerCookie(const std::string& Data, bool& bAccept) { OnCookie(this, Data, bAccept); }

void THttpClient::TriggerHeaderBegin()
{
    // Set before the event, so a handler that aborts the request still gets the matching
    // OnHeaderEnd.
    insideHeader_ = true;
    OnHeaderBegin(this);
}

void THttpClient::TriggerHeaderEnd()
{
    // Cleared before the event, so an abort from its handler does not raise OnHeaderEnd again.
    insideHeader_ = false;
    OnHeaderEnd(this);
}

void THttpClient::TriggerDocBegin() { OnDocBegin(this); }
// Data points into a buffer that is used again for the next bytes, so a handler that needs them
// later has to copy them.
void THttpClient::TriggerDocData(const void* Data, int32_t Len) { OnDocData(this, Data, Len); }
// Also raised after a failure or an abort once a piece was delivered, so it does not mean that the
// document is whole; the status tells that.
void THttpClient::TriggerDocEnd() { OnDocEnd(this); }
void THttpClient::TriggerSendBegin() { OnSendBegin(this); }
// Raised before the piece is given to the socket, so it reports bytes about to be sent, not bytes
// the server has received.
void THttpClient::TriggerSendData(const void* Data, int32_t Len) { OnSendData(this, Data, Len); }
void THttpClient::TriggerSendEnd() { OnSendEnd(this); }
