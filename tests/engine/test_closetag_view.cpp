// Closing tags the tokenizer sees to be plain as it reads them, and the closing-tag checks that
// take its word for it.

#include <cstring>
#include <string>
#include <vector>

#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "foundation/filestore.h"
#include "tagchecks_fixture.h"
#include "validation_fixture.h"

namespace {

class ClosingTagTokenTest : public ValidationFixture {};

TEST_F(ClosingTagTokenTest, TheTokenizerTellsWhichClosingTagsArePlain)
{
    struct Case {
        std::vector<std::string> lines;
        const char* token;  // the first tag token
        int plain;
    } cases[] = {
        {{"</p>"}, "/p", 1},
        {{"</x>"}, "/x", 1},
        {{"x</table>y"}, "/table", 1},
        {{"<//x>"}, "//x", 1},
        {{"</ns:Cell-2.\xc3\xa9>"}, "/ns:Cell-2.\xc3\xa9", 1},
        {{"</>"}, "/", 0},
        {{"<//>"}, "//", 0},
        {{"</p/>"}, "/p/", 0},
        {{"</ p>"}, "/ p", 0},
        {{"</p >"}, "/p ", 0},
        {{"</p\tq>"}, "/p\tq", 0},
        {{"</p x>"}, "/p x", 0},
        {{"</p=x>"}, "/p=x", 0},
        {{"</p\"x\">"}, "/p\"x\"", 0},
        {{"</p'x'>"}, "/p'x'", 0},
        {{"</p#x>"}, "/p#x", 0},
        {{"</p", ">"}, "/p ", 0},
        {{"</", "p>"}, "/ p", 0},
        {{"<p>"}, "p", 0},
        {{"<p/>"}, "p/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        startRun(c.lines);
        readNextToken(run, 1);
        bool found = false;
        while (readNextToken(run, 0)) {
            if (run->tokenIsText) {
                EXPECT_EQ(run->tokenPlainClosing, 0);
                continue;
            }
            found = true;
            EXPECT_EQ(std::string(run->tokenBeingRead().getString()), c.token);
            EXPECT_EQ(run->tokenPlainClosing, c.plain);
            break;
        }
        EXPECT_TRUE(found);
    }

    // The word holds for the token just handed out only.
    startRun({"</p>text<br></b x>"});
    readNextToken(run, 1);
    const int expected[] = {1, 0, 0, 0};
    for (int plain : expected) {
        ASSERT_EQ(readNextToken(run, 0), 1);
        EXPECT_EQ(run->tokenPlainClosing, plain) << run->tokenBeingRead().getString();
    }
    EXPECT_EQ(readNextToken(run, 0), 0);
    readNextToken(run, 1);
    EXPECT_EQ(run->tokenPlainClosing, 0);
}

TEST_F(ClosingTagTokenTest, PlainClosingTagsComeAsViewsOfTheirLine)
{
    // Tag, whether it comes as a view, its column.
    struct Case {
        const char* tag;
        int pending;
        int column;
    } cases[] = {
        {"</p>", 1, 3}, {"</p x>", 0, 3}, {"</p/>", 0, 3}, {"</>", 0, 3}, {"<br>", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        startRun({std::string("x") + c.tag + "y"});
        readNextToken(run, 1);
        FileStore* document = tokenizerDocument(run);
        ASSERT_EQ(readDeferredTagOf(run, document), 1);  // the text
        ASSERT_EQ(readDeferredTagOf(run, document), 1);
        EXPECT_EQ(run->tokenPending, c.pending);
        EXPECT_EQ(run->tokenIsText, 0);
        const std::string inner(c.tag + 1, std::strlen(c.tag) - 2);
        if (c.pending) {
            EXPECT_EQ(run->tokenBeingRead().getStringLength(), 0);
            EXPECT_EQ(std::string(run->pendingTagText, run->pendingTagLength), inner);
        }
        // A check reads the token through its accessor, which makes a view's first: the one
        // the plain read makes, made once.
        StrStoreEx* token = run->token();
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token, &run->tokenBeingRead());
        EXPECT_EQ(run->tokenPending, 0);
        EXPECT_EQ(std::string(token->getString()), inner);
        EXPECT_EQ(token->getLocation(0, 0).getColumn(), c.column);
        EXPECT_EQ(token->getFlags().getValue(0), 0);
        EXPECT_EQ(run->token(), token);
        EXPECT_EQ(std::string(run->token()->getString()), inner);
        ASSERT_EQ(readDeferredTagOf(run, document), 1);
        EXPECT_EQ(std::string(run->tokenBeingRead().getString()), "y");
        EXPECT_EQ(run->tokenPlainClosing, 0);
    }
}

class ClosingTagChecksTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }
};

TEST_F(ClosingTagChecksTest, PlainAndOtherClosingTagsKeepTheirMessagesAndPlaces)
{
    struct Case {
        std::vector<std::string> lines;
        int number;  // the message the closing tag gives
        int line;
        int column;
    } cases[] = {
        // A closing tag of an element never opened: at the character behind '<'.
        {{"<html><body>", "  </b></body></html>"}, 75, 2, 4},
        {{"<html><body>", "  </b x></body></html>"}, 72, 2, 4},
        {{"<html><body>", " </b=x></body></html>"}, 77, 2, 5},
        {{"<html><body>", "</ b></body></html>"}, 73, 2, 2},
        {{"<html><body><p>x</p/></body></html>"}, 75, 1, 18},
        {{"<html><body></></body></html>"}, 88, 1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        validate(c.lines);
        auto m = find(c.number);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->line, c.line);
        EXPECT_EQ(m->column, c.column);
    }

    // Capitals in a plain closing tag when lowercase names are required.
    validatorBits(ValidatorBits::RequireLowercaseTags, true);
    validate({"<html><body><p>x", "   </P></body></html>"});
    auto m = find(315);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->line, 2);
    EXPECT_EQ(m->column, 5);
    EXPECT_NE(m->text.find("/P"), std::string::npos);
}

}  // namespace
