// The byte scans against plain loops, and their vector forms against their plain ones, on
// runs of every short length held in buffers of exactly that size (so that a read outside
// the characters shows under the address sanitizer).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/bytescan.h"

namespace {

std::unique_ptr<char[]> exactCopy(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

std::string sample(int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>('A' + (i * 7) % 50);
    return text;
}

TEST(ByteScan, SameCharsFormsAgreeWithAPlainComparison)
{
    for (int length = 1; length <= 70; ++length) {
        const std::string base = sample(length);
        // The same run, a run differing in one place, and a run with a terminator in one
        // place (in a, or in both).
        for (int at = -1; at < length; ++at) {
            for (int variant = 0; variant < 3; ++variant) {
                std::string a = base;
                std::string b = base;
                if (at >= 0 && variant == 0) b[static_cast<size_t>(at)] ^= 0x20;
                if (at >= 0 && variant == 1) a[static_cast<size_t>(at)] = '\0';
                if (at >= 0 && variant == 2) a[static_cast<size_t>(at)] = b[static_cast<size_t>(at)] = '\0';
                const bool expected = a == b && a.find('\0') == std::string::npos;
                const auto pa = exactCopy(a);
                const auto pb = exactCopy(b);
                SCOPED_TRACE(::testing::Message() << length << " " << at << " " << variant);
                EXPECT_EQ(bytescan::sameCharsPlain(pa.get(), pb.get(), length), expected);
#if defined(__SSE2__)
                EXPECT_EQ(bytescan::sameCharsVector(pa.get(), pb.get(), length), expected);
#endif
                EXPECT_EQ(bytescan::sameCharsWithoutTerminator(pa.get(), pb.get(), length), expected);
            }
        }
    }
}

TEST(ByteScan, CopyCheckedCopiesAndTellsTerminatorsAndLineEnds)
{
    for (int length = 1; length <= 70; ++length) {
        for (int at = -1; at < length; ++at) {
            for (char mark : {'\0', '\n', 'x'}) {
                std::string text = sample(length);
                if (at >= 0) text[static_cast<size_t>(at)] = mark;
                const auto source = exactCopy(text);
                std::unique_ptr<char[]> target(new char[static_cast<size_t>(length)]);
                for (bool lineEnds : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << length << " " << at << " " << int(mark) << lineEnds);
                    bool terminator = true;
                    bool lineEnd = true;
                    bytescan::copyChecked(target.get(), source.get(), length, &terminator, &lineEnd,
                                          lineEnds);
                    EXPECT_EQ(std::memcmp(target.get(), source.get(), static_cast<size_t>(length)), 0);
                    EXPECT_EQ(terminator, text.find('\0') != std::string::npos);
                    EXPECT_EQ(lineEnd, lineEnds && text.find('\n') != std::string::npos);
                }
            }
        }
    }
}

// A line in a buffer of whole aligned blocks, as the document keeps it: the scan from every
// place of every line up to 70 long, with the marks at every place, must find what a loop
// over the characters finds.
TEST(ByteScan, FindMarkedFormsAgreeWithAPlainLoop)
{
    const char marks[] = {'"', '&', '<', '>', '>'};
    for (int length = 0; length <= 70; ++length) {
        const size_t room = (static_cast<size_t>(length) + 1 + 15) & ~size_t(15);
        for (int at = -1; at < length; ++at) {
            for (char mark : {'"', '&', '<', '>', '\0'}) {
                std::string text = sample(length);
                if (at >= 0) text[static_cast<size_t>(at)] = mark;
                // Behind the terminator the block holds marks: they must not be found.
                alignas(16) char line[96];
                std::memset(line, '<', sizeof line);
                std::memcpy(line, text.data(), text.size());
                line[length] = '\0';
                ASSERT_LE(room, sizeof line);
                for (int from = 0; from <= length; ++from) {
                    const char* expected = line + from;
                    while (*expected && std::strchr("\"&<>", *expected) == nullptr) ++expected;
                    SCOPED_TRACE(::testing::Message()
                                 << length << " " << at << " " << int(mark) << " " << from);
                    EXPECT_EQ(bytescan::findMarkedPlain(line + from, marks[0], marks[1], marks[2], marks[3],
                                                        marks[4]),
                              expected);
#if defined(__SSE2__)
                    EXPECT_EQ(bytescan::findMarkedVector(line + from, marks[0], marks[1], marks[2], marks[3],
                                                         marks[4]),
                              expected);
#endif
                }
            }
        }
    }
}

TEST(ByteScan, LowControlFormsAgree)
{
    // Bytes of every value at every place, and runs of the controls up to a CR and just above.
    for (int pattern = 0; pattern < 96; ++pattern) {
        alignas(16) char block[32];
        uint32_t expected = 0;
        for (int i = 0; i < 32; ++i) {
            unsigned char c = static_cast<unsigned char>((i * 53 + pattern * 7) & 0xff);
            if (pattern >= 32 && (i * pattern) % 5 == 0) c = static_cast<unsigned char>((i + pattern) % 16);
            block[i] = static_cast<char>(c);
            if (c <= '\r') expected |= uint32_t{1} << i;
        }
        SCOPED_TRACE(pattern);
        EXPECT_EQ(bytescan::lowControlsOfPlain(block), expected);
#if defined(__SSE2__)
        EXPECT_EQ(bytescan::lowControlsOfVector(block), expected);
#endif
    }
}

TEST(ByteScan, CopyFindingFeedsFormsAgree)
{
    // Every place of a feed, one and many feeds, and bytes of every value around them.
    for (int pattern = 0; pattern < 40; ++pattern) {
        std::string text;
        for (int i = 0; i < 32; ++i) text += static_cast<char>((i * 37 + pattern * 11) & 0xff);
        uint32_t expected = 0;
        for (int i = 0; i < 32; ++i) {
            if (pattern < 32 ? i == pattern : (i * pattern) % 3 == 0) text[static_cast<size_t>(i)] = '\n';
            if (text[static_cast<size_t>(i)] == '\n') expected |= uint32_t{1} << i;
        }
        const auto source = exactCopy(text);
        char plain[32];
        SCOPED_TRACE(pattern);
        EXPECT_EQ(bytescan::copyFindingFeedsPlain(plain, source.get()), expected);
        EXPECT_EQ(std::memcmp(plain, text.data(), 32), 0);
#if defined(__SSE2__)
        char vector[32];
        EXPECT_EQ(bytescan::copyFindingFeedsVector(vector, source.get()), expected);
        EXPECT_EQ(std::memcmp(vector, text.data(), 32), 0);
#endif
    }
}

}  // namespace
