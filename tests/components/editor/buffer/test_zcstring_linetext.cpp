// Line texts of one or four bytes per character: the width follows the characters, readers
// see the same code points either way.
#include "components/editor/buffer/zcstring_linetext.h"

#include "components/editor/buffer/zcstring.h"
#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(LineText, WidthFollowsTheCharactersThroughEdits)
{
    TLineText t(U"caf\u00e9");
    EXPECT_TRUE(t.IsNarrow());
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t[3], U'\u00e9');

    t.insert(2, U"\u20ac");  // a character above 255 widens the line
    EXPECT_FALSE(t.IsNarrow());
    EXPECT_EQ(t.str(), U"ca\u20acf\u00e9");

    t.erase(2, 1);  // its last such character gone, the line is narrow again
    EXPECT_TRUE(t.IsNarrow());
    EXPECT_EQ(t.str(), U"caf\u00e9");

    t.append(2, U' ');
    t += U"\U0001F600";
    EXPECT_EQ(t.str(), U"caf\u00e9  \U0001F600");
    EXPECT_EQ(t.back(), U'\U0001F600');
    EXPECT_EQ(t.substr(3, 3), U"\u00e9  ");
    EXPECT_EQ(t.find(U' '), 4u);
    EXPECT_EQ(t.find(U'\U0001F600'), 6u);
    EXPECT_EQ(t.find(U'x'), TLineText::npos);

    t.erase(0);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.str(), U"");
    EXPECT_EQ(t.find(U'a'), TLineText::npos);
}

TEST(LineText, CopiesAndMovesAreIndependent)
{
    const std::u32string wide{U'x', U'\u0436', 0, U'y'};
    TLineText a(wide);
    TLineText b = a;
    b.erase(0, 1);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.str(), wide.substr(1));  // NUL kept
    TLineText c = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(c[1], U'\u0436');
    EXPECT_FALSE(c.IsNarrow());
    EXPECT_TRUE(c == wide);
    EXPECT_THROW(c.insert(9, U"z"), std::out_of_range);
}

// Random edits checked against a plain string of code points: in-place edits, growth, giving
// room back and the width switching both ways must all keep the same characters.
TEST(LineText, InPlaceEditsMatchAStringOfCodePoints)
{
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const char32_t narrow[] = {U'a', U'b', U'\t', U' ', U'\u00e9', 0};
    const char32_t wide[] = {U'\u20ac', U'\U0001F600'};
    auto randomText = [&](size_t maxLen) {
        std::u32string s(pick(maxLen + 1), U'a');
        const bool withWide = pick(4) == 0;
        for (char32_t& c : s) c = withWide && pick(8) == 0 ? wide[pick(2)] : narrow[pick(6)];
        return s;
    };
    auto trimmed = [](const std::u32string& s) {
        size_t n = s.size();
        while (n > 0 && s[n - 1] < 33) --n;
        return n;
    };
    TLineText t;
    std::u32string model;
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const size_t at = pick(model.size() + 1);
        switch (pick(6)) {
            case 0: {
                const std::u32string s = randomText(pick(10) == 0 ? 3000 : 12);
                t.insert(at, s);
                model.insert(at, s);
                break;
            }
            case 1: {
                const std::u32string s = randomText(40);
                t.insert(at, TLineText(s));
                model.insert(at, s);
                break;
            }
            case 2: {
                // Erase more than is added, so that the line also shrinks a lot now and then.
                const size_t n = pick(model.size() > 4000 ? 4000 : 60);
                t.erase(at, n);
                model.erase(at, n);
                break;
            }
            case 3: {
                const std::u32string s = randomText(20);
                t.append(TLineText(s));
                model += s;
                break;
            }
            case 4: {
                const size_t n = pick(50);
                const TLineText sub = t.Sub(at, n);
                const std::u32string expected = model.substr(at, n);
                ASSERT_EQ(sub.str(), expected);
                ASSERT_EQ(sub.IsNarrow(), !std::any_of(expected.begin(), expected.end(),
                                                       [](char32_t c) { return c >= 256; }));
                break;
            }
            case 5:
                if (model.size() < 2000) {
                    t.append(t);  // a line appended to itself
                    model += model;
                }
                break;
        }
        ASSERT_EQ(t.str(), model);
        ASSERT_EQ(t.IsNarrow(),
                  !std::any_of(model.begin(), model.end(), [](char32_t c) { return c >= 256; }));
        ASSERT_EQ(t.TrimmedSize(), trimmed(model));
    }
    std::u32string out(100000, U'z');  // more room than needed: reused, then cut to size
    t.Widen(out);
    EXPECT_EQ(out, model);
}

