#pragma once

// Byte scans over short runs of characters: eight at a time in a word (a byte is 0 where
// (v - 0x01..) & ~v has its top bit) and, where the machine has them, sixteen at a time in
// vector registers. A scan with a vector form keeps its plain form beside it, and the two are
// tested against each other; the name without a suffix is the form the build uses.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

// Copies length characters; whether any is a terminator, and (LineEndsToo) whether any is a
// line end. Eight characters at a time: a byte is 0 where (v - 0x01..) & ~v has its top bit,
// which tells exactly whether any byte is; a line end is a 0 of v ^ 0x0a...
template <bool LineEndsToo>
[[gnu::always_inline]] inline void copyCheckedAs(char* chars, const char* source, int length,
                                                 bool* terminator, bool* lineEnd)
{
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Tops = 0x8080808080808080ULL;
    constexpr uint64_t LineEnds = 0x0a0a0a0a0a0a0a0aULL;
    uint64_t zeroBytes = 0;
    uint64_t lineEndBytes = 0;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t v;
        std::memcpy(&v, source + i, sizeof v);
        std::memcpy(chars + i, &v, sizeof v);
        const uint64_t w = v ^ LineEnds;
        zeroBytes |= (v - Ones) & ~v & Tops;
        if constexpr (LineEndsToo) lineEndBytes |= (w - Ones) & ~w & Tops;
    }
    if (i < length) {
        if (length >= 8) {
            // The last eight characters, some of them copied and checked a second time.
            uint64_t v;
            std::memcpy(&v, source + length - 8, sizeof v);
            std::memcpy(chars + length - 8, &v, sizeof v);
            const uint64_t w = v ^ LineEnds;
            zeroBytes |= (v - Ones) & ~v & Tops;
            if constexpr (LineEndsToo) lineEndBytes |= (w - Ones) & ~w & Tops;
        } else {
            // Pieces of four and two (the two filled up with blanks to four), and one.
            constexpr uint32_t Ones4 = 0x01010101u;
            constexpr uint32_t Tops4 = 0x80808080u;
            constexpr uint32_t LineEnds4 = 0x0a0a0a0au;
            uint32_t zero4 = 0;
            uint32_t lineEnd4 = 0;
            if (length & 4) {
                uint32_t v;
                std::memcpy(&v, source, sizeof v);
                std::memcpy(chars, &v, sizeof v);
                const uint32_t w = v ^ LineEnds4;
                zero4 |= (v - Ones4) & ~v & Tops4;
                if constexpr (LineEndsToo) lineEnd4 |= (w - Ones4) & ~w & Tops4;
                i = 4;
            }
            if (length & 2) {
                uint16_t piece;
                std::memcpy(&piece, source + i, sizeof piece);
                std::memcpy(chars + i, &piece, sizeof piece);
                const uint32_t v = piece | 0x20200000u;
                const uint32_t w = v ^ LineEnds4;
                zero4 |= (v - Ones4) & ~v & Tops4;
                if constexpr (LineEndsToo) lineEnd4 |= (w - Ones4) & ~w & Tops4;
                i += 2;
            }
            if (length & 1) {
                const char c = source[i];
                chars[i] = c;
                zero4 |= c == 0;
                if constexpr (LineEndsToo) lineEnd4 |= c == '\n';
            }
            zeroBytes |= zero4;
            lineEndBytes |= lineEnd4;
        }
    }
    *terminator = zeroBytes != 0;
    *lineEnd = lineEndBytes != 0;
}

// Copies length characters; whether any is a terminator, and (when lineEnds) whether any is
// a line end, else false.
[[gnu::always_inline]] inline void copyChecked(char* chars, const char* source, int length, bool* terminator,
                                               bool* lineEnd, bool lineEnds = true)
{
    if (lineEnds)
        copyCheckedAs<true>(chars, source, length, terminator, lineEnd);
    else
        copyCheckedAs<false>(chars, source, length, terminator, lineEnd);
}

// The top bit of each byte of v that is 0.
[[gnu::always_inline]] inline uint64_t zeroBytesOf(uint64_t v)
{
    return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
}

