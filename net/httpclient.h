// THttpClient: an HTTP/1.0 client component. One request at a time (GET, HEAD or POST) on a
// TNetSocket it owns, directly or through an HTTP proxy, optionally through a SOCKS server;
// basic authorization for the server and the proxy, a cookie, a byte range and an
// If-Modified-Since date; the body is written into the caller's stream as it arrives and
// redirections are followed. The asynchronous requests report through events; Get, Head and
// Post pump messages until the request has ended and raise EHttpException for a status of
// 400 or more.
//
// Every request ends: a failure (lookup, connection, a reply cut short or malformed, a line
// or header too long, a body above the caller's cap, a time without progress, too many
// redirections, an unsupported scheme, a request value holding a line break, a chunked body
// with a malformed or missing chunk) ends it with status 404 and a reason phrase saying why.
// A body in the chunked transfer coding is written into the stream decoded.
#pragma once

#include "net/chunkedbody.h"
#include "net/httpfuncs.h"
#include "net/netsocket.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;

class EHttpException : public Exception {
public:
    EHttpException(const std::string& Msg, uint16_t Code) : Exception(Msg), ErrorCode(Code) {}
    uint16_t ErrorCode;
};

enum THttpState {
    httpReady = 0,
    httpNotConnected = 1,
    httpConnected = 2,
    httpDnsLookup = 3,
    httpDnsLookupDone = 4,
    httpWaitingHeader = 5,
    httpWaitingBody = 6,
    httpAborting = 7,
};

enum THttpRequest { httpAbort = 0, httpGET = 1, httpPOST = 2, httpHEAD = 3 };

using TOnCommand = TEvent<void(TObject* Sender, std::string& S)>;
using TDocDataEvent = TEvent<void(TObject* Sender, const void* Buffer, int32_t Len)>;
using THttpRequestDone = TEvent<void(TObject* Sender, THttpRequest RqType, uint16_t Error)>;
using TCookieRcvdEvent = TEvent<void(TObject* Sender, const std::string& Data, bool& Accept)>;

// Messages of the client's window.
enum : uint32_t {
    WM_HTTP_REQUEST_DONE = WM_USER + 1,
    WM_HTTP_SET_READY = WM_USER + 2,
    WM_HTTP_LOGIN = WM_USER + 3,
};

class THttpClient : public TComponent {
public:
    explicit THttpClient(TComponent* AOwner);
    ~THttpClient() override;

    // ---- published properties
    std::string URL;
    std::string LocalAddr = "0.0.0.0";
    std::string Proxy;
    std::string ProxyPort = "80";
    std::string Sender;
    std::string Agent = "Mozilla/3.0 (compatible)";
    std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    std::string Reference;
    std::string Username;
    std::string Password;
    std::string ProxyUsername;
    std::string ProxyPassword;
    // The hosts reached directly even with a proxy set (a no_proxy list, see NoProxyNames),
    // looked at again for every hop of a redirection.
    std::string NoProxy;
    bool NoCache = false;
    double ModifiedSince = 0;  // class-library date-time, local time
    std::string Cookie;
    std::string ContentTypePost = "application/x-www-form-urlencoded";
    std::string ContentRangeBegin;
    std::string ContentRangeEnd;
    const std::string& AcceptRanges() const { return acceptRanges_; }
    bool MultiThreaded = false;
    // The SOCKS settings, given to the socket before every connection.
    std::string SocksServer;
    std::string SocksLevel = "5";
    std::string SocksPort;
    std::string SocksUsercode;
    std::string SocksPassword;
    TSocksAuthentication SocksAuthentication = socksNoAuthentication;
    // The largest body the caller takes, in bytes (0: no limit); a larger one ends the request.
    int64_t MaxBodySize = 0;
    // Seconds without any progress after which a request ends (0: never).
    int32_t Timeout = 60;

    // ---- run-time properties
    TStream* ReceiveStream = nullptr;
    TStream* PostStream = nullptr;
    int32_t StatusCode() const { return statusCode_; }
    const std::string& ReasonPhrase() const { return reasonPhrase_; }
    const std::vector<std::string>& ReceivedHeader() const { return rcvdHeader_; }
    int64_t ContentLength() const { return contentLength_; }
    const std::string& ContentType() const { return contentType_; }
    int64_t ReceivedCount() const { return rcvdCount_; }
    int64_t SentCount() const { return sentCount_; }
    const std::string& DocName() const { return docName_; }
    const std::string& Location() const { return location_; }
    const std::vector<std::string>& AuthChallenges() const { return authChallenges_; }
    THttpState State() const { return state_; }
    bool Connected() const { return connected_; }
    TNetSocket* ControlSocket() const { return ctrlSocket_; }
    uint16_t RequestDoneError() const { return requestDoneError_; }
    // True when the client ended the last request itself (lookup, connection, a reply cut short,
    // a time-out...): its status is then the stand-in 404, not one the server sent.
    bool EndedByClient() const { return failed_; }

    // ---- events
    TNotifyEvent OnSessionConnected;
    TNotifyEvent OnHeaderData;
    TNotifyEvent OnHeaderBegin;
    TNotifyEvent OnHeaderEnd;
    TNotifyEvent OnRequestHeaderBegin;
    TNotifyEvent OnRequestHeaderEnd;
    TNotifyEvent OnDocBegin;
    TNotifyEvent OnDocEnd;
    TNotifyEvent OnSendBegin;
    TNotifyEvent OnSendEnd;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnLocationChange;
    TNotifyEvent OnSocketError;
    TOnCommand OnCommand;
    TDocDataEvent OnDocData;
    TDocDataEvent OnSendData;
    THttpRequestDone OnRequestDone;
    TCookieRcvdEvent OnCookie;
    TSessionConnected OnSocksConnected;
    TSocksAuthStateEvent OnSocksAuthState;
    TSocksErrorEvent OnSocksError;
    TDataAvailable OnLineData;

