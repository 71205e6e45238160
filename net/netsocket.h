// The asynchronous socket component and its layers.
//
// TCustomNetSocket is a non-blocking TCP/UDP socket. Readiness of the descriptor is watched by
// the Qt event loop (QSocketNotifier) and turned into the classic network notifications
// (read, write, accept, connect, close) posted as message 1025 to a hidden window of the
// socket, from which the events fire. Outgoing data is queued in blocks and written as the
// network takes it. Name lookups run on a worker thread and post their answer to the same
// window (1026, 1027).
//
// TCustomSocksNetSocket adds the SOCKS 4, 4A and 5 client handshake, TCustomLineNetSocket a
// line mode, TCustomSyncNetSocket waits that pump messages; TNetSocket is the published class.
//
// Everything runs on the thread that owns the window table (the application's thread).
//
// Safe forms kept throughout: sends never raise SIGPIPE; every connection carries a serial
// number in its notifications, so one for a closed connection never reaches a later one that
// reuses the descriptor; read readiness is asked for again only after a read, so a handler
// that reads nothing causes no busy loop; Close is graceful (queued bytes are delivered, then
// the sending side is shut down) and Abort resets.
#pragma once

#include "net/neterrors.h"
#include "net/netresolve.h"
#include "net/wsockbuf.h"
#include "platform/classes/classes.h"

#include <sys/socket.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

enum TSocketState {
    wsInvalidState = 0,
    wsOpened = 1,
    wsBound = 2,
    wsConnecting = 3,
    wsConnected = 4,
    wsAccepting = 5,
    wsListening = 6,
    wsClosed = 7,
};

enum TNetSocketOption { wsoNoReceiveLoop = 0, wsoTcpNoDelay = 1 };
using TNetSocketOptions = uint8_t;  // bit (1 << option)
constexpr TNetSocketOptions SocketOption(TNetSocketOption o) { return TNetSocketOptions(1u << o); }

enum TSocketSendFlags { wsSendNormal = 0, wsSendUrgent = 1 };
enum TSocketLingerOnOff { wsLingerOff = 0, wsLingerOn = 1, wsLingerNoSet = 2 };

using TSocket = int;
constexpr TSocket INVALID_SOCKET = -1;

// Network events of message 1025 (low word of the second parameter; the high word is the error).
enum : uint32_t {
    FD_READ = 0x01,
    FD_WRITE = 0x02,
    FD_OOB = 0x04,
    FD_ACCEPT = 0x08,
    FD_CONNECT = 0x10,
    FD_CLOSE = 0x20,
};

// Messages of the socket's hidden window.
enum : uint32_t {
    WM_ASYNCSELECT = WM_USER + 1,
    WM_ASYNCGETHOSTBYNAME = WM_USER + 2,
    WM_ASYNCGETHOSTBYADDR = WM_USER + 3,
    WM_CLOSE_DELAYED = WM_USER + 4,
    WM_SOCKET_RELEASE = WM_USER + 5,
    WM_TEST_EXCEPTION = WM_USER + 6,
    WM_TRIGGER_DATA_AVAILABLE = WM_USER + 20,
};

using TDataAvailable = TEvent<void(TObject* Sender, uint16_t Error)>;
using TDataSent = TDataAvailable;
using TSessionClosed = TDataAvailable;
using TSessionAvailable = TDataAvailable;
using TSessionConnected = TDataAvailable;
using TDnsLookupDone = TDataAvailable;
using TSendData = TEvent<void(TObject* Sender, int32_t BytesSent)>;
using TChangeState = TEvent<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TBgExceptionEvent = TEvent<void(TObject* Sender, std::exception* E, bool& CanClose)>;

class TCustomNetSocket : public TComponent {
public:
    explicit TCustomNetSocket(TComponent* AOwner);
    ~TCustomNetSocket() override;

