// Tests of the document tokenizer.
#include "engine/tokenizer.h"

#include <string>
#include <vector>

#include "engine/configoptions.h"
#include "engine/validateargs.h"
#include "validation_fixture.h"

namespace {

struct Token {
    bool text;
    std::string value;
};

class TokenizerTest : public ValidationFixture {
protected:
    // Every token of the document, read from the start.
    std::vector<Token> tokens(const std::vector<std::string>& lines)
    {
        startRun(lines);
        return readAll();
    }

    std::vector<Token> readAll()
    {
        std::vector<Token> out;
        readNextToken(run, 1);
        while (readNextToken(run, 0)) {
            // The run's own record of the kind says what the token's flags say.
            EXPECT_EQ(run->tokenIsText, run->tokenBeingRead().getFlags().getValue(0));
            out.push_back(
                {run->tokenBeingRead().getFlags().getValue(0) == 1, run->tokenBeingRead().getString()});
            if (out.size() > 100000) break;
        }
        return out;
    }

    // Line and column of a character of the current token.
    std::pair<int, int> at(int index)
    {
        SpecificLocation l = run->tokenBeingRead().getLocation(index, 0);
        return {l.getLine(), l.getColumn()};
    }

    void setBits(int word, uint32_t mask, bool on)
    {
        uint32_t* w = config->GetFlagWord(word);
        *w = on ? (*w | mask) : (*w & ~mask);
    }
};

TEST_F(TokenizerTest, SplitsTextAndTagsAndJoinsLines)
{
    auto t = tokens({"ab", "cd<p>x</p>"});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_TRUE(t[0].text);
    EXPECT_EQ(t[0].value, "ab cd");
    EXPECT_FALSE(t[1].text);
    EXPECT_EQ(t[1].value, "p");
    EXPECT_TRUE(t[2].text);
    EXPECT_EQ(t[2].value, "x");
    EXPECT_EQ(t[3].value, "/p");
}

// The loop's own entry reads the same tokens as the general one, and ends alike.
TEST_F(TokenizerTest, ReadTokenOfRunReadsWhatReadNextTokenReads)
{
    const std::vector<std::string> lines = {"a <p class=x>b &amp; c", "d</p>", "<br", "> e"};
    const std::vector<Token> expected = tokens(lines);
    ASSERT_GT(expected.size(), 4u);
    ASSERT_EQ(readNextToken(run, 1), 1);
    std::vector<Token> read;
    while (readTokenOfRun(run) && read.size() <= expected.size()) {
        EXPECT_EQ(run->tokenIsText, run->tokenBeingRead().getFlags().getValue(0));
        read.push_back(
            {run->tokenBeingRead().getFlags().getValue(0) == 1, run->tokenBeingRead().getString()});
    }
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].text, expected[i].text) << i;
        EXPECT_EQ(read[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(lastTokenizerFailure(run), TokenizerEndOfDocument);
    EXPECT_EQ(readTokenOfRun(run), 0);  // stays at the end
}

TEST_F(TokenizerTest, EveryCharacterOfAJoinedTagKeepsItsPlace)
{
    startRun({"  <img", "src=\"a\">"});
    readNextToken(run, 1);
    ASSERT_EQ(readNextToken(run, 0), 1);
    // The leading blanks are a text run of their own.
    EXPECT_TRUE(run->tokenBeingRead().getFlags().getValue(0) == 1);
    ASSERT_EQ(readNextToken(run, 0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), "img src=\"a\"");
    EXPECT_EQ(at(0), std::make_pair(1, 4));   // i
    EXPECT_EQ(at(2), std::make_pair(1, 6));   // g
    EXPECT_EQ(at(4), std::make_pair(2, 1));   // s
    EXPECT_EQ(at(10), std::make_pair(2, 7));  // closing quote
    EXPECT_EQ(run->tokenStart.getLine(), 1);
    EXPECT_EQ(run->tokenStart.getColumn(), 4);
    EXPECT_EQ(readNextToken(run, 0), 0);
}

// The blank that joins two lines of text stands just after the end of the earlier line; a
// line end followed only by a tag makes no text token, and text that runs to the end of the
// document keeps the blanks of the lines after it.
TEST_F(TokenizerTest, BlanksJoiningLinesOfText)
{
    startRun({"<p>", "ab", "", "cd", "<b>", "ef", ""});
    readNextToken(run, 1);
    ASSERT_EQ(readNextToken(run, 0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), "p");
    ASSERT_EQ(readNextToken(run, 0), 1);
    ASSERT_EQ(run->tokenBeingRead().getFlags().getValue(0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), " ab  cd ");
    EXPECT_EQ(at(0), std::make_pair(1, 4));  // after "<p>"
    EXPECT_EQ(at(1), std::make_pair(2, 1));  // a
    EXPECT_EQ(at(3), std::make_pair(2, 3));  // after "ab"
    EXPECT_EQ(at(4), std::make_pair(3, 1));  // the empty line
    EXPECT_EQ(at(6), std::make_pair(4, 2));  // d
    EXPECT_EQ(at(7), std::make_pair(4, 3));  // after "cd"
    ASSERT_EQ(readNextToken(run, 0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), "b");
    ASSERT_EQ(readNextToken(run, 0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), " ef ");
    EXPECT_EQ(at(3), std::make_pair(6, 3));
    EXPECT_EQ(readNextToken(run, 0), 0);

    auto t = tokens({"<p>", "<b>", "", "<i>"});
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].value, "b");
    EXPECT_EQ(t[2].value, "i");

    t = tokens({"<img", "", "src>", "ab", "", ""});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, "img  src");
    EXPECT_TRUE(t[1].text);
    EXPECT_EQ(t[1].value, " ab  ");
}

