// Tests of the ignore rules.
#include "spell/ignore.h"

#include <gtest/gtest.h>

using namespace qor::spell;

// Each row runs one rule by itself, so the same word can have opposite verdicts: "e.g." is passed
// over by the abbreviation rule but not by the address rule. The parser is null because these
// verdicts rest on the word alone.
TEST(IgnoreRules, PostCheckVerdicts)
{
    TAbbreviationsIgnore abbr;
    TNumbersIgnore numbers;
    TUppercaseWordIgnore upper;
    THTMLIgnore html;
    TURLIgnore url;
    struct Case {
        TParserIgnore* rule;
        const char* word;
        bool ignored;
    } cases[] = {
        {&abbr, "e.g.", true},
        {&abbr, "A.", true},
        {&abbr, "U.S.A.", true},
        {&abbr, "i.e", true},
        {&abbr, "etc.", false},
        {&abbr, "e.gg", false},
        {&abbr, "word", false},
        {&numbers, "abc1", true},
        {&numbers, "1st", true},
        {&numbers, "letters", false},
        {&upper, "NASA", true},
        {&upper, "Nasa", false},
        {&html, "&nbsp", true},
        {&html, "nbsp", false},
        {&url, "www.example.com", true},
        {&url, "WWW.x", true},
        {&url, "wwwx", false},
        // Dotted names (files, hosts, packages) pass; abbreviations and stray periods do not.
        {&url, "adduser.conf", true},
        {&url, "libc6.so.6x", true},
        {&url, "example.org", true},
        {&url, "e.g", false},
        {&url, "U.S", false},
        {&url, "a.conf", true},
        {&url, "COPYING.LIB.", true},
        {&url, "e.g.", false},
        {&url, "x.", false},
        {&url, "end.", false},
        {&url, ".conf", false},
        {&url, "x..y", false},
        {&numbers, "4.14.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule->ExecuteWordIgnorePostCheck(c.word, nullptr), c.ignored) << c.word;
}

// The pre-check gets the word just read, with the parser standing on the character after it. A
// match moves the parser to the first character beyond the address.
TEST(IgnoreRules, AddressesAreSkippedWhole)
{
    TURLIgnore url;
    std::string text = "http://example.com/a?b=c, next";
    TStringParser p;
    p.Initialize(&text);
    p.SetPosition(5, 0, ptCurrent);  // on ':' after "http"
    EXPECT_TRUE(url.ExecuteWordIgnorePreCheck("http", &p));
    // The '?' and '=' belong to the address but the comma ends it, so checking resumes there.
    EXPECT_EQ(p.GetChar(), ',');
    std::string mail = "someone@example.org more";
    p.Initialize(&mail);
    // Positions count from 1: "someone" fills 1 to 7, so 8 is the '@'.
    p.SetPosition(8, 0, ptCurrent);
    EXPECT_TRUE(url.ExecuteWordIgnorePreCheck("someone", &p));
    EXPECT_EQ(p.GetChar(), ' ');
    std::string plain = "word: text";
    p.Initialize(&plain);
    p.SetPosition(5, 0, ptCurrent);
    // A colon after the word is not enough to make an address.
    EXPECT_FALSE(url.ExecuteWordIgnorePreCheck("word", &p));
}

TEST(IgnoreRules, QuotedLines)
{
    TQuotedLineIgnore q;
    EXPECT_TRUE(q.ExecuteLineIgnore("> quoted"));
    // The mark must be the line's very first character; a leading space defeats it.
    EXPECT_FALSE(q.ExecuteLineIgnore(" > not"));
    EXPECT_FALSE(q.ExecuteLineIgnore(""));
    // Each character is a mark of its own, so '#' alone matches.
    q.QuoteChars = "|#";
    EXPECT_TRUE(q.ExecuteLineIgnore("# x"));
    EXPECT_FALSE(q.ExecuteWordIgnorePostCheck("x", nullptr));
}
