// The SOCKS 4, 4A and 5 layer of the socket (TCustomSocksNetSocket): the wire formats and the steps
// of the handshake.
#include "net/netsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>

// ---- the wire formats -----------------------------------------------------------------------

namespace {

// Carries a TCP connection through a SOCKS 4, 4A or 5 server before ordinary socket traffic
// starts. The free functions build requests and judge replies without touching a socket; a judge
// answers 0 while bytes are missing, -1 with Error and Msg set, or the length of the reply. The
// class drives them by socksState_: Connect sets socksNegociateMethods, TriggerSessionConnected
// sends the first message, and TriggerDataAvailable gathers replies in rcvBuf_ and moves on
// through socksAuthenticate or socksConnect to socksData. From then on the calls go to
// TCustomNetSocket, once DoRecv has handed out any bytes that came behind a SOCKS 5 reply.
int32_t fail(int32_t code, const char* text, int32_t& Error, std::string& Msg)
{
    Error = code;
    Msg = text;
    return -1;
}

// A NUL ends the user and host fields of SOCKS 4 and 4A, so one inside the text would cut the
// field short and shift what follows.
bool carries(const std::string& s) { return s.size() <= 255 && s.find('\0') == std::string::npos; }

}  // namespace

int32_t SocksJudgeMethodReply(const unsigned char* Buf, int32_t Len, int& Method, int32_t& Error,
                              std::string& Msg)
{
    if (Len < 2) return 0;
    if (Buf[0] != 5) return fail(20002, "socks version error", Error, Msg);
    Method = Buf[1];
    // The layer can continue only with no authentication (0) or user name and password (2). A
    // server that accepts no offered method answers 255, which ends here as 20003.
    if (Method != 0 && Method != 2) return fail(20003, "authentification method not acceptable", Error, Msg);
    return 2;
}

int32_t SocksJudgeAuthReply(const unsigned char* Buf, int32_t Len, int32_t& Error, std::string& Msg)
{
    if (Len >= 1 && Buf[0] != 1) return fail(20002, "socks version error", Error, Msg);
    // A third byte is an error because the server has nothing to say between this reply and the
    // connect request. A lone {1} waits with 0, {1, 0} gives 2, and {1, 0, 5} fails with 20001.
    if (Len > 2) return fail(20001, "too much data availaible", Error, Msg);
    if (Len < 2) return 0;
    if (Buf[1] != 0) return fail(20015, "socks authentication failed", Error, Msg);
    return 2;
}

int32_t SocksJudgeReply4(const unsigned char* Buf, int32_t Len, int32_t& Error, std::string& Msg)
{
    if (Len < 8) return 0;
    // The reply opens with 0, not with the 4 of the request. Bytes 2 to 7, the port and address,
    // are not looked at but still count towards the 8.
    if (Buf[0] != 0) return fail(20002, "socks version error", Error, Msg);
    switch (Buf[1]) {
        case 0x5A: return 8;
        case 0x5B: return fail(20016, "request rejected or failed", Error, Msg);
        case 0x5C: return fail(20008, "connection refused", Error, Msg);
        case 0x5D: return fail(20015, "authentification failed", Error, Msg);
        default:
            Error = 20012;
            Msg = "unassigned error #" + std::to_string(Buf[1]);
            return -1;
    }
}