    // ---- properties
    const std::string& GetAddr() const { return addrStr_; }
    void SetAddr(const std::string& Value);
    const std::string& GetPort() const { return portStr_; }
    void SetPort(const std::string& Value);
    const std::string& GetProto() const { return protoStr_; }
    void SetProto(const std::string& Value);
    const std::string& GetLocalAddr() const { return localAddrStr_; }
    void SetLocalAddr(const std::string& Value);
    const std::string& GetLocalPort() const { return localPortStr_; }
    void SetLocalPort(const std::string& Value);
    std::string GetPeerAddr();
    std::string GetPeerPort();
    std::string GetXAddr();
    std::string GetXPort();
    const std::string& DnsResult() const { return dnsResult_; }
    const std::vector<std::string>& DnsResultList() const { return dnsResultList_; }
    TSocketState State() const { return state_; }
    int32_t ReadCount() const { return readCount_; }
    int32_t RcvdCount() { return GetRcvdCount(); }
    int32_t LastError() const { return lastError_; }
    // The text of the last failure reported (raised, or given to OnError); cleared on demand.
    const std::string& LastErrorText() const { return lastErrorText_; }
    void ClearLastError()
    {
        lastError_ = 0;
        lastErrorText_.clear();
    }
    bool AllSent() const { return allSent_; }
    TSocket HSocket() const { return hSocket_; }
    HWND Handle() const { return hWnd_; }

    bool MultiThreaded = false;
    bool MultiCast = false;
    std::string MultiCastAddrStr;
    int32_t MultiCastIpTTL = 1;
    bool ReuseAddr = false;
    TNetSocketOptions ComponentOptions = 0;
    TSocketSendFlags GetSendFlags() const;
    void SetSendFlags(TSocketSendFlags Value);
    TSocketLingerOnOff LingerOnOff = wsLingerOn;
    int32_t LingerTimeout = 0;
    int32_t BufSize() const { return bufSize_; }
    void SetBufSize(int32_t Value) { bufSize_ = Value > 0 ? Value : 1460; }

    TDataAvailable OnDataAvailable;
    TDataSent OnDataSent;
    TSendData OnSendData;
    TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;
    TSessionConnected OnSessionConnected;
    TChangeState OnChangeState;
    TDnsLookupDone OnDnsLookupDone;
    TNotifyEvent OnError;
    TBgExceptionEvent OnBgException;

    // ---- connection
    virtual void Connect();
    virtual void Listen();
    virtual TSocket Accept();
    virtual void Dup(TSocket NewHSocket);
    virtual void Close();
    virtual void CloseDelayed();
    virtual void Release();
    virtual void Abort();
    virtual void Flush();
    virtual void WaitForClose();
    virtual void Shutdown(int How);
    virtual void Pause();
    virtual void Resume();

    // ---- sending
    virtual int32_t Send(const void* Data, int32_t Len);
    virtual int32_t SendStr(const std::string& Str);
    int32_t SendText(const std::string& Str) { return SendStr(Str); }
    virtual int32_t SendTo(const sockaddr_storage& Dest, int32_t DestLen, const void* Data, int32_t Len);
    void PutDataInSendBuffer(const void* Data, int32_t Len);
    void PutStringInSendBuffer(const std::string& Str);
    void DeleteBufferedData();
    // Bytes queued and not yet handed to the network.
    int64_t BufferedByteCount() const;

    // ---- receiving
    virtual int32_t Receive(void* Buffer, int32_t BufferSize);
    virtual std::string ReceiveStr();
    virtual int32_t ReceiveFrom(void* Buffer, int32_t BufferSize, sockaddr_storage& From, int32_t& FromLen);
    int32_t PeekData(void* Buffer, int32_t BufferSize);
    virtual int32_t GetRcvdCount();

    // ---- addresses and lookups
    virtual int32_t GetPeerName(sockaddr_storage& Name, int32_t NameLen);
    virtual int32_t GetSockName(sockaddr_storage& Name, int32_t& NameLen);
    virtual void DnsLookup(const std::string& HostName);
    virtual void ReverseDnsLookup(const std::string& HostAddr);
    virtual void CancelDnsLookup();
    bool DnsLookupPending() const { return dnsHandle_ != 0; }

