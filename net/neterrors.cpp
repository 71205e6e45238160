// Socket error numbers and their texts, and the socket layer's exception.
#include "net/neterrors.h"

#include <netdb.h>
#include <cerrno>

namespace {

// One row of the text table. The texts are string literals, so the pointers stay valid for the
// whole run and are not freed.
struct ErrorText {
    int32_t code;
    const char* text;
};

// Searched from the top by NetSocketErrorDesc. Each code that errnoMap or SocketErrorFromLookup
// can return needs a row here, or its text falls back to "Not a WinSock error".
const ErrorText errorTexts[] = {
    {0, "No Error"},
    {WSAEINTR, "Interrupted system call"},
    {WSAEBADF, "Bad file number"},
    {WSAEACCES, "Permission denied"},
    {WSAEFAULT, "Bad address"},
    {WSAEINVAL, "Invalid argument"},
    {WSAEMFILE, "Too many open files"},
    {WSAEWOULDBLOCK, "Operation would block"},
    {WSAEINPROGRESS, "Operation now in progress"},
    {WSAEALREADY, "Operation already in progress"},
    {WSAENOTSOCK, "Socket operation on non-socket"},
    {WSAEDESTADDRREQ, "Destination address required"},
    {WSAEMSGSIZE, "Message too long"},
    {WSAEPROTOTYPE, "Protocol wrong type for socket"},
    {WSAENOPROTOOPT, "Protocol not available"},
    {WSAEPROTONOSUPPORT, "Protocol not supported"},
    {WSAESOCKTNOSUPPORT, "Socket type not supported"},
    {WSAEOPNOTSUPP, "Operation not supported on socket"},
    {WSAEPFNOSUPPORT, "Protocol family not supported"},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol family"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Address not available"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNABORTED, "Connection aborted"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAEISCONN, "Socket is already connected"},
    {WSAENOTCONN, "Socket is not connected"},
    {WSAESHUTDOWN, "Can't send after socket shutdown"},
    {WSAETOOMANYREFS, "Too many references: can't splice"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAECONNREFUSED, "Connection refused"},
    {WSAELOOP, "Too many levels of symbolic links"},
    {WSAENAMETOOLONG, "File name too long"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSAENOTEMPTY, "Directory not empty"},
    {WSAEPROCLIM, "Too many processes"},
    {WSAEUSERS, "Too many users"},
    {WSAEDQUOT, "Disc quota exceeded"},
    {WSAESTALE, "Stale NFS file handle"},
    {WSAEREMOTE, "Too many levels of remote in path"},
    {WSASYSNOTREADY, "Network sub-system is unusable"},
    {WSAVERNOTSUPPORTED, "WinSock DLL cannot support this application"},
    {WSANOTINITIALISED, "WinSock not initialized"},
    {WSAHOST_NOT_FOUND, "Host not found"},
    {WSATRY_AGAIN, "Non-authoritative host not found"},
    {WSANO_RECOVERY, "Non-recoverable error"},
    {WSANO_DATA, "No Data"},
};

// The one table from POSIX errno to socket error numbers.
struct ErrnoMap {
    // The platform's errno value. A value is listed once, as the search stops at the first match.
    int err;
    // The number reported to callers. Several errno values may share one, so the mapping cannot be
    // reversed: EPERM and EACCES both become WSAEACCES, with the text "Permission denied".
    int32_t code;
};

// On platforms where EWOULDBLOCK equals EAGAIN the second row would be a duplicate, so it is
// compiled in only where the values differ. There is no row for 0; SocketErrorFromErrno handles
// that before searching.
const ErrnoMap errnoMap[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, WSAEWOULDBLOCK},
#endif
    {EINPROGRESS, WSAEWOULDBLOCK},  // a non-blocking connect under way: the classic "would block"
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},  // the peer is gone (sends never raise SIGPIPE: MSG_NOSIGNAL)
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
    {ENONET, WSAENETDOWN},
    {EPROTO, WSAECONNABORTED},
    {ECANCELED, WSAEINTR},
    {EIO, WSAENETDOWN},
};

// Each thread has its own copy, starting at 0, so a failure in one thread does not overwrite the
// code another thread is about to read.
thread_local int32_t lastError = 0;

}  // namespace

// Linear search over the table; 0 has a row of its own and gives "No Error". WSABASEERR (10000)
// has none and so gets the fallback text.
std::string NetSocketErrorDesc(int32_t ErrCode)
{
    for (const ErrorText& e : errorTexts)
        if (e.code == ErrCode) return e.text;
    return "Not a WinSock error";
}

int32_t SocketErrorFromErrno(int Errno)
{
    // Has to come before the search: 0 is not in the table and would otherwise end as
    // WSANO_RECOVERY. ECONNREFUSED, by contrast, is found and gives 10061.
    if (Errno == 0) return 0;
    for (const ErrnoMap& m : errnoMap)
        if (m.err == Errno) return m.code;
    return WSANO_RECOVERY;
}

// Also used for getnameinfo, which returns the same EAI_ codes. Errno matters only for EAI_SYSTEM;
// callers should pass errno straight after the failing call, before another library call can
// change it.
int32_t SocketErrorFromLookup(int GaiError, int Errno)
{
    switch (GaiError) {
        case 0: return 0;
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
        // Not every platform or compile mode defines this constant or EAI_ADDRFAMILY, hence the
        // guards. Both mean that the name exists but has no usable address.
        case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_MEMORY: return WSAENOBUFS;
        case EAI_SERVICE: return WSANO_DATA;
        case EAI_SYSTEM: {
            // EAI_SYSTEM is a failure even if errno happens to be 0. Passing that 0 on would read
            // as success, so it is replaced by WSANO_RECOVERY.
            int32_t c = SocketErrorFromErrno(Errno);
            return c ? c : WSANO_RECOVERY;
        }
        // Takes the remaining codes, EAI_FAIL among them, so that an unlisted failure is still
        // reported as one.
        default: return WSANO_RECOVERY;
    }
}

int32_t NetSocketGetLastError() { return lastError; }
// Stores the code for the calling thread only. Code that throws sets it first, so that whoever
// catches the exception can still ask for the number.
void NetSocketSetLastError(int32_t ErrCode) { lastError = ErrCode; }
