// Tests of suggestions and phonetic keys.
#include "spell/suggest.h"

#include <gtest/gtest.h>

#include <set>

using namespace qor::spell;

namespace {

// Runs the suggestion generator and the phonetic map on small word lists. The generator asks a
// callback whether a candidate exists, and this helper makes that callback from a set, so a test
// chooses the dictionary by filling the set. The callback keeps a reference, so the set must
// outlive its use.
TExistsEvent inSet(const std::set<std::string>& words)
{
    return [&words](const std::string& w, bool& e) { e = words.count(w) > 0; };
}

}  // namespace

TEST(Suggestions, NearMissesOfEachKind)
{
    const std::set<std::string> dict = {"the", "hello",   "world", "word",  "apple",
                                        "an",  "example", "to",    "gether"};
    TSuggestionsGenerator g;
    auto exists = inSet(dict);
    // In order: swapped letters, a missing letter, an extra letter, a wrong letter and a missing
    // space.
    struct Case {
        const char* typo;
        const char* expected;
    } cases[] = {{"teh", "the"},
                 {"helo", "hello"},
                 {"worlld", "world"},
                 {"wprd", "word"},
                 {"anexample", "an example"}};
    for (const Case& c : cases) {
        TSuggestionList list;
        g.Suggest(c.typo, -1, list, exists);
        EXPECT_NE(std::find(list.begin(), list.end(), c.expected), list.end()) << c.typo;
    }
}

TEST(Suggestions, MaximumCasesAndShortCandidates)
{
    std::set<std::string> dict;
    // Makes 26 words one letter or less from "cax", far more than the maximum of 5 asked for
    // below.
    for (char c = 'a'; c <= 'z'; ++c) dict.insert(std::string("ca") + c);
    dict.insert("a");
    TSuggestionsGenerator g;
    TSuggestionList list;
    g.Suggest("cax", 5, list, inSet(dict));
    // The list may run one past the maximum, so 5 and 6 both pass.
    EXPECT_LE(list.size(), 6u);
    EXPECT_GE(list.size(), 5u);

    // One-character words are never candidates; a lower-case word gets no capitalised
    // candidate whose lower-case form exists; no candidate twice.
    const std::set<std::string> d2 = {"a", "Paris", "paris", "Word", "word"};
    list.clear();
    // Dropping the b leaves "a", which exists but is too short.
    g.Suggest("ab", -1, list, inSet(d2));
    EXPECT_TRUE(list.empty());
    list.clear();
    g.Suggest("wrod", -1, list, inSet(d2));
    EXPECT_EQ(list, TSuggestionList{"word"});
    list.clear();
    g.Suggest("Wrod", -1, list, inSet(d2));
    std::set<std::string> unique(list.begin(), list.end());
    EXPECT_EQ(unique.size(), list.size());
}

TEST(Suggestions, SwedishDoesNotSplitRunTogetherWords)
{
    const std::set<std::string> dict = {"over", "all"};
    TSuggestionsGenerator g;
    TSuggestionList list;
    g.Suggest("overall", -1, list, inSet(dict));
    EXPECT_EQ(list, TSuggestionList{"over all"});
    // The same generator goes on with only its language changed, so the lost split is due to that
    // alone.
    g.WriteLanguage(1053);
    list.clear();
    g.Suggest("overall", -1, list, inSet(dict));
    EXPECT_TRUE(list.empty());
}

TEST(Phonetics, EnglishKeys)
{
    TPhoneticsMap m;
    m.WriteLanguage(1033);
    EXPECT_EQ(m.GetMapping("the"), "th");       // the first two letters stay
    EXPECT_EQ(m.GetMapping("father"), "fa0r");  // th becomes the digit zero
    EXPECT_EQ(m.GetMapping("pretty"), "prt");   // doubled t counts once
    EXPECT_EQ(m.GetMapping("Knight"), "knt");
    EXPECT_EQ(m.GetMapping("phone"), "phn");
    EXPECT_EQ(m.GetMapping(""), "");
    EXPECT_TRUE(m.AcceptableDistance("abcdef", 3));
    EXPECT_FALSE(m.AcceptableDistance("abcdef", 4));
    // The limit is not simply half the length: 5 is refused even for twenty letters.
    EXPECT_FALSE(m.AcceptableDistance(std::string(20, 'a'), 5));
    m.WriteLanguage(0);
    EXPECT_EQ(m.GetMapping("father"), "fadr");
    m.WriteStartDepth(0);
    // A depth of 0 is not kept; it reads back as 2.
    EXPECT_EQ(m.StartDepth(), 2);
}
