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

}  // namespace
