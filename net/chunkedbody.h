// The chunked transfer coding of a reply body, as servers send it even to a client that asked
// in HTTP/1.0: each chunk's size in hexadecimal on a line of its own (extensions after a ';'
// ignored), the chunk's bytes and a line end; a size of 0 ends the body, after trailer lines
// and an empty line. A size that is no hexadecimal number or too large for any document is a
// fault of the reply, never bytes of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TChunkedBody {
public:
    enum class TStatus { More, Done, Invalid };
    // Takes the document's bytes as they are decoded; false stops the decoding (the caller
    // failed the request).
    using TSink = std::function<bool(const char* Data, size_t Len)>;

    // Decodes the received bytes, handing the document's bytes to Sink. Done once the last
    // chunk and the trailer have come (*Used then tells how many of the bytes they took; what
    // follows belongs to no document); Invalid with Fault() saying why.
    TStatus Feed(const char* Data, size_t Len, const TSink& Sink, size_t* Used = nullptr);
    // Whether the whole body has come.
    bool Complete() const { return part_ == TPart::Finished; }
    // Why the coding is invalid.
    const std::string& Fault() const { return fault_; }
    void Clear();

private:
    enum class TPart { Size, Data, DataEnd, Trailer, Finished, Broken };

    bool LineDone(const std::string& Line);
    TStatus Fail(const std::string& Why);

    TPart part_ = TPart::Size;
    std::string line_;   // the line read so far (a size, a data end or a trailer line)
    uint64_t left_ = 0;  // bytes of the current chunk still to come
    std::string fault_;
};