int32_t SocksJudgeReply5(const unsigned char* Buf, int32_t Len, std::string& BoundAddr,
                         std::string& BoundPort, int32_t& Error, std::string& Msg)
{
    static const char* const texts[] = {
        nullptr,
        "general SOCKS server failure",
        "connection not allowed by ruleset",
        "network unreachable",
        "host unreachable",
        "connection refused",
        "time to live expired",
        "command not supported",
        "address type not supported",
    };
    // Version and status are judged as soon as their bytes are in, before the length test, so a
    // server that refuses with a shortened reply still gets its own error reported.
    if (Len >= 1 && Buf[0] != 5) return fail(20002, "socks version error", Error, Msg);
    if (Len >= 2 && Buf[1] != 0) {
        // Status 1 to 8 maps to 20004 to 20011: status 5 gives 20008, the code SocksJudgeReply4
        // uses for a refused connection too. Status 0 never gets here, so the null first entry is
        // not read.
        if (Buf[1] <= 8) return fail(20003 + Buf[1], texts[Buf[1]], Error, Msg);
        Error = 20012;
        Msg = "unassigned error #" + std::to_string(Buf[1]);
        return -1;
    }
    // Five bytes are needed because Buf[4] holds the name length when the address type is 3. An
    // 11-byte name then makes 4 + 1 + 11 + 2 = 18 bytes.
    if (Len < 5) return 0;
    int32_t need;
    switch (Buf[3]) {
        case 1: need = 10; break;
        case 3: need = 7 + Buf[4]; break;
        case 4: need = 22; break;  // an IPv6 bound address (RFC 1928 type 4)
        default: return fail(20011, "address type not supported", Error, Msg);
    }
    if (Len < need) return 0;
    if (Buf[3] == 1) {
        uint32_t a;
        std::memcpy(&a, Buf + 4, 4);
        BoundAddr = TNetAddress::FromIPv4(a).ToString();
    } else if (Buf[3] == 3) {
        BoundAddr.assign(reinterpret_cast<const char*>(Buf + 5), Buf[4]);
    } else {
        TNetAddress a;
        a.Family = AF_INET6;
        std::memcpy(a.Bytes, Buf + 4, 16);
        BoundAddr = a.ToString();
    }
    // The port is the last two bytes whatever the address type, high byte first: 0x1F 0x90 gives
    // 31 * 256 + 144 = "8080".
    BoundPort = std::to_string((unsigned(Buf[need - 2]) << 8) | Buf[need - 1]);
    return need;
}

// DestPort is in host order and is split here; DestAddr must already be in network order, as its
// bytes are copied unchanged. User "joe" at level 4 gives 8 + 3 + 1 = 12 bytes. Host is checked
// and sent only for 4A, behind the NUL of the user. On false, Out is empty.
bool SocksBuildRequest4(bool Level4A, uint16_t DestPort, uint32_t DestAddr, const std::string& User,
                        const std::string& Host, std::vector<unsigned char>& Out)
{
    Out.clear();
    if (!carries(User) || (Level4A && (Host.empty() || !carries(Host)))) return false;
    Out = {4, 1, (unsigned char)(DestPort >> 8), (unsigned char)(DestPort & 0xFF)};
    unsigned char a[4];
    std::memcpy(a, &DestAddr, 4);
    Out.insert(Out.end(), a, a + 4);
    Out.insert(Out.end(), User.begin(), User.end());
    Out.push_back(0);
    if (Level4A) {
        Out.insert(Out.end(), Host.begin(), Host.end());
        Out.push_back(0);
    }
    return true;
}

bool SocksBuildRequest5(const std::string& Host, uint16_t DestPort, std::vector<unsigned char>& Out)
{
    Out.clear();
    if (Host.empty() || Host.size() > 255) return false;
    // The host always goes out as a name (type 3), even when it is a dotted address, so the server
    // does the resolving. The one-byte length is why 255 is the limit.
    Out = {5, 1, 0, 3, (unsigned char)Host.size()};
    Out.insert(Out.end(), Host.begin(), Host.end());
    Out.push_back((unsigned char)(DestPort >> 8));
    Out.push_back((unsigned char)(DestPort & 0xFF));
    return true;
}

bool SocksBuildAuthRequest(const std::string& User, const std::string& Password,
                           std::vector<unsigned char>& Out)
{
    Out.clear();
    if (User.size() > 255 || Password.size() > 255) return false;
    // This 1 is the version of the user name and password exchange, not of SOCKS. Both fields
    // carry a length byte, so empty values and embedded NULs can be encoded.
    Out.push_back(1);
    Out.push_back((unsigned char)User.size());
    Out.insert(Out.end(), User.begin(), User.end());
    Out.push_back((unsigned char)Password.size());
    Out.insert(Out.end(), Password.begin(), Password.end());
    return true;
}

// ---- the layer ------------------------------------------------------------------------------

TCustomSocksNetSocket::TCustomSocksNetSocket(TComponent* AOwner) : TCustomNetSocket(AOwner)
{
    TCustomSocksNetSocket::AssignDefaultValue();
}

void TCustomSocksNetSocket::AssignDefaultValue()
{
    TCustomNetSocket::AssignDefaultValue();
    socksState_ = socksData;
    socksServer_.clear();
    socksPort_.clear();
    socksLevel_ = "5";
    socksRcvdCnt_ = socksRcvdPtr_ = 0;
    rcvCnt_ = 0;
    socksPortAssigned_ = socksServerAssigned_ = false;
}