namespace {

// Lines made side by side in an arena's chunks: changing, copying, moving or dropping one must
// never touch its neighbours, and the lines outlive the arena. Enough lines for several chunks,
// narrow, wide and too long for a chunk among them.
void arenaLinesChangeAlone(size_t ExpectBytes)
{
    std::mt19937 rng(11);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::vector<TLineText> lines;
    std::vector<std::u32string> model;
    {
        TLineTextArena arena(ExpectBytes);
        for (int i = 0; i < 30000; ++i) {
            std::string utf8 = "line " + std::to_string(i);
            if (i % 7 == 0)
                utf8 +=
                    " Stra\xC3\x9F"
                    "e";                                    // narrow, not ASCII
            if (i % 11 == 0) utf8 += " \xD0\xBF\xD1\x80";   // wide
            if (i == 500) utf8 += std::string(40000, 'x');  // kept on its own
            const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c > 0; });
            lines.push_back(ascii ? TLineText::FromLatin1(reinterpret_cast<const uint8_t*>(utf8.data()),
                                                          utf8.size(), &arena)
                                  : TLineText::FromValidUtf8(utf8.data(), utf8.size(), &arena));
            std::u32string m;
            for (size_t k = 0; k < utf8.size();) {
                const unsigned char b = utf8[k];
                const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
                char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
                for (int j = 1; j < len; ++j) c = (c << 6) | (utf8[k + j] & 0x3F);
                m.push_back(c);
                k += len;
            }
            model.push_back(m);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].str(), model[i]) << i;
    for (int step = 0; step < 20000; ++step) {
        const size_t i = pick(lines.size());
        TLineText& t = lines[i];
        std::u32string& m = model[i];
        const size_t at = pick(m.size() + 1);
        switch (pick(7)) {
            case 0:
                t.insert(at, U"ab");
                m.insert(at, U"ab");
                break;
            case 1:
                t.insert(at, U"\u20ac");
                m.insert(at, U"\u20ac");
                break;
            case 2:
                t.erase(at, 3);
                m.erase(at, 3);
                break;
            case 3:
                t.erase(0);
                m.clear();
                break;
            case 4: {
                const size_t j = pick(lines.size());
                lines[j] = TLineText(t);
                model[j] = m;
                break;
            }
            case 5: {
                const size_t j = pick(lines.size());
                if (j != i) {
                    lines[j] = std::move(t);
                    model[j] = std::move(m);
                    m.clear();
                }
                break;
            }
            case 6:
                t.append(TLineText(U"zz"));
                m += U"zz";
                break;
        }
        ASSERT_EQ(t.str(), m);
    }
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].str(), model[i]) << i;
}

}  // namespace

TEST(LineText, ArenaLinesChangeAloneAndOutliveTheArena) { arenaLinesChangeAlone(0); }

// The same in the chunks of a large load: whole huge pages, many lines each.
TEST(LineText, LinesOfALargeLoadChangeAlone) { arenaLinesChangeAlone(size_t(64) << 20); }

// And in the chunks of small pages a load of about a megabyte takes.
TEST(LineText, LinesOfALoadOfAboutAMegabyteChangeAlone) { arenaLinesChangeAlone(size_t(1) << 20); }