// Whether the length characters (1 or more) at a and at b are the same, none of them a
// terminator. Sixteen at a time, the last sixteen overlapping those before; a shorter run as
// two overlapping pieces of eight or four, or its first two and last character. Nothing is
// read outside the characters. This plain form works in words of eight.
[[gnu::always_inline]] inline bool sameCharsPlain(const char* a, const char* b, int length)
{
    if (length >= 8) {
        uint64_t bad = 0;
        for (int i = 0; i < length - 8; i += 8) {
            uint64_t u;
            uint64_t v;
            std::memcpy(&u, a + i, sizeof u);
            std::memcpy(&v, b + i, sizeof v);
            bad |= (u ^ v) | zeroBytesOf(u);
        }
        uint64_t u;
        uint64_t v;
        std::memcpy(&u, a + length - 8, sizeof u);
        std::memcpy(&v, b + length - 8, sizeof v);
        return (bad | (u ^ v) | zeroBytesOf(u)) == 0;
    }
    // Up to seven characters: two pieces of four (or of two) side by side in one word.
    uint32_t u0, v0, u1, v1;
    if (length >= 4) {
        std::memcpy(&u0, a, sizeof u0);
        std::memcpy(&v0, b, sizeof v0);
        std::memcpy(&u1, a + length - 4, sizeof u1);
        std::memcpy(&v1, b + length - 4, sizeof v1);
    } else if (length >= 2) {
        uint16_t p;
        std::memcpy(&p, a, sizeof p);
        u0 = p;
        std::memcpy(&p, a + length - 2, sizeof p);
        u0 |= static_cast<uint32_t>(p) << 16;
        std::memcpy(&p, b, sizeof p);
        v0 = p;
        std::memcpy(&p, b + length - 2, sizeof p);
        v0 |= static_cast<uint32_t>(p) << 16;
        u1 = u0;
        v1 = v0;
    } else {
        // One character, filled up with blanks.
        u0 = static_cast<unsigned char>(a[0]) | 0x20202000u;
        v0 = static_cast<unsigned char>(b[0]) | 0x20202000u;
        u1 = u0;
        v1 = v0;
    }
    const uint64_t u = u0 | static_cast<uint64_t>(u1) << 32;
    const uint64_t v = v0 | static_cast<uint64_t>(v1) << 32;
    return ((u ^ v) | zeroBytesOf(u)) == 0;
}

#if defined(__SSE2__)
// The vector form of sameCharsWithoutTerminator.
[[gnu::always_inline]] inline bool sameCharsVector(const char* a, const char* b, int length)
{
    // In vector registers only, so that the caller keeps its own free. `bad` is not 0 in a
    // byte where the two differ or a's is a terminator; `lanes` are the bytes that count.
    const __m128i zero = _mm_setzero_si128();
    __m128i bad;
    int lanes = 0xFFFF;
    if (length >= 16) {
        bad = zero;
        for (int i = 0; i < length - 16; i += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_xor_si128(u, v), _mm_cmpeq_epi8(u, zero)));
        }
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + length - 16));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + length - 16));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_xor_si128(u, v), _mm_cmpeq_epi8(u, zero)));
    } else {
        __m128i u;
        __m128i v;
        if (length >= 8) {
            u = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + length - 8)));
            v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + length - 8)));
        } else if (length >= 4) {
            int32_t p[4];
            std::memcpy(&p[0], a, 4);
            std::memcpy(&p[1], a + length - 4, 4);
            std::memcpy(&p[2], b, 4);
            std::memcpy(&p[3], b + length - 4, 4);
            u = _mm_unpacklo_epi32(_mm_cvtsi32_si128(p[0]), _mm_cvtsi32_si128(p[1]));
            v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(p[2]), _mm_cvtsi32_si128(p[3]));
            lanes = 0x00FF;
        } else {
            // One to three characters: the first two and the last (or the one twice).
            const int h = length >= 2 ? 1 : 0;
            u = _mm_cvtsi32_si128(static_cast<unsigned char>(a[0]) | static_cast<unsigned char>(a[h]) << 8 |
                                  static_cast<unsigned char>(a[length - 1]) << 16);
            v = _mm_cvtsi32_si128(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[h]) << 8 |
                                  static_cast<unsigned char>(b[length - 1]) << 16);
            lanes = 0x0007;
        }
        bad = _mm_or_si128(_mm_xor_si128(u, v), _mm_cmpeq_epi8(u, zero));
    }
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) & lanes) == lanes;
}
#endif