TEST_F(TokenizerTest, StrayGreaterThanDropsTheTextBeforeIt)
{
    auto t = tokens({"abc > def<p>"});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, " def");
    EXPECT_EQ(t[1].value, "p");
    auto m = find(110);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->line, 1);
    EXPECT_EQ(m->column, 5);
    EXPECT_EQ(m->severity, 3);
}

TEST_F(TokenizerTest, SectionsThatDoNotEndATag)
{
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, true);
    config->Validator.ValidatorFlags40 |= ValidatorBits::MivaBlocks;
    struct Case {
        const char* line;
        const char* token;
    } cases[] = {
        {"<a title='x>y'>", "a title='x>y'"}, {"<a title=\"x>y\">", "a title=\"x>y\""},
        {"<% if a > b %>", "% if a > b %"},   {"<a x=<% a > b %>>", "a x=<% a > b %>"},
        {"<? a > b ?>", "? a > b ?"},         {"<a x=<? a > b ?> y>", "a x=<? a > b ?> y"},
        {"<## a > b ##>", "## a > b ##"},     {"<a x=&[ a > b ]>", "a x=&[ a > b ]"},
        {"<!-- a > b -->", "!-- a > b --"},   {"<!-- a -- >", "!-- a -- "},
    };
    for (const auto& c : cases) {
        auto t = tokens({c.line});
        ASSERT_FALSE(t.empty()) << c.line;
        EXPECT_EQ(t[0].value, c.token) << c.line;
    }
    EXPECT_EQ(numbers(), std::vector<int>{}) << "no message for well-formed sections";
}

TEST_F(TokenizerTest, ServerBlockNeedsItsOption)
{
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, false);
    auto t = tokens({"<% if a > b %>"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "% if a ");
    EXPECT_EQ(count(110), 1) << "the block's own '>' is then a stray one";
}