    // ---- messages
    virtual void MessagePump();
    bool ProcessMessage();
    void ProcessMessages();
    void MessageLoop();
    bool Terminated() const { return terminated_; }

protected:
    virtual void WndProc(TMessage& MsgRec);
    void HandleMessage(TMessage& MsgRec);
    virtual void AssignDefaultValue();
    virtual void InternalClose(bool bShut, uint16_t Error);
    virtual int32_t RealSend(const void* Data, int32_t Len);
    [[noreturn]] void RaiseExceptionAlways(const std::string& Msg);
    virtual void RaiseException(const std::string& Msg);
    virtual void HandleBackGroundException(std::exception& E);
    virtual bool TriggerDataAvailable(uint16_t Error);
    virtual void TriggerSessionAvailable(uint16_t Error);
    virtual void TriggerSessionConnected(uint16_t Error);
    virtual void TriggerSessionClosed(uint16_t Error);
    virtual void TriggerDataSent(uint16_t Error);
    virtual void TriggerChangeState(TSocketState OldState, TSocketState NewState);
    virtual void TriggerDNSLookupDone(uint16_t Error);
    virtual void TriggerError();
    virtual int32_t DoRecv(void* Buffer, int32_t BufferSize, int Flags);
    virtual int32_t DoRecvFrom(void* Buffer, int32_t BufferSize, int Flags, sockaddr_storage& From,
                               int32_t& FromLen);
    virtual void BindSocket();

    void ChangeState(TSocketState NewState);
    // Reports the last socket error for a function: "Error N in function F" and its text.
    void SocketError(const std::string& FunctionName);
    void TryToSend();
    void SetLingerOption();
    int32_t recvFromSocket(void* Buffer, int32_t BufferSize, int Flags, sockaddr* From, socklen_t* FromLen);
    int32_t countReceived(int32_t n);
    // The receive loop run for read and close notifications.
    void ASyncReceive(uint16_t Error, TNetSocketOptions MySocketOptions);
    void WMASyncSelect(TMessage& Msg);
    void WMAsyncGetHostByName(TMessage& Msg);
    void WMAsyncGetHostByAddr(TMessage& Msg);
    // Posts a network notification for the current connection.
    void PostNotification(uint32_t Events, int32_t Error);
    bool isDestroying() const { return (ComponentState() & csDestroying) != 0; }

    // The remote address and port (or the local ones of a listening socket).
    TNetAddress sinAddr_;
    uint16_t sinPort_ = 0;
    bool addrResolved_ = false;
    bool addrAssigned_ = false;
    bool portAssigned_ = false;
    bool portResolved_ = false;
    bool protoAssigned_ = true;
    bool protoResolved_ = false;
    bool localPortResolved_ = false;
    std::string addrStr_;
    std::string portStr_;
    std::string protoStr_ = "tcp";
    int32_t proto_ = 6;
    int32_t type_ = 1;  // 1 stream, 2 datagram, 3 raw
    uint16_t localPortNum_ = 0;
    std::string localPortStr_ = "0";
    std::string localAddrStr_ = "0.0.0.0";
    bool closeInvoked_ = false;
    int32_t lastError_ = 0;
    std::string lastErrorText_;
    int32_t readCount_ = 0;
    TSocketState state_ = wsClosed;
    TSocket hSocket_ = INVALID_SOCKET;
    HWND hWnd_ = 0;
    uint32_t selectMask_ = 0;
    bool terminated_ = false;

private:
    void armNotifiers();
    void dropNotifiers();
    void onReadReady();
    void onWriteReady();
    void openNotifiers();
    int32_t setLastErrno();
    void startLookup(const std::string& Name, bool Reverse);
    void forgetLookup();
    bool peerEnd(sockaddr_storage& Sa, const char* What);
    bool localEnd(sockaddr_storage& Sa) const;
    void resolveForConnect(bool includeLocal);
    void setRemoteText(std::string& Field, bool& Resolved, bool& Assigned, const std::string& Value,
                       const char* Name);

    std::deque<std::unique_ptr<TBuffer>> bufList_;
    int32_t bufSize_ = 1460;
    int sendFlags_ = 0;
    bool allSent_ = true;
    bool paused_ = false;
    TSocket lastAccepted_ = INVALID_SOCKET;
    std::string dnsResult_;
    std::vector<std::string> dnsResultList_;
    uint32_t dnsHandle_ = 0;
    struct LookupJob;
    std::shared_ptr<LookupJob> dnsJob_;
    // Readiness: the serial of the connection in the notifications, the notifiers, and
    // whether a read-side notification is queued and whether a read happened since.
    uint32_t serial_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    bool readPosted_ = false;
    bool readSincePost_ = false;
    bool writeWanted_ = false;
    bool eofPosted_ = false;
    bool connectSeen_ = false;  // the connection's completion is told (and queued)
    uint64_t recvCalls_ = 0;
};