void TCustomSocksNetSocket::SetSocksLevel(const std::string& Value)
{
    if (state_ != wsClosed) {
        RaiseException("Can't change socks level if not closed");
        return;
    }
    if (Value != "4" && Value != "5" && Value != "4A" && Value != "4a") {
        RaiseException("Invalid socks level. Must be 4, 4A or 5.");
        return;
    }
    // Upper case is stored so that SocksDoConnect can compare with "4A" alone. The value is never
    // empty, which the tests of socksLevel_[0] rely on.
    socksLevel_ = UpperCase(Value);
}

void TCustomSocksNetSocket::SetSocksServer(const std::string& Value)
{
    if (state_ != wsClosed) {
        RaiseException("Can't change socks server if not closed");
        return;
    }
    socksServer_ = Trim(Value);
    if (socksServer_.empty()) {
        socksServerAssigned_ = false;
        return;
    }
    socksServerAssigned_ = true;
    addrResolved_ = false;  // the connection goes to the server: resolve it at Connect
}

void TCustomSocksNetSocket::SetSocksPort(const std::string& Value)
{
    if (state_ != wsClosed) {
        RaiseException("Can't change socks port if not closed");
        return;
    }
    socksPort_ = Trim(Value);
    socksPortAssigned_ = !socksPort_.empty();
    portResolved_ = false;
}

void TCustomSocksNetSocket::Connect()
{
    if (socksServer_.empty()) {
        TCustomNetSocket::Connect();
        return;
    }
    if (LowerCase(protoStr_) != "tcp") {
        RaiseException("tcp is the only protocol supported thru socks server");
        return;
    }
    if (hSocket_ != INVALID_SOCKET && state_ != wsClosed) {
        RaiseException("Connect: Socket already in use");
        return;
    }
    // The values the requests carry are checked before anything is sent.
    bool level4 = socksLevel_[0] == '4';
    // SOCKS 4 has no password field, so the password length matters only at level 5 with user name
    // authentication.
    if (addrStr_.size() > 255 || SocksUsercode.size() > 255 ||
        (!level4 && SocksAuthentication == socksAuthenticateUsercode && SocksPassword.size() > 255) ||
        SocksUsercode.find('\0') != std::string::npos) {
        RaiseException("connect: a SOCKS value is longer than the protocol carries (255 bytes)");
        return;
    }
    try {
        // sinPort_ and sinAddr_ take the SOCKS server's port and address, while the real target's
        // port is kept in destPort_ for the request. The target's name stays in addrStr_ until
        // SocksDoConnect.
        if (!portResolved_) {
            sinPort_ = uint16_t(NetSocketResolvePort(socksPort_, protoStr_) & 0xFFFF);
            portResolved_ = true;
        }
        if (!addrResolved_) {
            sinAddr_ = NetSocketResolveHostAddress(socksServer_);
            addrResolved_ = true;
        }
        destPort_ = uint16_t(NetSocketResolvePort(portStr_, protoStr_) & 0xFFFF);
    } catch (Exception& e) {
        RaiseException("connect: " + e.Message);
        return;
    }
    // The state must be set and the old reply bytes dropped before the base class connects, since
    // TriggerSessionConnected uses this state to tell a handshake from a plain connection.
    socksState_ = socksNegociateMethods;
    rcvCnt_ = 0;
    TCustomNetSocket::Connect();
}

void TCustomSocksNetSocket::Listen()
{
    if (!socksServer_.empty()) {
        RaiseException("Listening is not supported thru socks server");
        return;
    }
    TCustomNetSocket::Listen();
}

void TCustomSocksNetSocket::TriggerSocksConnected(uint16_t Error) { OnSocksConnected(this, Error); }
void TCustomSocksNetSocket::TriggerSocksError(int32_t Error, const std::string& Msg)
{
    OnSocksError(this, Error, Msg);
}
void TCustomSocksNetSocket::TriggerSocksAuthState(TSocksAuthState AuthState)
{
    OnSocksAuthState(this, AuthState);
}