    // ---- requests
    void Get();
    void Head();
    void Post();
    void GetASync();
    void HeadASync();
    void PostASync();
    void Abort();

    // The reply reader: bytes received from the server go through here, as the socket's
    // data-available path hands them on (also the entry for feeding a reply without a
    // connection). Only meaningful while a reply is awaited.
    void DataReceived(const char* Data, int32_t Len);
    // Puts the client in the state of a GET that has sent its request and awaits the reply,
    // without a connection (for feeding replies to the reader).
    void BeginReplyWithoutConnection();

protected:
    virtual void SendCommand(const std::string& Cmd);
    virtual void Login();
    virtual void Logout();
    virtual void InternalClear();
    virtual void LocationSessionClosed(TObject* Sender, uint16_t Error);
    virtual void TriggerCookie(const std::string& Data, bool& bAccept);
    virtual void TriggerHeaderBegin();
    virtual void TriggerHeaderEnd();
    virtual void TriggerDocBegin();
    virtual void TriggerDocData(const void* Data, int32_t Len);
    virtual void TriggerDocEnd();
    virtual void TriggerSendBegin();
    virtual void TriggerSendData(const void* Data, int32_t Len);
    virtual void TriggerSendEnd();

private:
    enum class NextLine { None, Header, Body };

    void WndProc(TMessage& Msg);
    void StateChange(THttpState NewState);
    void SetReady();
    void DoRequestAsync(THttpRequest Rq);
    void DoRequestSync(THttpRequest Rq);
    void SendRequest(const std::string& Method, const std::string& Version);
    // Gives the connection's settings to the socket and connects to the address (or, through
    // SOCKS, to the name the SOCKS server resolves).
    void ConnectTo(const std::string& Address);
    void SendBodyPiece();
    void GetHeaderLineNext(const std::string& Line, const char* Raw, size_t RawLen);
    void GetBodyLineNext(const char* Data, size_t Len);
    // Hands the document's bytes on (counted, written, OnDocData); false when that failed.
    bool DeliverBody(const char* Data, size_t Len);
    // The whole document is here: the request ends without waiting for the server to close.
    void BodyComplete();
    void HeaderEnded();
    void LocationChanged(const std::string& Value);
    // Sends the next hop to targetHost_:targetPort_ and TargetPath, directly or through the
    // proxy as NoProxy says for that server.
    void RouteTo(const std::string& TargetPath);
    std::string TargetAuthority() const;
    void ProcessBuffer();
    void Fail(const std::string& Reason, uint16_t Error = 0);
    void FinishRequest();
    void Touch();
    void CloseSocketQuietly();

    void SocketSessionClosed(TObject* Sender, uint16_t Error);
    void SocketDataAvailable(TObject* Sender, uint16_t Error);
    void SocketSessionConnected(TObject* Sender, uint16_t Error);
    void SocketDataSent(TObject* Sender, uint16_t Error);
    void SocketDNSLookupDone(TObject* Sender, uint16_t Error);
    void SocketError(TObject* Sender);
    void SocketSocksError(TObject* Sender, int32_t Error, std::string Msg);
    void SocketSocksConnected(TObject* Sender, uint16_t Error);
    void SocketSocksAuthState(TObject* Sender, TSocksAuthState AuthState);

    TNetSocket* ctrlSocket_ = nullptr;
    HWND hWnd_ = 0;
    THttpState state_ = httpReady;
    std::string hostName_;    // to look up and connect to: the server's or the proxy's
    std::string targetHost_;  // the server, for the "Host" line
    std::string port_;        // to connect to
    std::string targetPort_;  // the server's port ("80" when none), to tell a move to another server
    std::string targetPath_;  // the document's path on the server, "/" at least
    std::string location_;
    bool connected_ = false;
    std::string dnsResult_;
    THttpRequest requestType_ = httpAbort;
    static constexpr int32_t BufLen = 8192;
    char rcvdBuffer_[BufLen + 1] = {};
    // Body bytes are read from the socket in larger reads and handed on in pieces of BufLen.
    std::vector<char> bodyBuffer_;
    int32_t rcvdCnt_ = 0;
    std::string lastResponse_;
    int32_t headerLineCount_ = 0;
    int32_t bodyLineCount_ = 0;
    int64_t headerBytes_ = 0;
    bool allowedToSend_ = false;
    std::string path_;  // the request target
    std::string docName_;
    int32_t statusCode_ = 0;
    std::string reasonPhrase_;
    int64_t contentLength_ = -1;
    std::string contentType_;
    bool chunked_ = false;  // the body comes in the chunked transfer coding
    TChunkedBody chunks_;
    std::vector<std::string> authChallenges_;
    std::string acceptRanges_;
    bool locationChangeFlag_ = false;
    bool insideHeader_ = false;
    std::vector<std::string> rcvdHeader_;
    int64_t rcvdCount_ = 0;
    int64_t sentCount_ = 0;
    std::string requestStream_;
    uint16_t requestDoneError_ = 0;
    NextLine next_ = NextLine::None;
    // The credentials and cookie of the running request: those of the properties, dropped
    // when a redirection leads to another server.
    std::string reqUser_;
    std::string reqPass_;
    std::string reqCookie_;
    int redirections_ = 0;
    // The current hop goes through the proxy: chosen for each hop by its server (RouteTo).
    bool viaProxy_ = false;
    bool failed_ = false;
    bool finished_ = true;
    bool noConnection_ = false;
    int64_t lastActivity_ = 0;
};