TEST_F(TokenizerTest, CommentWarnings)
{
    setBits(OptionWordOutput, OutputBits::ShowCommentWarnings, true);
    auto t = tokens({"<!-- a > b < c -->"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "!-- a > b < c --");
    auto gt = find(102);
    auto lt = find(104);
    ASSERT_TRUE(gt && lt);
    EXPECT_EQ(gt->column, 8);
    EXPECT_EQ(lt->column, 12);

    setBits(OptionWordOutput, OutputBits::ShowCommentWarnings, false);
    tokens({"<!-- a > b < c -->"});
    EXPECT_EQ(count(102, true) + count(104, true), 0);
}

TEST_F(TokenizerTest, LessThanInsideATagStartsANewToken)
{
    auto t = tokens({"<a <b>"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "b");
    EXPECT_EQ(run->tokenStart.getColumn(), 5);
    auto m = find(52);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->column, 4);
    EXPECT_EQ(m->line, 1);
}

TEST_F(TokenizerTest, EndOfDocumentInsideATag)
{
    tokens({"<a title=\"x"});
    EXPECT_EQ(count(92), 1);
    EXPECT_EQ(count(53), 0);
    EXPECT_EQ(count(62), 1) << "the quote is still open at the end of the line";

    tokens({"<a", "title=x"});
    EXPECT_EQ(count(53), 1);
    EXPECT_EQ(count(92), 0);
    auto m = find(53);
    EXPECT_EQ(m->line, 2);
    EXPECT_EQ(m->column, -1);
}

TEST_F(TokenizerTest, QuotesAcrossLines)
{
    auto t = tokens({"<a title=\"x", "y\">"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "a title=\"x y\"");
    EXPECT_EQ(count(62), 1);
    EXPECT_EQ(messages().back().number, 201) << "its hint comes with it";

    // A value closed as its line ends leaves no quote open; one opened there does.
    t = tokens({"<a t=\"x\"", "u='y'", "v=1>"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "a t=\"x\" u='y' v=1");
    EXPECT_EQ(count(62), 0);
    t = tokens({"<a t='", "x'>"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "a t=' x'");
    EXPECT_EQ(count(62), 1);

    setBits(OptionWordValidator, ValidatorBits::AllowMultiLineQuotes, true);
    tokens({"<a title=\"x", "y\">"});
    EXPECT_EQ(count(62), 0);
}

TEST_F(TokenizerTest, UnclosedMivaMacroAtTheEndOfALine)
{
    config->Validator.ValidatorFlags40 |= ValidatorBits::MivaBlocks;
    tokens({"<a x=&[ v", "]>"});
    EXPECT_EQ(count(441), 1);
    EXPECT_EQ(count(62), 0);
}

TEST_F(TokenizerTest, QuotationMarksInText)
{
    config->Validator.EntityFlags40 &= ~EntityBits::AllowDoubleQuote;
    tokens({"say \"a\" and \"b\"", "\"c\""});
    EXPECT_EQ(count(94), 2) << "one per line";
    auto m = find(94);
    EXPECT_EQ(m->column, 5);

    config->Validator.EntityFlags40 |= EntityBits::AllowDoubleQuote;
    tokens({"say \"a\""});
    EXPECT_EQ(count(94), 0);
}

// Runs of text are scanned in blocks: the first marked character is found wherever it lies
// in a block, behind or at the line's end, and a run may end at the terminator.
TEST_F(TokenizerTest, TextRunsOfEveryLengthStopAtTheirFirstMark)
{
    config->Validator.EntityFlags40 &= ~EntityBits::AllowDoubleQuote;
    for (int n = 1; n <= 40; ++n) {
        const std::string run(static_cast<size_t>(n), 'x');
        auto t = tokens({"<b>" + run + "\"" + run, run + "<i>" + run});
        ASSERT_EQ(t.size(), 4u) << n;
        EXPECT_EQ(t[1].value, run + "\"" + run + " " + run) << n;
        EXPECT_EQ(t[3].value, run) << n;
        auto m = find(94);
        ASSERT_TRUE(m.has_value()) << n;
        EXPECT_EQ(m->column, n + 4) << n;
    }
}

TEST_F(TokenizerTest, AmpersandsInTextAreCheckedWhereTheyStand)
{
    config->Validator.EntityFlags40 |= EntityBits::ValidateEntities;
    auto t = tokens({"AT&T", "x &amp; y<p>"});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, "AT&T x &amp; y");
    auto m = find(95);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->column, 3);
    EXPECT_EQ(count(95), 1);
    EXPECT_EQ(count(96), 0);
}

TEST_F(TokenizerTest, NothingIsReportedWhileIgnoring)
{
    config->Validator.EntityFlags40 &= ~EntityBits::AllowDoubleQuote;
    startRun({"if (a > \"b\") x = a<b;", "<tag \"open"});
    run->ignoreToClose.active = 1;
    auto t = readAll();
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(messages(true).size(), 0u);
}

TEST_F(TokenizerTest, EmptyAndBlankDocumentsHaveNoTokens)
{
    EXPECT_TRUE(tokens({}).empty());
    EXPECT_TRUE(tokens({"", "", ""}).empty());
    auto t = tokens({"", "<p>", ""});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "p");
    auto spaces = tokens({"<p>  ", "<b>"});
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_TRUE(spaces[1].text) << "blanks before a line end are text";
}

TEST_F(TokenizerTest, NoMessagesPastTheLimitWithinOneToken)
{
    // Past its limit an error would only be dropped uncounted: it is not made at all, but the
    // hint it brings still comes, as it would have.
    config->Validator.MaximumErrors = 1;
    std::string brackets(100000, '<');
    tokens({"<a <b <c title=\"x", "y\">", brackets});
    EXPECT_EQ(count(52), 1);
    EXPECT_EQ(count(52, true), 2) << "the one that reached the limit is dropped";
    EXPECT_EQ(count(62, true), 0);
    EXPECT_EQ(count(53, true), 0);
    EXPECT_EQ(count(201), 1);
    EXPECT_EQ(result.messages->getErrorCount(), 1);

    // Hidden warnings are never made either; counted ones are.
    config->Validator.OutputFlags40 &= ~OutputBits::ShowWarnings;
    tokens({std::string(100000, '>')});
    EXPECT_EQ(messages(true).size(), 0u);
    config->Validator.OutputFlags40 |= OutputBits::ShowWarnings;
    config->Validator.MaximumWarnings = 3;
    tokens({std::string(100000, '>')});
    EXPECT_EQ(count(110), 3);
    EXPECT_EQ(count(110, true), 4);
    EXPECT_EQ(result.messages->getWarningCount(), 3);
}

TEST_F(TokenizerTest, ResetStartsAgainFromTheFirstLine)
{
    startRun({"<a>", "<b>"});
    readNextToken(run, 1);
    ASSERT_EQ(readNextToken(run, 0), 1);
    ASSERT_EQ(readNextToken(run, 1), 1);
    ASSERT_EQ(readNextToken(run, 0), 1);
    EXPECT_EQ(std::string(run->tokenBeingRead().getString()), "a");
}

TEST_F(TokenizerTest, BadInputStaysLinear)
{
    // Many stray brackets: one message each until the error limit, and the scan always
    // moves on.
    config->Validator.MaximumErrors = 100000;
    std::string brackets(20000, '<');
    auto t = tokens({brackets});
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(count(52, true), 19999);
    EXPECT_EQ(count(53, true), 1);
    config->Validator.MaximumErrors = 20;

    // Arbitrary bytes, a long line and many unclosed tags.
    std::string bytes;
    for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
    std::string longLine(1 << 20, 'x');
    std::string unclosed;
    for (int i = 0; i < 20000; ++i) unclosed += "<a";
    auto u = tokens({bytes, bytes, longLine, unclosed, "<a href='x"});
    EXPECT_GE(u.size(), 2u);
    EXPECT_EQ(u[0].value.size(), 59u);  // text up to the first '<'

    // A tag spanning many lines is one token.
    std::vector<std::string> lines(20000, "a=b");
    lines.front() = "<p";
    lines.back() = ">";
    auto many = tokens(lines);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].value.size(), 2u + 19998u * 4);
}

