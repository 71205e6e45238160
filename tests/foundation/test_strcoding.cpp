// Tests of entity decoding, HTML escaping and the other string codings.
#include "foundation/strstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(CharacterEntityTable, OrderValuesAndEnd)
{
    EXPECT_STREQ(CharacterEntityTable[0].name, "quot");
    EXPECT_EQ(CharacterEntityTable[0].value, 34);
    EXPECT_STREQ(CharacterEntityTable[1].name, "amp");
    EXPECT_STREQ(CharacterEntityTable[2].name, "lt");
    EXPECT_STREQ(CharacterEntityTable[3].name, "gt");
    EXPECT_EQ(CharacterEntityTable[3].value, 62);
    // From index 4 on the table runs without gaps through the upper Latin-1 range: index 4 gives
    // 160 and index 99 gives 255. An entry inserted or left out in between would shift every later
    // value.
    for (int i = 4; i < 100; ++i)
        EXPECT_EQ(CharacterEntityTable[i].value, 156 + i) << CharacterEntityTable[i].name;
    EXPECT_STREQ(CharacterEntityTable[4].name, "nbsp");
    EXPECT_STREQ(CharacterEntityTable[99].name, "yuml");
    // The empty name marks the end of the table, right after its 100 real entries.
    EXPECT_STREQ(CharacterEntityTable[100].name, "");
}

