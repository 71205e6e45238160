// libFuzzer target for the HTTP client's reply reader: any bytes a server may send, in pieces
// of any size, must end the request or leave it waiting, never crash, hang or hold more than
// the caller's cap. The first byte chooses the size of the pieces.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/httpclient.h"
#include "platform/classes/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = size_t(data[0]) * 37 + 1;
    ++data;
    --size;
    THttpClient http(nullptr);
    TMemoryStream body;
    http.ReceiveStream = &body;
    http.MaxBodySize = 64 * 1024;
    http.BeginReplyWithoutConnection();
    for (size_t at = 0; at < size && http.State() != httpReady; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        http.DataReceived(reinterpret_cast<const char*>(data + at), int32_t(n));
    }
    if (body.Size() > 64 * 1024) std::abort();
    if (http.ReceivedHeader().size() > 64 * 1024) std::abort();
    if (http.State() != httpReady) http.Abort();
    if (http.State() != httpReady || http.StatusCode() < 0) std::abort();
    ProcessMessages();
    return 0;
}