TEST_F(TokenizerTest, TagMarksTellWhatTheTagHolds)
{
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, true);
    struct Case {
        std::vector<std::string> lines;
        const char* tag;
        int marks;
    };
    const std::vector<Case> cases = {
        {{"<p class=x>"}, "p class=x", 0},
        {{"<a href=\"<%=x%>\">"}, "a href=\"<%=x%>\"", TokenMarkLessThan},
        {{"<a x=#v#>"}, "a x=#v#", TokenMarkHash},
        {{"<a x=1", "y='#<'>"}, "a x=1 y='#<'", TokenMarkLessThan | TokenMarkHash},
        // Within quotes only the closing mark ends the value; '>' and the other mark do not.
        {{"<a t=\"a>b-c?d%[]\" u='it\"s<'>"}, "a t=\"a>b-c?d%[]\" u='it\"s<'", TokenMarkLessThan},
        {{"<a t=\"x", "#y>\" u=1>"}, "a t=\"x #y>\" u=1", TokenMarkHash},
        {{"<!-- <b> -->"}, "!-- <b> --", TokenMarkLessThan},
        // A stray '<' starts the tag again: what came before it is not in the token.
        {{"<a # <b c>"}, "b c", 0},
    };
    for (const Case& c : cases) {
        startRun(c.lines);
        readNextToken(run, 1);
        while (readNextToken(run, 0) && run->tokenBeingRead().getFlags().getValue(0) == 1) {}
        EXPECT_STREQ(run->tokenBeingRead().getString(), c.tag);
        EXPECT_EQ(run->tokenMarks, c.marks) << c.tag;
    }
}