void TCustomSocksNetSocket::TriggerSessionConnected(uint16_t Error)
{
    // During a handshake, success here means only that the SOCKS server was reached. The base
    // event is therefore held back until the server grants the request; a failure is passed on at
    // once.
    if (socksState_ != socksNegociateMethods) {
        TCustomNetSocket::TriggerSessionConnected(Error);
        return;
    }
    TriggerSocksConnected(Error);
    if (Error) {
        TCustomNetSocket::TriggerSessionConnected(Error);
        return;
    }
    if (socksLevel_[0] == '4') {
        SocksDoConnect();
        return;
    }
    // Exactly one method is offered, so the greeting is {5, 1, 2} with user name authentication
    // and {5, 1, 0} without.
    socksAuthNumber_ = SocksAuthentication == socksAuthenticateUsercode ? 2 : 0;
    unsigned char greeting[3] = {5, 1, (unsigned char)socksAuthNumber_};
    try {
        Send(greeting, 3);
    } catch (...) {}
}

void TCustomSocksNetSocket::SocksDoConnect()
{
    // Set before the request is sent, so that the answer is judged as a connect reply.
    socksState_ = socksConnect;
    std::vector<unsigned char> req;
    bool ok;
    if (socksLevel_[0] == '4') {
        uint32_t dest = 0;
        bool level4A = socksLevel_ == "4A";
        if (level4A) {
            dest = htonl(1);  // 0.0.0.1: the server resolves the name
        } else {
            try {
                // Plain level 4 carries only an IPv4 address, so the target's name has to be
                // resolved on this side.
                dest = NetSocketResolveHost(addrStr_);
            } catch (Exception& e) {
                TriggerSocksError(20017, std::string("ESocketException ") + e.Message);
                InternalClose(true, 20017);
                return;
            }
        }
        ok = SocksBuildRequest4(level4A, destPort_, dest, SocksUsercode, addrStr_, req);
    } else {
        ok = SocksBuildRequest5(addrStr_, destPort_, req);
    }
    // Connect has checked the lengths but not for an empty target name, which the builders for 4A
    // and 5 refuse.
    if (!ok) {
        DataAvailableError(20013, "internal error");
        return;
    }
    try {
        Send(req.data(), int32_t(req.size()));
    } catch (...) {}
}

void TCustomSocksNetSocket::SocksDoAuthenticate()
{
    socksState_ = socksAuthenticate;
    TriggerSocksAuthState(socksAuthStart);
    std::vector<unsigned char> req;
    if (!SocksBuildAuthRequest(SocksUsercode, SocksPassword, req)) {
        DataAvailableError(20013, "internal error");
        return;
    }
    try {
        Send(req.data(), int32_t(req.size()));
    } catch (...) {}
}

// Ends the handshake in failure: the SOCKS error event first, then the base connected event with
// the code, then the close.
void TCustomSocksNetSocket::DataAvailableError(int32_t Error, const std::string& Msg)
{
    TriggerSocksError(Error, Msg);
    // Leaving the handshake first makes code run by the next two calls find ordinary socket
    // behaviour.
    socksState_ = socksData;
    TCustomNetSocket::TriggerSessionConnected(uint16_t(Error));
    InternalClose(true, uint16_t(Error));
}

int32_t TCustomSocksNetSocket::readReply(int32_t upTo)
{
    // upTo is a total, not an amount per call: with 1 byte held, readReply(2) asks for 1 more. A
    // reply split over several arrivals is thus pieced together in rcvBuf_.
    int32_t room = std::min<int32_t>(upTo, SocksReplyMax) - rcvCnt_;
    if (room <= 0) return 0;
    // The base DoRecv is named outright because this class's own version could serve bytes out of
    // rcvBuf_.
    int32_t n = TCustomNetSocket::DoRecv(rcvBuf_ + rcvCnt_, room, 0);
    if (n > 0) {
        rcvCnt_ += n;
        readCount_ += n;
    }
    return n;
}

