// Decoding the chunked transfer coding of a reply body.
#include "net/chunkedbody.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest line the coding uses (a size with its extensions, a trailer field).
const size_t MaxLineBytes = 4096;
// The most hexadecimal digits a size may have: fifteen give over 10^18 bytes, more than any
// document; sixteen could pass 2^63.
const size_t MaxSizeDigits = 15;

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for any other character, so LineDone
// can use one call both to find the end of the digits and to read them.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void TChunkedBody::Clear()
{
    part_ = TPart::Size;
    line_.clear();
    left_ = 0;
    fault_.clear();
}

TChunkedBody::TStatus TChunkedBody::Fail(const std::string& Why)
{
    // Broken lasts until Clear(): Feed answers Invalid from here on and hands nothing more to the
    // sink.
    part_ = TPart::Broken;
    fault_ = Why;
    line_.clear();
    return TStatus::Invalid;
}

// A whole line (without its line end) in the current part; false when it broke the coding.
bool TChunkedBody::LineDone(const std::string& Line)
{
    switch (part_) {
        case TPart::Size: {
            uint64_t size = 0;
            size_t i = 0;
            // For "1a;name=x" the loop stops at i = 2 with size = 1 * 16 + 10 = 26, and the ';'
            // then passes the check below.
            for (; i < Line.size() && hexValue(Line[i]) >= 0; ++i) {
                // Leading zeros count too, so sixteen zeros are refused like any other sixteen
                // digits.
                if (i >= MaxSizeDigits) {
                    Fail("Invalid chunk size in the response: too large");
                    return false;
                }
                size = size * 16 + uint64_t(hexValue(Line[i]));
            }
            size_t rest = i;
            while (rest < Line.size() && (Line[rest] == ' ' || Line[rest] == '\t')) ++rest;
            if (i == 0 || (rest < Line.size() && Line[rest] != ';')) {
                Fail("Invalid chunk size in the response");
                return false;
            }
            left_ = size;
            // "0" has no data and no data end of its own: the next empty line, read as Trailer,
            // ends the body.
            part_ = size == 0 ? TPart::Trailer : TPart::Data;
            return true;
        }
        case TPart::DataEnd:
            if (!Line.empty()) {
                Fail("A chunk of the response is longer than its size");
                return false;
            }
            part_ = TPart::Size;
            return true;
        case TPart::Trailer:
            if (Line.empty()) part_ = TPart::Finished;
            return true;
        default: return true;
    }
}

TChunkedBody::TStatus TChunkedBody::Feed(const char* Data, size_t Len, const TSink& Sink, size_t* Used)
{
    size_t at = 0;
    while (at < Len) {
        if (part_ == TPart::Broken) return TStatus::Invalid;
        if (part_ == TPart::Finished) break;
        if (part_ == TPart::Data) {
            // The smaller value is taken in 64 bits; it never exceeds Len - at, so the cast loses
            // nothing.
            const size_t n = size_t(std::min<uint64_t>(left_, Len - at));
            if (n > 0 && !Sink(Data + at, n)) return Fail("The document was refused");
            at += n;
            left_ -= n;
            if (left_ == 0) part_ = TPart::DataEnd;
            continue;
        }
        const char* lf = static_cast<const char*>(std::memchr(Data + at, '\n', Len - at));
        const size_t end = lf ? size_t(lf - Data) : Len;
        // Counts what earlier calls left in line_ and a '\r' as well, and comes before the append,
        // so line_ stays within the limit.
        if (line_.size() + (end - at) > MaxLineBytes) return Fail("A chunk line of the response is too long");
        line_.append(Data + at, end - at);
        at = lf ? end + 1 : Len;
        // An unfinished line waits in line_ for the next call, so the input may be split at any
        // byte.
        if (!lf) break;
        // Taken off only from a whole line, so a '\r' and '\n' that came in separate calls still
        // work.
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        const std::string line = std::move(line_);
        line_.clear();
        if (!LineDone(line)) return TStatus::Invalid;
    }
    // Reached only without a fault in this call; the early Invalid returns leave *Used as it was.
    if (Used) *Used = at;
    if (part_ == TPart::Broken) return TStatus::Invalid;
    return part_ == TPart::Finished ? TStatus::Done : TStatus::More;
}