// Quoted values of every length, wherever they fall in the line, end at their own closing
// mark and give their marks; one left open runs on to the next line.
TEST_F(TokenizerTest, QuotedValuesOfEveryLengthEndAtTheirClosingMark)
{
    for (int n = 0; n <= 40; ++n) {
        const std::string fill(static_cast<size_t>(n), 'v');
        const std::string tag = "a t=\"" + fill + "'" + fill + "\" u='" + fill + "\"" + fill + "'";
        auto t = tokens({"<" + tag + ">x"});
        ASSERT_EQ(t.size(), 2u) << n;
        EXPECT_EQ(t[0].value, tag) << n;

        t = tokens({"<a t='" + fill, "w'>"});
        ASSERT_EQ(t.size(), 1u) << n;
        EXPECT_EQ(t[0].value, "a t='" + fill + " w'") << n;

        const std::string marked = "a t=\"" + fill + "#" + fill + "<\"";
        startRun({"<" + marked + ">"});
        readNextToken(run, 1);
        while (readNextToken(run, 0) && run->tokenBeingRead().getFlags().getValue(0) == 1) {}
        EXPECT_EQ(std::string(run->tokenBeingRead().getString()), marked) << n;
        EXPECT_EQ(run->tokenMarks, TokenMarkHash | TokenMarkLessThan) << n;
    }
}

TEST_F(TokenizerTest, TheLoopCollapsesWhatTheMarksShow)
{
    // Sections found through the tag's marks, in a tag over two lines and behind a first
    // tag without any.
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, true);
    validate({"<p>", "<a x=1", "href=\"<%=x%>\" y=\"<% z %>\">"});
    EXPECT_EQ(result.counters.getValue(CounterServerSections), 2);
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, false);
    validate({"<p>", "<a href=\"<%=x%>\">"});
    EXPECT_EQ(result.counters.getValue(CounterServerSections), 0);
}

}  // namespace

namespace {

// What a token holds that its readers see: kind, text, cursor, flag and the place of every
// character and of its end.
struct TokenImage {
    int isText;
    std::string value;
    int cursor;
    int flag;
    int located;
    std::vector<std::vector<int>> places;

    static TokenImage of(ValidateArgsClass* run)
    {
        TokenImage image;
        const StrStoreEx& token = run->tokenBeingRead();
        image.isText = run->tokenIsText;
        image.value = token.getString();
        image.cursor = token.getCursor();
        image.flag = token.getFlags().getValue(0);
        image.located = token.hasValidLocations();
        for (int i = 0; image.located && i <= token.getStringLength(); ++i) {
            const SpecificLocation l = token.getLocation(i, 0);
            image.places.push_back(
                {l.getLine(), l.getColumn(), l.getLength(), l.getSecondLine(), l.getExtraValue(1)});
        }
        return image;
    }
    bool operator==(const TokenImage& o) const
    {
        return isText == o.isText && value == o.value && cursor == o.cursor && flag == o.flag &&
               located == o.located && places == o.places;
    }
};

}  // namespace