[[gnu::always_inline]] inline bool sameCharsWithoutTerminator(const char* a, const char* b, int length)
{
#if defined(__SSE2__)
    return sameCharsVector(a, b, length);
#else
    return sameCharsPlain(a, b, length);
#endif
}

// The first of the characters a to e (a character given twice counts once) or of the
// terminator, from p on, in a line kept in a buffer of whole aligned blocks of sixteen (the
// block that holds the terminator is read to its end). The vector form reads every block from
// its aligned start, so that a read never crosses a page and the terminator ends the scan
// within its block; marks in front of p are shifted out. The plain form reads a character at
// a time up to the one it answers.
[[gnu::always_inline]] inline const char* findMarkedPlain(const char* p, char a, char b, char c, char d,
                                                          char e)
{
    for (;; ++p) {
        const char ch = *p;
        if (ch == a || ch == b || ch == c || ch == d || ch == e || ch == '\0') return p;
    }
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline const char* findMarkedVector(const char* p, char a, char b, char c, char d,
                                                           char e)
{
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    const __m128i vd = _mm_set1_epi8(d);
    const __m128i ve = _mm_set1_epi8(e);
    const __m128i terminator = _mm_setzero_si128();
    const auto marksOf = [&](const char* block) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, terminator)));
        if (d != c) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, vd));
        if (e != d) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, ve));
        return static_cast<unsigned>(_mm_movemask_epi8(m));
    };
    const unsigned offset = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
    const char* block = p - offset;
    unsigned marks = marksOf(block) >> offset;
    if (marks) return p + __builtin_ctz(marks);
    for (;;) {
        block += 16;
        marks = marksOf(block);
        if (marks) return block + __builtin_ctz(marks);
    }
}
#endif

[[gnu::always_inline]] inline const char* findMarked(const char* p, char a, char b, char c, char d, char e)
{
#if defined(__SSE2__)
    return findMarkedVector(p, a, b, c, d, e);
#else
    return findMarkedPlain(p, a, b, c, d, e);
#endif
}

// Bit i of the answer is set when character i of the 32 at block (on a 16-byte boundary) is a
// control character up to a CR (among them a terminator, a tab, a line feed and a CR): the
// places where a line may end, for the caller to look at.
[[gnu::always_inline]] inline uint32_t lowControlsOfPlain(const char* block)
{
    uint32_t found = 0;
    for (int i = 0; i < 32; ++i) found |= static_cast<uint32_t>(static_cast<unsigned char>(block[i]) <= '\r') << i;
    return found;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline uint32_t lowControlsOfVector(const char* block)
{
    const __m128i limit = _mm_set1_epi8('\r');
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 16));
    // A byte at most the limit is its own minimum with it. Long runs have none: one test of
    // both halves first.
    const __m128i lowFound = _mm_cmpeq_epi8(_mm_min_epu8(low, limit), low);
    const __m128i highFound = _mm_cmpeq_epi8(_mm_min_epu8(high, limit), high);
    if (_mm_movemask_epi8(_mm_or_si128(lowFound, highFound)) == 0) return 0;
    return static_cast<uint32_t>(_mm_movemask_epi8(lowFound)) |
           static_cast<uint32_t>(_mm_movemask_epi8(highFound)) << 16;
}
#endif

[[gnu::always_inline]] inline uint32_t lowControlsOf(const char* block)
{
#if defined(__SSE2__)
    return lowControlsOfVector(block);
#else
    return lowControlsOfPlain(block);
#endif
}

// Copies the 32 characters at from to to; bit i of the answer is set when character i is a
// line feed.
[[gnu::always_inline]] inline uint32_t copyFindingFeedsPlain(char* to, const char* from)
{
    std::memcpy(to, from, 32);
    uint32_t found = 0;
    for (int i = 0; i < 32; ++i) found |= static_cast<uint32_t>(from[i] == '\n') << i;
    return found;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline uint32_t copyFindingFeedsVector(char* to, const char* from)
{
    const __m128i feeds = _mm_set1_epi8('\n');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, feeds))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, feeds))) << 16;
}
#endif

[[gnu::always_inline]] inline uint32_t copyFindingFeeds(char* to, const char* from)
{
#if defined(__SSE2__)
    return copyFindingFeedsVector(to, from);
#else
    return copyFindingFeedsPlain(to, from);
#endif
}

}  // namespace bytescan