// ---- SOCKS layer -----------------------------------------------------------------------------

enum TSocksState { socksData = 0, socksNegociateMethods = 1, socksAuthenticate = 2, socksConnect = 3 };
enum TSocksAuthState {
    socksAuthStart = 0,
    socksAuthSuccess = 1,
    socksAuthFailure = 2,
    socksAuthNotRequired = 3
};
enum TSocksAuthentication { socksNoAuthentication = 0, socksAuthenticateUsercode = 1 };

// Judging of the server's replies, apart from the socket so that any bytes can be fed to it.
// Each answers 0 while more bytes are needed, the reply's length when it is complete and
// good, or -1 with the error number and text when it is bad.
constexpr int32_t SocksReplyMax = 262;
int32_t SocksJudgeMethodReply(const unsigned char* Buf, int32_t Len, int& Method, int32_t& Error,
                              std::string& Msg);
int32_t SocksJudgeAuthReply(const unsigned char* Buf, int32_t Len, int32_t& Error, std::string& Msg);
int32_t SocksJudgeReply4(const unsigned char* Buf, int32_t Len, int32_t& Error, std::string& Msg);
int32_t SocksJudgeReply5(const unsigned char* Buf, int32_t Len, std::string& BoundAddr,
                         std::string& BoundPort, int32_t& Error, std::string& Msg);
// The requests; false (and nothing built) when a value is longer than the protocol carries.
bool SocksBuildRequest4(bool Level4A, uint16_t DestPort, uint32_t DestAddr, const std::string& User,
                        const std::string& Host, std::vector<unsigned char>& Out);
bool SocksBuildRequest5(const std::string& Host, uint16_t DestPort, std::vector<unsigned char>& Out);
bool SocksBuildAuthRequest(const std::string& User, const std::string& Password,
                           std::vector<unsigned char>& Out);

using TSocksErrorEvent = TEvent<void(TObject* Sender, int32_t Error, std::string Msg)>;
using TSocksAuthStateEvent = TEvent<void(TObject* Sender, TSocksAuthState AuthState)>;

class TCustomSocksNetSocket : public TCustomNetSocket {
public:
    explicit TCustomSocksNetSocket(TComponent* AOwner);

    const std::string& GetSocksLevel() const { return socksLevel_; }
    void SetSocksLevel(const std::string& Value);
    const std::string& GetSocksServer() const { return socksServer_; }
    virtual void SetSocksServer(const std::string& Value);
    const std::string& GetSocksPort() const { return socksPort_; }
    virtual void SetSocksPort(const std::string& Value);
    std::string SocksUsercode;
    std::string SocksPassword;
    TSocksAuthentication SocksAuthentication = socksNoAuthentication;
    TSocksState SocksState() const { return socksState_; }
    const std::string& BoundAddr() const { return boundAddr_; }
    const std::string& BoundPort() const { return boundPort_; }

    TSessionConnected OnSocksConnected;
    TSocksErrorEvent OnSocksError;
    TSocksAuthStateEvent OnSocksAuthState;

    void Connect() override;
    void Listen() override;
    int32_t GetRcvdCount() override;

protected:
    void AssignDefaultValue() override;
    bool TriggerDataAvailable(uint16_t Error) override;
    void TriggerSessionConnected(uint16_t Error) override;
    void TriggerSessionClosed(uint16_t Error) override;
    int32_t DoRecv(void* Buffer, int32_t BufferSize, int Flags) override;
    virtual void TriggerSocksConnected(uint16_t Error);
    virtual void TriggerSocksError(int32_t Error, const std::string& Msg);
    virtual void TriggerSocksAuthState(TSocksAuthState AuthState);

private:
    void SocksDoConnect();
    void SocksDoAuthenticate();
    void DataAvailableError(int32_t Error, const std::string& Msg);
    int32_t readReply(int32_t upTo);

