// Tests of the spell checker's tokenizer and string parser.
#include "spell/ignore.h"
#include "spell/parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace qor::spell;

namespace {

std::vector<std::string> words(std::string text, TCheckType type = ctAll, bool html = false)
{
    TStringParser parser;
    parser.Initialize(&text);
    TMainParsingEngine engine;
    THTMLIgnore rule;
    if (html)
        engine.OnInlineIgnore = [&](char c, TControlParser* p, bool& ignore) {
            ignore = rule.ExecuteIgnore(c, p);
        };
    engine.Initialize(&parser, type);
    std::vector<std::string> out;
    for (std::string w = engine.NextWord(); !w.empty(); w = engine.NextWord()) out.push_back(w);
    return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Parser, WordsOfTheDefaultTokenizer)
{
    EXPECT_EQ(words(""), V{});
    EXPECT_EQ(words("Hello."), V{"Hello"});
    EXPECT_EQ(words("'quoted'"), V{"quoted"});
    EXPECT_EQ(words("U.S.A. is"), (V{"U.S.A.", "is"}));
    EXPECT_EQ(words("e.g. this"), (V{"e.g.", "this"}));
    EXPECT_EQ(words("end.Next"), V{"end.Next"});
    EXPECT_EQ(words("don't stop"), (V{"don't", "stop"}));
    EXPECT_EQ(words("AT&T"), (V{"AT", "&T"}));
    EXPECT_EQ(words("&nbsp;abc123"), (V{"&nbsp", "abc123"}));
    EXPECT_EQ(words("well-known"), (V{"well", "known"}));
    EXPECT_EQ(words("last word"), (V{"last", "word"}));
    EXPECT_EQ(words("\"\"\" ... !!!"), V{});
}

TEST(Parser, ASelectionEndingInsideAWordDropsThatWord)
{
    std::string text = "alpha beta gamma";
    TStringParser parser;
    parser.Initialize(&text);
    parser.SetPosition(1, 0, ptCurrent);
    parser.SetPosition(9, 0, ptEnd);  // inside "beta"
    TMainParsingEngine engine;
    engine.Initialize(&parser, ctCurrent);
    EXPECT_EQ(engine.NextWord(), "alpha");
    EXPECT_EQ(engine.NextWord(), "");
}

TEST(Parser, StringParserPositionsAndReplacements)
{
    std::string text = "one two three";
    TStringParser p;
    p.Initialize(&text);
    p.SetPosition(0, 0, ptCurrent);
    int32_t x, y;
    p.GetPosition(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(p.GetChar(), 'o');
    p.SetPosition(11, 0, ptEnd);
    p.SetPosition(8, 0, ptCurrent);  // after "two"
    p.SelectWord(3);
    p.GetPosition(x, y);
    EXPECT_EQ(x, 5);
    p.ReplaceWord("seven", rsChange);
    EXPECT_EQ(text, "one seven three");
    p.GetPosition(x, y);
    EXPECT_EQ(x, 10);
    // The end mark moved with the text: it still stands inside "three".
    while (p.MoveNext()) {}
    p.GetPosition(x, y);
    EXPECT_EQ(x, 14);
    // Past the end of the text reads 0, reached once with true.
    std::string s = "ab";
    TStringParser q;
    q.Initialize(&s);
    EXPECT_TRUE(q.MoveNext());
    EXPECT_TRUE(q.MoveNext());
    EXPECT_EQ(q.GetChar(), 0);
    EXPECT_FALSE(q.MoveNext());
    q.SetPosition(1, 0, ptCurrent);
    EXPECT_FALSE(q.MovePrevious());
}

TEST(Parser, MarkupIsSkippedInline)
{
    EXPECT_EQ(words("<p class=\"x\">Hello <b>world</b></p>", ctAll, true), (V{"Hello", "world"}));
    EXPECT_EQ(words("<!-- a > b --> after", ctAll, true), V{"after"});
    EXPECT_EQ(words("<% if a > b %> text <?php x ?> more", ctAll, true), (V{"text", "more"}));
    EXPECT_EQ(words("before <unterminated tag with words", ctAll, true), V{"before"});
    EXPECT_EQ(words("<p><b><i></i></b></p>", ctAll, true), V{});
    EXPECT_EQ(words("text<", ctAll, true), V{"text"});
}

TEST(Parser, HugeAndBinaryTextsEndWithoutHanging)
{
    std::string big(10000, 'a');
    EXPECT_EQ(words(big + " b"), (V{big, "b"}));
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
    auto w = words(binary, ctAll, true);
    for (auto& s : w) EXPECT_FALSE(s.empty());
    std::string nuls(100, '\0');
    EXPECT_EQ(words(nuls + "word"), V{"word"});
}

namespace {

// The same cursor showing nothing ahead: the tokenizer and the rules read it a character at a
// time, as they read any cursor that cannot show its text.
class ByCharacter : public TStringParser {
public:
    std::string_view Ahead() override { return {}; }
};

// A text of pieces that matter to the tokenizer and its rules.
std::string randomText(std::mt19937& rng, size_t pieces)
{
    static const std::vector<std::string> kPieces = {"word",       "Ab",
                                                     "q",          "\xE9t\xE9",
                                                     "don't",      "\x92",
                                                     "'",          "\"",
                                                     ".",          "e.g.",
                                                     "U.S.",       " ",
                                                     " ",          "  ",
                                                     "\t",         "\r\n",
                                                     "<p>",        "<b class=\"x\">",
                                                     "</b>",       "<",
                                                     ">",          "<!-- c -->",
                                                     "-->",        "<% a > b %>",
                                                     "<?x?>",      "&amp;",
                                                     "AT&T",       "-",
                                                     "123",        "http",
                                                     "://x.org/a", "www.",
                                                     "@",          std::string("\0z", 2),
                                                     "\xFF",       "?!"};
    std::string text;
    for (size_t i = 0; i < pieces; ++i) text += kPieces[rng() % kPieces.size()];
    return text;
}

}  // namespace

// Reading the text in place finds the words a character-at-a-time reading finds, each with the
// cursor left in the same place, under every setting and rule that reads the text.
TEST(Parser, ReadingInPlaceFindsWhatReadingByCharacterFinds)
{
    struct Setting {
        const char* name;
        bool html, narrowed, url, midWordPeriod, incomplete;
        const char* startForbidden;
    };
    const Setting settings[] = {
        {"plain", false, false, false, true, false, "'\""},
        {"markup asked everywhere", true, false, false, true, false, "'\""},
        {"markup asked at <", true, true, true, true, false, "'\""},
        {"no mid-word period, last word kept", false, false, true, false, true, ""},
        {"start forbidden changed", true, true, false, true, true, "'\"ae"},
    };
    using Found = std::vector<std::pair<std::string, int32_t>>;
    const auto run = [](TStringParser& parser, std::string text, const Setting& s, int32_t from, int32_t to) {
        parser.Initialize(&text);
        TMainParsingEngine engine;
        engine.AllowMidWordPeriod = s.midWordPeriod;
        engine.AllowIncompleteLastWord = s.incomplete;
        engine.StartForbidden = s.startForbidden;
        THTMLIgnore html;
        TURLIgnore url;
        if (s.html)
            engine.OnInlineIgnore = [&](char c, TControlParser* p, bool& ignore) {
                ignore = html.ExecuteIgnore(c, p);
            };
        if (s.narrowed)
            for (int c = 0; c < 256; ++c) {
                engine.InlineIgnoreAt[size_t(c)] = html.SkipsFrom(char(c));
                engine.WordIgnoreAfter[size_t(c)] = url.PreCheckAfter(char(c));
            }
        if (s.url)
            engine.OnWordIgnore = [&](const std::string& w, TControlParser* p, bool& ignore) {
                ignore = url.ExecuteWordIgnorePreCheck(w, p);
            };
        parser.SetPosition(from, 0, ptCurrent);
        if (to >= 0) parser.SetPosition(to, 0, ptEnd);
        engine.Initialize(&parser, ctCurrent);
        Found found;
        for (std::string w = engine.NextWord(); !w.empty() && found.size() < 10000; w = engine.NextWord()) {
            int32_t x, y;
            parser.GetPosition(x, y);
            found.emplace_back(w, x);
        }
        return found;
    };
    std::mt19937 rng(57);
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomText(rng, 1 + rng() % 40);
        const int32_t size = int32_t(text.size());
        // The whole text, or a part of it from a column to an end mark.
        const bool part = round % 2 == 1;
        const int32_t from = part ? 1 + int32_t(rng() % uint32_t(size + 1)) : 1;
        const int32_t to = part ? int32_t(rng() % uint32_t(size + 2)) : -1;
        for (const Setting& s : settings) {
            TStringParser inPlace;
            ByCharacter byCharacter;
            const Found a = run(inPlace, text, s, from, to);
            const Found b = run(byCharacter, text, s, from, to);
            EXPECT_EQ(a, b) << s.name << " on \"" << text << "\" from " << from << " to " << to;
        }
    }
}
