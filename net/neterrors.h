// Socket error numbers and their texts, and the socket layer's exception.
//
// The layer reports errors by the classic socket error numbers (10004 "Interrupted system
// call" ... 11004 "No Data"); every POSIX errno and every getaddrinfo failure is mapped onto
// them in one table, so a code seen by a caller always has one of the fixed texts.
#pragma once

#include "platform/classes/sysutils.h"

#include <cstdint>
#include <string>

QOR_EXCEPTION(ESocketException, Exception);

enum : int32_t {
    WSABASEERR = 10000,
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAENOTEMPTY = 10066,
    WSAEPROCLIM = 10067,
    WSAEUSERS = 10068,
    WSAEDQUOT = 10069,
    WSAESTALE = 10070,
    WSAEREMOTE = 10071,
    WSASYSNOTREADY = 10091,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// The text of a socket error number; "Not a WinSock error" for a number not in the table.
std::string NetSocketErrorDesc(int32_t ErrCode);

// The socket error number of a POSIX errno (0 stays 0). An errno without a socket meaning of
// its own is reported as WSANO_RECOVERY, never as success.
int32_t SocketErrorFromErrno(int Errno);
// The socket error number of a getaddrinfo result (EAI_...); EAI_SYSTEM takes errno.
int32_t SocketErrorFromLookup(int GaiError, int Errno);

// The last socket error of this thread: set by every failing call of the layer, as the
// classic layer keeps one per thread.
int32_t NetSocketGetLastError();
void NetSocketSetLastError(int32_t ErrCode);