bool TCustomSocksNetSocket::TriggerDataAvailable(uint16_t Error)
{
    if (socksState_ == socksData) return TCustomNetSocket::TriggerDataAvailable(Error);
    if (Error) {
        DataAvailableError(Error, "data receive error");
        return false;
    }
    int32_t err = 0;
    std::string msg;
    switch (socksState_) {
        case socksNegociateMethods: {
            if (socksLevel_[0] == '4') {
                readReply(SocksReplyMax);
                DataAvailableError(20001, "TNetSocket logic error");
                return true;
            }
            readReply(2);
            int method = 0;
            int32_t r = SocksJudgeMethodReply(rcvBuf_, rcvCnt_, method, err, msg);
            if (r == 0) return true;
            // The next reply must start at the front of rcvBuf_, so the count is cleared before
            // the next request goes out.
            rcvCnt_ = 0;
            if (r < 0) {
                DataAvailableError(err, msg);
            } else if (method == 0) {
                if (socksAuthNumber_ == 2) TriggerSocksAuthState(socksAuthNotRequired);
                SocksDoConnect();
            } else {
                SocksDoAuthenticate();
            }
            return true;
        }
        case socksAuthenticate: {
            // Reads more than the 2 bytes expected so that surplus bytes reach the judge and are
            // rejected.
            readReply(SocksReplyMax);
            int32_t r = SocksJudgeAuthReply(rcvBuf_, rcvCnt_, err, msg);
            if (r == 0) return true;
            if (r < 0) {
                DataAvailableError(err, msg);
                return true;
            }
            rcvCnt_ = 0;
            TriggerSocksAuthState(socksAuthSuccess);
            SocksDoConnect();
            return true;
        }
        case socksConnect: {
            if (socksLevel_[0] == '4') {
                // Asking for exactly 8 leaves any application data behind the reply in the socket,
                // so this level needs no leftover handling.
                readReply(8);
                int32_t r = SocksJudgeReply4(rcvBuf_, rcvCnt_, err, msg);
                if (r == 0) return true;
                rcvCnt_ = 0;
                if (r < 0) {
                    DataAvailableError(err, msg);
                    return true;
                }
                socksState_ = socksData;
                TCustomNetSocket::TriggerSessionConnected(0);
                if (state_ != wsConnected) return true;
                return TriggerDataAvailable(0);
            }
            readReply(SocksReplyMax);
            int32_t r = SocksJudgeReply5(rcvBuf_, rcvCnt_, boundAddr_, boundPort_, err, msg);
            if (r == 0) {
                // With the buffer full and the reply still incomplete, readReply could add nothing
                // more and the handshake would wait forever.
                if (rcvCnt_ >= SocksReplyMax) DataAvailableError(20001, "too much data availaible");
                return true;
            }
            if (r < 0) {
                DataAvailableError(err, msg);
                return true;
            }
            socksState_ = socksData;
            // The reply's length is known only after reading, so application data may have come
            // along. With 16 bytes read and a 10-byte reply, 6 are left, starting at offset 10.
            socksRcvdCnt_ = rcvCnt_ - r;
            socksRcvdPtr_ = r;
            if (socksRcvdCnt_ < 0) socksRcvdCnt_ = 0;
            TCustomNetSocket::TriggerSessionConnected(0);
            // The connected handler may have closed the socket. If not, data is announced here,
            // because the socket will not signal bytes already taken out of it.
            if (state_ != wsConnected) return true;
            return TriggerDataAvailable(0);
        }
        default: DataAvailableError(20013, "internal error"); return false;
    }
}

void TCustomSocksNetSocket::TriggerSessionClosed(uint16_t Error)
{
    // Still being in this state means that the session ended before an answer to the credentials
    // was accepted.
    if (socksState_ == socksAuthenticate) TriggerSocksAuthState(socksAuthFailure);
    TCustomNetSocket::TriggerSessionClosed(Error);
}

int32_t TCustomSocksNetSocket::GetRcvdCount()
{
    // Counts the leftover alone, matching DoRecv, which does not mix leftover and socket bytes in
    // one call.
    if (socksRcvdCnt_ > 0) return socksRcvdCnt_;
    return TCustomNetSocket::GetRcvdCount();
}

int32_t TCustomSocksNetSocket::DoRecv(void* Buffer, int32_t BufferSize, int Flags)
{
    if (socksRcvdCnt_ > 0 && BufferSize > 0) {
        int32_t n = std::min(BufferSize, socksRcvdCnt_);
        std::memcpy(Buffer, rcvBuf_ + socksRcvdPtr_, size_t(n));
        // A peek copies without advancing, so the same bytes are served again by the next call.
        if ((Flags & MSG_PEEK) == 0) {
            socksRcvdPtr_ += n;
            socksRcvdCnt_ -= n;
        }
        return n;
    }
    return TCustomNetSocket::DoRecv(Buffer, BufferSize, Flags);
}
