// The buffer's large memory: huge pages for a large document, none for a small one, and a
// document's memory given back to the system when it goes.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_linetext.h"
#include "tests/under_asan.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A mapping of this process as /proc/self/smaps lists it.
struct Mapping {
    uintptr_t from = 0, to = 0;
    bool named = false;  // a file, or a region the kernel names ("[heap]", "[stack]")
    long residentKb = 0, hugeKb = 0;
    bool holds(const void* P) const
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(P);
        return from <= p && p < to;
    }
};

std::vector<Mapping> mappings()
{
    std::vector<Mapping> all;
    std::ifstream in("/proc/self/smaps");
    for (std::string l; std::getline(in, l);) {
        uintptr_t from = 0, to = 0;
        int nameAt = 0;
        if (std::sscanf(l.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &from, &to, &nameAt) == 2 &&
            l.find(':') > l.find(' ')) {
            all.push_back({from, to, nameAt > 0 && size_t(nameAt) < l.size()});
            continue;
        }
        if (all.empty()) continue;
        long kb = 0;
        if (std::sscanf(l.c_str(), "Rss: %ld kB", &kb) == 1) all.back().residentKb = kb;
        if (std::sscanf(l.c_str(), "AnonHugePages: %ld kB", &kb) == 1) all.back().hugeKb = kb;
    }
    return all;
}

// The kilobytes of huge pages in the mapping that holds P (0 when none or not found).
long hugeKilobytesAt(const void* P)
{
    for (const Mapping& m : mappings())
        if (m.holds(P)) return m.hugeKb;
    return 0;
}

// The resident bytes of the memory the arena mapped for the texts: the unnamed mappings that
// hold them. Only what the arena itself takes: the rest of the process (the test framework, the
// heap, program pages read in again on a busy machine) comes and goes with the machine's load.
[[maybe_unused]] long textMappingBytes(const std::vector<TLineText>& Lines)
{
    long kb = 0;
    for (const Mapping& m : mappings()) {
        if (m.named) continue;
        for (const TLineText& l : Lines)
            if (m.holds(l.IsNarrow() ? static_cast<const void*>(l.NarrowData()) : l.WideData())) {
                kb += m.residentKb;
                break;
            }
    }
    return kb << 10;
}

// Whether this kernel gives transparent huge pages to memory that asks for them.
bool hugePagesOn()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(in, s);
    return !s.empty() && s.find("[never]") == std::string::npos;
}

std::string page(size_t Lines)
{
    std::string s;
    for (size_t i = 0; i < Lines; ++i) s += "<p>line " + std::to_string(i) + " of a page, plain text</p>\n";
    return s;
}

}  // namespace

// A three-line file keeps small pages for its records and texts; a large one comes in huge
// pages where the kernel has them, and works the same where it has none.
TEST(BufferMemory, LargeDocumentsTakeHugePagesSmallOnesNone)
{
    struct Case {
        size_t lines;
        bool huge;
    };
    for (const Case c : {Case{3, false}, Case{100000, true}}) {
        auto m = makeMemo();
        m->LoadFromBytes(page(c.lines));
        ASSERT_EQ(m->GetStrCount(), int32_t(c.lines));
        const void* record = m->GetStringItem(int32_t(c.lines / 2));
        const void* text = m->GetStoredText(int32_t(c.lines / 2)).NarrowData();
        for (const void* at : {record, text}) {
            if (!c.huge) {
                EXPECT_EQ(hugeKilobytesAt(at), 0) << c.lines;
            } else if (hugePagesOn()) {
                EXPECT_GE(hugeKilobytesAt(at), 2048) << c.lines;
            }
        }
        EXPECT_EQ(line(*m, int32_t(c.lines - 1)),
                  "<p>line " + std::to_string(c.lines - 1) + " of a page, plain text</p>");
    }
}