    TSocksState socksState_ = socksData;
    std::string socksServer_;
    std::string socksLevel_ = "5";
    std::string socksPort_;
    bool socksPortAssigned_ = false;
    bool socksServerAssigned_ = false;
    uint16_t destPort_ = 0;
    int socksAuthNumber_ = 0;
    std::string boundAddr_;
    std::string boundPort_;
    // Holds the longest legal reply: a SOCKS 5 reply naming a domain of 255 bytes.
    unsigned char rcvBuf_[SocksReplyMax] = {};
    int32_t rcvCnt_ = 0;
    int32_t socksRcvdCnt_ = 0;
    int32_t socksRcvdPtr_ = 0;
};

// ---- line mode and synchronous waits ---------------------------------------------------------

using TLineLimitEvent = TEvent<void(TObject* Sender, int32_t RcvdLength, bool& ClearData)>;

class TCustomLineNetSocket : public TCustomSocksNetSocket {
public:
    explicit TCustomLineNetSocket(TComponent* AOwner);

    bool GetLineMode() const { return lineMode_; }
    virtual void SetLineMode(bool Value);
    int32_t LineLimit = 65536;
    std::string LineEnd = "\r\n";
    bool LineEcho = false;
    bool LineEdit = false;
    TLineLimitEvent OnLineLimitExceeded;
    int32_t GetRcvdCount() override;
    // Bytes held in the line buffer.
    int32_t LineBufferCount() const { return rcvdCnt_; }

protected:
    void WndProc(TMessage& MsgRec) override;
    bool TriggerDataAvailable(uint16_t Error) override;
    void TriggerSessionClosed(uint16_t Error) override;
    int32_t DoRecv(void* Buffer, int32_t BufferSize, int Flags) override;
    virtual void TriggerLineLimitExceeded(int32_t Cnt, bool& ClearData);
    virtual void EditLine(int32_t& Len);

    std::vector<unsigned char> rcvdPtr_;  // the buffer; rcvdPtr_.size() is its allocated size
    int32_t rcvdCnt_ = 0;
    int32_t lineLength_ = 0;
    bool lineReceivedFlag_ = false;
    bool lineClearData_ = false;
    bool lineMode_ = false;

private:
    void ensureRoom(size_t n);
    void deliverLines(int32_t searchFrom);
    void removeFront(int32_t n);
};

class TCustomSyncNetSocket : public TCustomLineNetSocket {
public:
    explicit TCustomSyncNetSocket(TComponent* AOwner);
    virtual int32_t Synchronize(void (TCustomSyncNetSocket::*Proc)(), bool& DoneFlag);
    virtual int32_t WaitUntilReady(bool& DoneFlag);
    // Reads one line (with its end) within the time-out: 0 for 60 seconds, a negative value
    // in milliseconds, a positive one in seconds.
    void ReadLine(int32_t Timeout, std::string& Buffer);
    int32_t TimeoutMs() const { return timeout_; }

private:
    void InternalDataAvailable(TObject* Sender, uint16_t Error);
    int32_t timeout_ = 0;
    std::string* linePointer_ = nullptr;
};

class TNetSocket : public TCustomSyncNetSocket {
public:
    explicit TNetSocket(TComponent* AOwner) : TCustomSyncNetSocket(AOwner) {}
};

class TSocksNetSocket : public TNetSocket {
public:
    explicit TSocksNetSocket(TComponent* AOwner) : TNetSocket(AOwner) {}
};

// Time values (seconds, microseconds): set when either field is not 0.
struct TTimeVal {
    int32_t tv_sec = 0;
    int32_t tv_usec = 0;
};
bool TimerIsSet(const TTimeVal& T);
void TimerClear(TTimeVal& T);
// Equal when both fields match; the answer is Equal then, and not Equal otherwise.
bool TimerCmp(const TTimeVal& A, const TTimeVal& B, bool Equal);

// Waits for the next event of the thread for at most Ms milliseconds, delivering it; returns
// at once when messages are queued. The waits of the layer use it instead of spinning.
void NetWaitForEvents(int Ms);
