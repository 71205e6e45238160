// libFuzzer target for the SOCKS negotiation: server replies of any bytes, arriving in pieces
// of any size, are judged as the socket's handshake judges them (method, authentication,
// connect reply of SOCKS 5, reply of SOCKS 4). A judge must answer "more", a length within
// the bytes it was given, or an error with a text; and the requests built from any values
// must refuse what the protocol cannot carry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/netsocket.h"

namespace {

// Feeds the bytes in pieces into a reply buffer as the socket does; returns how many bytes the
// judge took as the reply, 0 while it wants more, -1 on a judged error.
template <class Judge>
int32_t feed(const uint8_t*& data, size_t& size, size_t piece, int32_t cap, Judge judge)
{
    unsigned char buf[SocksReplyMax];
    int32_t fill = 0;
    while (size > 0) {
        int32_t n = int32_t(size < piece ? size : piece);
        if (n > cap - fill) n = cap - fill;
        if (n <= 0) return 0;
        for (int32_t i = 0; i < n; ++i) buf[fill + i] = data[i];
        fill += n;
        data += n;
        size -= size_t(n);
        int32_t r = judge(buf, fill);
        if (r > fill) std::abort();
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const int mode = data[1] % 4;
    data += 2;
    size -= 2;
    int32_t error = 0;
    std::string msg, addr, port;
    auto checkError = [&](int32_t r) {
        if (r < 0 && (error < 20001 || error > 20017 || msg.empty())) std::abort();
    };
    if (mode == 0) {
        int method = -1;
        int32_t r = feed(data, size, piece, 2, [&](const unsigned char* b, int32_t n) {
            return SocksJudgeMethodReply(b, n, method, error, msg);
        });
        checkError(r);
        if (r > 0 && method != 0 && method != 2) std::abort();
        r = feed(data, size, piece, SocksReplyMax,
                 [&](const unsigned char* b, int32_t n) { return SocksJudgeAuthReply(b, n, error, msg); });
        checkError(r);
    } else if (mode == 1) {
        int32_t r = feed(data, size, piece, SocksReplyMax, [&](const unsigned char* b, int32_t n) {
            return SocksJudgeReply5(b, n, addr, port, error, msg);
        });
        checkError(r);
        if (r > 0 && (addr.size() > 255 || port.empty())) std::abort();
    } else if (mode == 2) {
        int32_t r = feed(data, size, piece, 8, [&](const unsigned char* b, int32_t n) {
            return SocksJudgeReply4(b, n, error, msg);
        });
        checkError(r);
        if (r > 0 && r != 8) std::abort();
    } else {
        // The requests from any values: built only when every value fits its length byte.
        std::string a(reinterpret_cast<const char*>(data), size / 2),
            b(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
        std::vector<unsigned char> out;
        if (SocksBuildRequest5(a, 80, out) != (!a.empty() && a.size() <= 255)) std::abort();
        if (!out.empty() && out.size() != 7 + a.size()) std::abort();
        if (SocksBuildAuthRequest(a, b, out) != (a.size() <= 255 && b.size() <= 255)) std::abort();
        SocksBuildRequest4(true, 80, 0x01000000, a, b, out);
        if (out.size() > 9 + 255 + 1 + 255) std::abort();
    }
    return 0;
}