// A load of a little over a megabyte takes about its text, not two megabytes (a whole huge
// page put in place at once); nor does the room the estimate keeps beside the text of a load of
// many megabytes, nor the end of a load of wide lines, which take more than their bytes of UTF-8
// were thought to. Told the lines or not, the texts stay whole.
TEST(BufferMemory, ALoadTakesAboutItsTextNotAWholeHugePageMore)
{
    struct Case {
        size_t lines;
        bool counted;  // the arena is told how many lines come
        bool wide;     // 200 characters above 255, two bytes of UTF-8 and four kept each
    };
    const size_t chars = 200;
    const std::string narrow(chars, 'x');
    std::string wide;
    for (size_t i = 0; i < chars; ++i) wide += "\xD0\xAF";  // U+042F
    for (const Case c : {Case{5500, true, false}, Case{5500, false, false}, Case{26000, true, false},
                         Case{5500, true, true}}) {
        const std::string& text = c.wide ? wide : narrow;
        const size_t kept = c.lines * chars * (c.wide ? 4 : 1);
        std::vector<TLineText> lines;
        lines.reserve(c.lines);
        {
            TLineTextArena arena(c.lines * text.size(), c.counted ? c.lines : 0);
            for (size_t i = 0; i < c.lines; ++i)
                lines.push_back(c.wide ? TLineText::FromValidUtf8(text.data(), text.size(), &arena)
                                       : TLineText::FromLatin1(reinterpret_cast<const uint8_t*>(text.data()),
                                                               text.size(), &arena));
        }
#ifndef QOR_TEST_UNDER_ASAN
        // The address sanitizer's allocator puts the small chunks in regions of its own, shared
        // with other blocks and with freed ones it holds back: only the texts are checked there.
        const long taken = textMappingBytes(lines);
        EXPECT_LT(taken, long(kept + kept / 8 + (64 << 10))) << c.lines << (c.wide ? " wide" : "");
#else
        (void)kept;
#endif
        EXPECT_EQ(lines.front().size(), chars);
        EXPECT_EQ(lines.back()[chars - 1], c.wide ? U'\u042F' : U'x');
    }
}

TEST(BufferMemory, LargeBlocksAreAlignedToHugePagesAndGoBack)
{
    for (const size_t bytes : {size_t(64) << 10, HugeFrom, HugeFrom + 4096, size_t(5) << 20}) {
        char* p = static_cast<char*>(MapFilled(bytes));
        ASSERT_NE(p, nullptr);
        std::memset(p, 7, bytes);
        if (bytes >= HugeFrom) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % HugePageBytes, 0u) << bytes;
            EXPECT_EQ(MappedBytes(bytes) % HugePageBytes, 0u) << bytes;
            if (hugePagesOn()) {
                EXPECT_GE(hugeKilobytesAt(p), 2048) << bytes;
            }
        } else {
            EXPECT_EQ(MappedBytes(bytes), bytes);
            EXPECT_EQ(hugeKilobytesAt(p), 0) << bytes;
        }
        UnmapFilled(p, bytes);
        // All of it went back, the rounded end included.
        unsigned char resident = 0;
        EXPECT_EQ(::mincore(p + MappedBytes(bytes) - 4096, 4096, &resident), -1) << bytes;
        EXPECT_EQ(errno, ENOMEM) << bytes;
    }
}

// Where the kernel gives no huge pages (here: refused to this process, as the setting "never"
// refuses them to all), a large document loads and edits the same in small pages.
TEST(BufferMemory, LargeDocumentsWorkWithoutHugePages)
{
    ASSERT_EQ(::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
    auto m = makeMemo();
    m->LoadFromBytes(page(100000));
    const int32_t mid = 50000;
    EXPECT_EQ(hugeKilobytesAt(m->GetStringItem(mid)), 0);
    EXPECT_EQ(hugeKilobytesAt(m->GetStoredText(mid).NarrowData()), 0);
    m->JumpTo(0, mid);
    m->InsertString(U"x");
    EXPECT_EQ(line(*m, mid), "x<p>line 50000 of a page, plain text</p>");
    EXPECT_EQ(line(*m, mid + 1), "<p>line 50001 of a page, plain text</p>");
    ::prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}