// One pass from UTF-8: taken when every character is below 256 and the bytes are valid,
// refused (the caller decodes the longer way) otherwise; the arena's room of a refused or
// shorter line goes to the next line, whose text must stay whole. Lengths cross the 8- and
// 16-byte steps of the ASCII runs.
TEST(LineText, NarrowUtf8IsTakenOnlyWhenValidAndBelow256)
{
    struct Case {
        std::string utf8;
        std::u32string chars;  // empty with taken false
        bool taken;
    };
    const std::string a15(15, 'a'), a16(16, 'a'), a17(17, 'a');
    const std::vector<Case> cases = {
        {"", U"", true},
        {"plain", U"plain", true},
        {a16 + a16, std::u32string(32, U'a'), true},
        {a15 + "\xC3\xA9" + a17, std::u32string(15, U'a') + U"\u00e9" + std::u32string(17, U'a'), true},
        {"\xC2\x80\xC3\xBF", U"\u0080\u00ff", true},
        {a17 + "\xD0\xBF", U"", false},   // above 255
        {"x\xE2\x82\xAC", U"", false},    // above 255
        {a16 + "\xC3", U"", false},       // cut short at the end
        {"\xC3(", U"", false},            // no continuation byte
        {"\xC0\x80", U"", false},         // an overlong form
        {"\x80", U"", false},             // a lone continuation byte
        {"ok\xFF", U"", false},           // never in UTF-8
    };
    for (const bool inArena : {false, true}) {
        TLineTextArena arena;
        TLineTextArena* at = inArena ? &arena : nullptr;
        std::vector<TLineText> kept;
        std::vector<std::u32string> want;
        for (const Case& c : cases) {
            TLineText line(U"before");
            const bool taken = TLineText::FromNarrowUtf8(c.utf8.data(), c.utf8.size(), line, at);
            EXPECT_EQ(taken, c.taken) << c.utf8;
            EXPECT_EQ(line.str(), c.taken ? c.chars : U"before") << c.utf8;
            EXPECT_TRUE(line.IsNarrow()) << c.utf8;
            kept.push_back(std::move(line));
            want.push_back(c.taken ? c.chars : U"before");
            // A neighbour taken right after: it must not overlap what was kept.
            kept.push_back(TLineText::FromLatin1(reinterpret_cast<const uint8_t*>("next"), 4, at));
            want.push_back(U"next");
        }
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].str(), want[i]) << i;
    }
}

// Any bytes made a line read as a plain decode reads them (a bad sequence as U+FFFD), in an
// arena or not, whichever way the line is taken, and the line appended as UTF-8 gives the
// decode's encoding back: random mixes of ASCII, two-, three- and four-byte characters and
// stray bytes.
TEST(LineText, LinesFromUtf8ReadAsAPlainDecode)
{
    std::mt19937 rng(5);
    const std::vector<std::string> pieces = {"a",        "plain ascii text",  "\xC3\xA9", "\xC2\x80", "\xD0\xBF",
                                             "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",     "\x80",     "\xFF",
                                             "\xE2\x82",     "\xC0\x80",          "\xED\xA0\x80"};
    TLineTextArena arena;
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        for (int k = int(rng() % 12); k > 0; --k) s += pieces[rng() % pieces.size()];
        std::u32string want;
        for (size_t i = 0; i < s.size();) {
            const char32_t c = utf8::next(s, i);
            want.push_back(c == utf8::Invalid ? 0xFFFD : c);
        }
        std::string encoded = "head";
        for (const char32_t c : want) utf8::append(encoded, c);
        for (TLineTextArena* at : {static_cast<TLineTextArena*>(nullptr), &arena}) {
            const TLineText line = TCustomMemoSource::LineFromUtf8(s, at);
            ASSERT_EQ(line.str(), want) << s;
            std::string out = "head";
            line.AppendUtf8(out);
            ASSERT_EQ(out, encoded) << s;
        }
    }
}