TEST(DecodeEntity, NumericNamedAndRejected)
{
    // The used count includes the closing ';', so "#65;" takes 4 characters. A value of 0 means
    // rejected, which is why "#0;" cannot be told from a malformed reference. Accepted numbers run
    // from 1 to 255, and names must match in case: "AMP;" is refused.
    struct Case {
        const char* text;  // the text after '&'
        int value;
        int used;
    } cases[] = {
        {"#65;", 65, 4},   {"#x41;", 65, 5},        {"#X41;rest", 65, 5}, {"#1;", 1, 3},
        {"#255;", 255, 5}, {"#xff;", 255, 5},       {"lt;", 60, 3},       {"quot;x", 34, 5},
        {"nbsp;", 160, 5}, {"macr;", 175, 5},       {"iquest;", 191, 7},  {"Agrave;", 192, 7},
        {"Iuml;", 207, 5}, {"ETH;", 208, 4},        {"szlig;", 223, 6},   {"iuml;", 239, 5},
        {"eth;", 240, 4},  {"divide;", 247, 7},     {"yuml;", 255, 5},    {"#0;", 0, 0},
        {"#256;", 0, 0},   {"#x;", 0, 0},           {"#;", 0, 0},         {"#65a;", 0, 0},
        {"#x1G;", 0, 0},   {"#99999999999;", 0, 0}, {"AMP;", 0, 0},       {"apos;", 0, 0},
        {"lt", 0, 0},      {"lt ;", 0, 0},          {"ltx;", 0, 0},       {"", 0, 0},
    };
    for (const Case& c : cases) {
        int used = -1;
        EXPECT_EQ(StrStore::decodeEntity(c.text, &used), c.value) << c.text;
        // The used count is checked for accepted references only; the test sets no rule for it
        // after a rejection.
        if (c.value) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
    EXPECT_EQ(StrStore::decodeEntity(nullptr, nullptr), 0);
}

TEST(DecodeEntity, MatchEntityName)
{
    int used = 0, value = 0;
    EXPECT_EQ(StrStore::matchEntityName("copy", 169, "copy;more", &used, &value), 1);
    EXPECT_EQ(used, 5);
    EXPECT_EQ(value, 169);
    EXPECT_EQ(StrStore::matchEntityName("copy", 169, "copyright;", &used, &value), 0);
    EXPECT_EQ(StrStore::matchEntityName("copy", 169, "COPY;", &used, &value), 0);
}

// Records every name handed to it; accepts "known".
std::vector<std::string> testedNames;
int acceptKnown(const char* name)
{
    testedNames.push_back(name);
    return std::string(name) == "known" ? 1 : 0;
}

TEST(DecodeEntities, RebuildsAndCounts)
{
    // The result counts each '&' that is neither decoded nor accepted by the test function. The
    // name asked about is the text up to the next ';', even across another '&': in "fish & chips
    // &amp; more" the first '&' is asked about as " chips &amp" and counted, and the second is
    // still decoded.
    struct Case {
        const char* text;
        int flags;
        const char* expected;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {"&lt;&gt;", 3, "<>", 0, {}},
        {"a &#65;&#x41;&#X41; b", 3, "a AAA b", 0, {}},
        {"x&AMP;y&lt;", 3, "x&AMP;y<", 1, {"AMP"}},
        {"&known; &amp;", 3, "&known; &", 0, {"known"}},
        {"fish & chips &amp; more", 3, "fish & chips & more", 1, {" chips &amp"}},
        {"a & b", 3, "a & b", 1, {}},  // no ';' after it: counted, the test not asked
        {"&#0; &#256;", 3, "&#0; &#256;", 2, {"#0", "#256"}},
        {"&lt;&AMP;", 1, "<&AMP;", 0, {"AMP"}},  // without flag 2 the result is 0
    };
    for (const Case& c : cases) {
        // acceptKnown appends to a shared list, so it must be emptied before each case or the
        // names of earlier cases would remain in it.
        testedNames.clear();
        StrStore s(c.text);
        EXPECT_EQ(s.decodeEntities(acceptKnown, c.flags), c.result) << c.text;
        EXPECT_STREQ(s.getString(), c.expected) << c.text;
        EXPECT_EQ(testedNames, c.names) << c.text;
    }
}

TEST(DecodeEntities, WithoutAmpersandOrTest)
{
    StrStore plain("no references here");
    const char* buffer = plain.getString();
    // Without any '&' the flags alone decide the result: 0 when flag 2 is given, 1 with flag 1 by
    // itself.
    EXPECT_EQ(plain.decodeEntities(acceptKnown, 2), 0);
    EXPECT_EQ(plain.decodeEntities(acceptKnown, 1), 1);
    EXPECT_EQ(plain.getString(), buffer);  // not rebuilt
    EXPECT_STREQ(plain.getString(), "no references here");

    // Nothing decoded: the text stays untouched.
    StrStore undecoded("&bogus; &x;");
    const char* before = undecoded.getString();
    // With no test function no name can be accepted, so both references count. The equal buffer
    // pointer afterwards shows that the text was not rebuilt.
    EXPECT_EQ(undecoded.decodeEntities(nullptr, 3), 2);
    EXPECT_EQ(undecoded.getString(), before);

    StrStore none;
    EXPECT_EQ(none.decodeEntities(nullptr, 3), 0);
}

// References whose text runs into another '&' or a later ';': what is decoded, and the
// names the test is asked about (always the whole text up to the next ';').
TEST(DecodeEntities, ReferencesRunningIntoEachOther)
{
    // A failed reference uses up only its own '&', and reading goes on right after it. In
    // "&#x4&#x41;;" the first '&' fails and is asked about as "#x4&#x41"; then "&#x41;" decodes to
    // 'A', which leaves "&#x4A;". That new text is not read again as a reference.
    struct Case {
        const char* text;
        const char* expected;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {"&a &b;", "&a &b;", 2, {"a &b", "b"}},
        {"&x&lt;", "&x<", 1, {"x&lt"}},
        {"&#65&#66;", "&#65B", 1, {"#65&#66"}},
        {"&#x4&#x41;;", "&#x4A;", 1, {"#x4&#x41"}},
        {"&;&known;", "&;&known;", 1, {"", "known"}},
        {"&amp&amp;&", "&amp&&", 2, {"amp&amp"}},  // the last '&' has no ';' after it
        {"&#0065;&#x0041;&#00000000000000000001;", "AA\x01", 0, {}},
        {"&lt;;&gt", "<;&gt", 1, {}},
        {"&&&;", "&&&;", 3, {"&&", "&", ""}},
    };
    for (const Case& c : cases) {
        testedNames.clear();
        StrStore s(c.text);
        EXPECT_EQ(s.decodeEntities(acceptKnown, 3), c.result) << c.text;
        EXPECT_STREQ(s.getString(), c.expected) << c.text;
        EXPECT_EQ(testedNames, c.names) << c.text;
    }

    // decodeEntity reads the reference only: the first ';' decides, wherever later ones are.
    struct One {
        const char* text;
        int value;
        int used;
    } ones[] = {
        {"#6;5;", 6, 3}, {"#25&#5;", 0, 0}, {"#x41 ;", 0, 0},    {"lt&gt;", 0, 0},
        {"#65", 0, 0},   {"gt;lt;", 62, 3}, {"#x00ff;", 255, 7},
    };
    for (const One& c : ones) {
        int used = 0;
        EXPECT_EQ(StrStore::decodeEntity(c.text, &used), c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
}

// Rejects at once every name that runs over another '&', as the engine's test does.
int testCalls = 0;
// Returns 1, accepted, for a name without '&', the empty name included. The call counter lets the
// test below check how often it is asked.
int rejectJoinedNames(const char* name)
{
    ++testCalls;
    return std::strchr(name, '&') ? 0 : 1;
}

TEST(DecodeEntities, LongTextOfAmpersandsBeforeOneSemicolon)
{
    // Each '&' is followed by all the others and one far ';'. Work that grows with the
    // distance to that ';' for every '&' would take many minutes here.
    const int count = 2 * 1024 * 1024;
    // The last '&' stands right before the ';', and the "&lt;" after it proves that decoding still
    // works beyond the long run.
    std::string text(count, '&');
    text += ";&lt;";
    StrStore s(text.c_str());
    testCalls = 0;
    // Every '&' but the last has a further '&' in its name and is rejected, hence count - 1.
    EXPECT_EQ(s.decodeEntities(rejectJoinedNames, 3), count - 1);
    EXPECT_EQ(testCalls, count);  // the last '&' has the empty name, which is accepted
    // The text now holds the count ampersands, the ';' and the decoded '<'.
    ASSERT_EQ(s.getStringLength(), count + 2);
    EXPECT_EQ(std::string(s.getString()), std::string(count, '&') + ";<");

    // Nothing decoded: the text is left as it was, ';' included.
    std::string plain(count, '&');
    plain += "x;";
    StrStore t(plain.c_str());
    const char* buffer = t.getString();
    // Here the last '&' has the name "x", which is accepted, so again all but one are counted.
    EXPECT_EQ(t.decodeEntities(rejectJoinedNames, 3), count - 1);
    EXPECT_EQ(t.getString(), buffer);
    EXPECT_EQ(std::string(t.getString()), plain);

    // Long numeric references: each is read once.
    std::string zeros = "&#" + std::string(count, '0') + "65;&#" + std::string(count, '0') + "x;";
    StrStore z(zeros.c_str());
    // Leading zeros do not change the value, so the first reference is 65, an 'A'. The second has
    // an 'x' after its digits, stays as text and is the one counted.
    EXPECT_EQ(z.decodeEntities(nullptr, 3), 1);
    EXPECT_EQ(std::string(z.getString()), "A&#" + std::string(count, '0') + "x;");
}

TEST(BasicEntities, DecodeByFlagsInOrder)
{
    // Flag 1 decodes &amp;, flag 2 is needed for &lt; and flag 8 for &quot;. The ampersand goes
    // first and its result is read again: with flags 3 "&amp;lt;" becomes "&lt;" and then "<",
    // while flag 1 alone stops at "&lt;".
    struct Case {
        const char* text;
        int flags;
        const char* expected;
    } cases[] = {
        {"&amp;lt;", 3, "<"},
        {"&amp;lt;", 1, "&lt;"},
        {"&amp; &lt; &gt; &quot;", 7, "& < > &quot;"},
        {"&amp; &lt; &gt; &quot;", 9, "& &lt; &gt; \""},
        {"&AMP; &Lt;", 15, "&AMP; &Lt;"},
        {"plain", 15, "plain"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(decodeBasicEntities(c.text, c.flags).getString(), c.expected) << c.text;
    EXPECT_STREQ(decodeBasicEntities(nullptr, 7).getString(), "");
}

TEST(EscapeHTML, FlagsAndAmpersandFirst)
{
    // Flag 4 adds the double quote and flag 2 leaves '<' and '>' alone: flags 5 escape all four
    // characters, flags 7 only '&' and the quote. The '&' must be handled before the others, or
    // the one in a freshly made "&lt;" would be escaped again.
    struct Case {
        const char* text;
        int flags;
        const char* expected;
    } cases[] = {
        {"a<b>&\"c\"", 1, "a&lt;b&gt;&amp;\"c\""},
        {"a<b>&\"c\"", 7, "a<b>&amp;&quot;c&quot;"},
        {"a<b>&\"c\"", 5, "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"&lt;", 1, "&amp;lt;"},
        {"", 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(StrStore::escapeHTML(StrStore(c.text), c.flags).getString(), c.expected) << c.text;
}

TEST(BackslashEscapes, TranslateAndProcess)
{
    int used = 0;
    EXPECT_STREQ(StrStore::translateEscape("n", &used).getString(), "\n");
    EXPECT_EQ(used, 1);
    EXPECT_STREQ(StrStore::translateEscape("\"x", &used).getString(), "\"");
    EXPECT_STREQ(StrStore::translateEscape("\\", &used).getString(), "\\");
    // Only 'n' has a special meaning among these; any other character here stands for itself, so
    // "t" gives the letter and not a tab.
    EXPECT_STREQ(StrStore::translateEscape("t", &used).getString(), "t");

    StrStore s("a\\\"b\\\\c\\nd\\q");
    // The result counts the escapes, here \", \\, \n and \q; the unknown \q loses its backslash.
    EXPECT_EQ(s.processEscapes(), 4);
    EXPECT_STREQ(s.getString(), "a\"b\\c\ndq");

    StrStore twice("\\\\n");  // an escaped backslash, then a plain n
    // The two backslashes form one escape and are consumed together. The 'n' after them is
    // therefore plain and must not become a newline.
    EXPECT_EQ(twice.processEscapes(), 1);
    EXPECT_STREQ(twice.getString(), "\\n");

    StrStore trailing("ab\\n\\");
    // A lone backslash at the end fails the whole call: even the valid \n before it stays
    // unconverted.
    EXPECT_EQ(trailing.processEscapes(), -1);
    EXPECT_STREQ(trailing.getString(), "ab\\n\\");

    StrStore none("plain text");
    EXPECT_EQ(none.processEscapes(), 0);
    EXPECT_STREQ(none.getString(), "plain text");
}

}  // namespace