// The loop's deferred read hands out a start tag of one line as a view of its line and leaves
// the token empty; the token made from the view is the one the plain read makes, place for
// place. Text, closing tags, tags over lines, tags with marks and empty tags are made at
// once, as always.
TEST_F(TokenizerTest, DeferredStartTagsMakeTheTokenThePlainReadMakes)
{
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents, true);
    const std::vector<std::string> lines = {"a <p class=x>b &amp; c",
                                            "  <img src=\"a\" alt=''/> d</p>",
                                            "<br",
                                            "> e<>",
                                            "<a href=\"<%=x%>\">",
                                            "<b x=#y#><i\t>",
                                            "<!-- c --><em>"};
    startRun(lines);
    readNextToken(run, 1);
    std::vector<TokenImage> expected;
    while (readTokenOfRun(run)) expected.push_back(TokenImage::of(run));
    ASSERT_EQ(lastTokenizerFailure(run), TokenizerEndOfDocument);

    readNextToken(run, 1);
    std::vector<std::string> views;
    size_t index = 0;
    FileStore* const document = tokenizerDocument(run);
    ASSERT_NE(document, nullptr);
    while (readDeferredTokenOf(run, document)) {
        ASSERT_LT(index, expected.size());
        SCOPED_TRACE(expected[index].value);
        if (run->tokenPending) {
            EXPECT_EQ(run->tokenIsText, 0);
            EXPECT_EQ(run->tokenBeingRead().getStringLength(), 0);
            const std::string view(run->pendingTagText, static_cast<size_t>(run->pendingTagLength));
            EXPECT_EQ(view, expected[index].value);
            views.push_back(view);
            ASSERT_EQ(makePendingToken(run), 1);
            EXPECT_EQ(run->tokenPending, 0);
            EXPECT_EQ(makePendingToken(run), 1);  // nothing pending: nothing changes
        }
        EXPECT_TRUE(TokenImage::of(run) == expected[index]);
        ++index;
    }
    EXPECT_EQ(index, expected.size());
    EXPECT_EQ(run->tokenPending, 0);
    const std::vector<std::string> deferred = {"p class=x", "img src=\"a\" alt=''/", "i\t", "!-- c --", "em"};
    EXPECT_EQ(views, deferred);
}

// The texts of the document as the structure keeps them: texts on one line (kept as views of
// their line, one of them behind a stray '>', one with an entity) and one over several lines
// (copied), each with its characters and the place of its first character, as the copies
// always had.
TEST_F(TokenizerTest, TextsKeptByTheStructureAnswerAsCopies)
{
    startRun({"<p>one two</p>", "three", "four<b>x > y</b>", "<i>&amp; z</i>"});
    ASSERT_EQ(validateDocument(run), 0);
    StructureStore* structure = run->getStructure();
    ASSERT_NE(structure, nullptr);
    struct Text {
        std::string value;
        int line, column;
    };
    std::vector<Text> texts;
    for (int i = 0; i < structure->getComponentCount(0); ++i) {
        if (structure->getComponentType(i) != StructureText) continue;
        StrStoreEx* text = structure->getComponentText(i, 0, 0);
        ASSERT_NE(text, nullptr);
        const SpecificLocation place = text->getLocation(0, 0);
        texts.push_back({text->getString(), place.getLine(), place.getColumn()});
    }
    const std::vector<Text> expected = {
        {"one two", 1, 4}, {" three four", 1, 15}, {" y", 3, 11}, {"&amp; z", 4, 4}};
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k].value, expected[k].value) << k;
        EXPECT_EQ(texts[k].line, expected[k].line) << k;
        EXPECT_EQ(texts[k].column, expected[k].column) << k;
    }
    run->Uninitialize(1);
}
