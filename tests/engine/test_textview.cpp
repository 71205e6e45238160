// One-line texts taken by their characters: the tokenizer hands them out as views of their
// line, and the structure keeps them without a token made for each.

#include <string>
#include <vector>

#include "engine/structurestore.h"
#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "foundation/filestore.h"
#include "tests/engine/text_piece.h"
#include "validation_fixture.h"

namespace {

// What a reader sees of text 0 of a component: its characters, flags and every place.
std::string readBack(StructureStore& store, int index)
{
    // The component type leads the string, so two stores that kept the same characters under
    // different types still compare unequal.
    std::string seen = std::to_string(store.getComponentType(index)) + "|";
    const StrStoreEx* text = store.getComponentText(index, 0, 0);
    // A component without a text gives a readable marker instead of a null dereference, so a
    // mismatch shows up in the comparison.
    if (!text) return seen + "no text";
    seen +=
        std::string(text->getString()) + "|" + std::to_string(store.getComponentLine(index, 0)) + "|flags";
    for (int i = 0; i < text->getFlags().getCount(); ++i)
        seen += " " + std::to_string(text->getFlags().getValue(i));
    // The bound is inclusive: the place just behind the last character is compared too, so a text
    // of 4 characters gives 5 positions, each asked in all four modes.
    for (int at = 0; at <= text->getStringLength(); ++at) {
        for (int mode = 0; mode < 4; ++mode) {
            const SpecificLocation place = text->getLocation(at, mode);
            seen += " " + std::to_string(place.getLine()) + ":" + std::to_string(place.getColumn()) + ":" +
                    std::to_string(place.getLength()) + ":" + std::to_string(place.getSecondLine());
        }
    }
    return seen;
}

// Both line numbers are set alike, which marks a place on a single line. Column and length stay as
// the constructor leaves them, since addTextOfLine takes the column as its own argument.
SpecificLocation lineAt(int line)
{
    SpecificLocation at;
    at.setLines(line, line);
    return at;
}

// Two stores are filled in step, one from bare characters and one from finished pieces, and must
// give equal indexes and equal answers. Each addition to one therefore needs its twin in the
// other, in the same order; a missing one would shift the indexes that follow.
TEST(StructureTextByCharacters, AnswersAsTheTextItWouldBeMadeOf)
{
    // Declared ahead of the stores, so the characters outlive the store that may keep views of
    // them.
    const std::string line = "  some text here, and more";
    ErrorStore errors;
    StructureStore byChars(&errors);
    StructureStore copied(&errors);
    ASSERT_EQ(byChars.reset(&errors), 1);
    ASSERT_EQ(copied.reset(&errors), 1);
    // The first component of a block takes the long way: the text must then be given.
    EXPECT_EQ(byChars.addTextOfLine(line.data() + 2, 4, lineAt(7), 3, 1), StructureStore::NeedsText);
    // The refusal must leave no half-made component behind, or the retry below would not get index
    // 0.
    EXPECT_EQ(byChars.getComponentCount(0), 0);
    ASSERT_EQ(byChars.addTextOfLine(piece("some", 7, 3, 1), line.data(), static_cast<int>(line.size()), 7),
              0);
    ASSERT_EQ(copied.addComponentCopy(StructureText, piece("some", 7, 3, 1), 0, -1, 0, -1, 0), 0);

    // Offsets count from 0 and columns from 1, so {7, 4, 0} is "text" at column 8. The line has 26
    // characters: {24, 2, 1} ends exactly at its end, and the fourth case takes it whole.
    struct Case {
        int first;
        int length;
        int flag;
    } cases[] = {{2, 9, 1}, {0, 1, 1}, {7, 4, 0}, {0, static_cast<int>(line.size()), 1}, {24, 2, 1}};
    for (const Case& c : cases) {
        const int at = byChars.addTextOfLine(line.data() + c.first, c.length, lineAt(7), c.first + 1, c.flag);
        ASSERT_GE(at, 0) << c.first;
        ASSERT_EQ(at, copied.addComponentCopy(StructureText,
                                              piece(line.substr(c.first, c.length), 7, c.first + 1, c.flag),
                                              0, -1, 0, -1, 0));
        EXPECT_EQ(readBack(byChars, at), readBack(copied, at));
    }
    EXPECT_EQ(byChars.getTypeCounter(StructureText), copied.getTypeCounter(StructureText));

    // What a view cannot hold: nothing is added, and the caller gives the text.
    SpecificLocation withLength = lineAt(7);
    // These three places each differ from a plain lineAt(7) in one respect: a length, an extra
    // value, or a second line.
    withLength.setLength(5);
    SpecificLocation withExtra = lineAt(7);
    withExtra.setExtraValue(3, 1);
    SpecificLocation twoLines;
    twoLines.setLines(7, 8);
    const std::string longText(300, 'x');
    struct Refused {
        const char* chars;
        int length;
        SpecificLocation place;
        int column;
        int flag;
    } refused[] = {
        {line.data(), 4, withLength, 1, 1},     {line.data(), 4, withExtra, 1, 1},
        {line.data(), 4, twoLines, 1, 1},       {line.data(), 4, lineAt(0), 1, 1},
        {line.data(), 4, lineAt(7), 0, 1},      {line.data(), 4, lineAt(7), 1, 2},
        {line.data(), 0, lineAt(7), 1, 1},      {longText.data(), 300, lineAt(7), 1, 1},
    };
    // A line beyond those the component holds by itself is kept as well.
    const int far = byChars.addTextOfLine(line.data() + 2, 4, lineAt(600000), 3, 1);
    ASSERT_GE(far, 0);
    ASSERT_EQ(far, copied.addComponentCopy(StructureText, piece("some", 600000, 3, 1), 0, -1, 0, -1, 0));
    EXPECT_EQ(readBack(byChars, far), readBack(copied, far));
    // Taken after the far line was added, so the block already has components and a refusal below
    // cannot come from the rule for the first one.
    const int count = byChars.getComponentCount(0);
    for (const Refused& r : refused)
        EXPECT_EQ(byChars.addTextOfLine(r.chars, r.length, r.place, r.column, r.flag),
                  StructureStore::NeedsText);
    EXPECT_EQ(byChars.getComponentCount(0), count);
}

class TextViewTest : public ValidationFixture {
protected:
    // Every token of the document as the plain read gives it: its characters, whether it is
    // text, its flag and the place of each character.
    static std::string describe(ValidateArgsClass* run)
    {
        const StrStoreEx& token = run->tokenBeingRead();
        std::string seen = std::to_string(run->tokenIsText) + "|" + token.getString() + "|flag " +
                           std::to_string(token.getFlags().getValue(0)) + "|";
        for (int at = 0; at < token.getStringLength(); ++at) {
            const SpecificLocation place = token.getLocation(at, 0);
            seen += " " + std::to_string(place.getLine()) + ":" + std::to_string(place.getColumn());
        }
        return seen;
    }
};

// Each document is read twice from the start, first by the plain read and then by the deferred
// one, and the two lists of described tokens must match in content and order.
TEST_F(TextViewTest, OneLineTextsComeAsViewsAndMakeTheTokenThePlainReadMakes)
{
    config->Validator.EntityFlags40 |= EntityBits::ValidateEntities;
    const std::vector<std::vector<std::string>> documents = {
        {"<p>some text</p>"},       {"  lead <b>x &amp; y</b> tail&nbsp;<br>"},
        {"a > b<i>c</i>"},          {"<p>one", "two</p>mid<b>", "end"},
        {"x<p>", "", "  <b>y</b>"},
    };
    for (const auto& lines : documents) {
        SCOPED_TRACE(lines[0]);
        std::vector<std::string> plain;
        startRun(lines);
        // Called with 1, the read only goes back to the first line and delivers no token; the
        // calls with 0 deliver them.
        readNextToken(run, 1);
        while (readNextToken(run, 0)) plain.push_back(describe(run));

        startRun(lines);
        readNextToken(run, 1);
        FileStore* document = tokenizerDocument(run);
        std::vector<std::string> deferred;
        int views = 0;
        while (readDeferredTagOf(run, document)) {
            if (run->tokenPending && run->tokenIsText == 1) {
                ++views;
                // While a view is pending the token itself is still empty, so describe() may only
                // run after makePendingToken.
                EXPECT_EQ(run->tokenBeingRead().getStringLength(), 0);
                // The view comes as a pointer and a length, so the length has to bound the copy.
                // It is taken before the token is made, to compare the two afterwards.
                const std::string chars(run->pendingTagText, static_cast<size_t>(run->pendingTagLength));
                ASSERT_EQ(makePendingToken(run), 1);
                EXPECT_EQ(chars, run->tokenBeingRead().getString());
            } else {
                // This branch also takes tokens that were made at once; with nothing pending the
                // call still returns 1 and changes nothing.
                ASSERT_EQ(makePendingToken(run), 1);
            }
            EXPECT_EQ(run->tokenPending, 0);
            deferred.push_back(describe(run));
        }
        EXPECT_EQ(deferred, plain);
        // Without this the test would also pass if each text were made at once and the view path
        // never ran.
        EXPECT_GT(views, 0);
    }
}

TEST_F(TextViewTest, TheLoopKeepsTextsAsTheTokensGiveThem)
{
    // Texts of one line, texts over lines, a text behind a stray '>' and at the end.
    const std::vector<std::string> lines = {"<p>first text</p>x", "  second <b>third</b> > fourth", "last"};
    ASSERT_EQ(validate(lines), 0);
    StructureStore* structure = result.structure;
    ASSERT_NE(structure, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < structure->getComponentCount(0); ++i) {
        // Tags are components of the same block, so they are passed over to leave the texts in
        // document order.
        if (structure->getComponentType(i) != StructureText) continue;
        const StrStoreEx* text = structure->getComponentText(i, 0, 0);
        ASSERT_NE(text, nullptr);
        const SpecificLocation place = text->getLocation(0, 0);
        texts.push_back(std::string(text->getString()) + "@" + std::to_string(place.getLine()) + ":" +
                        std::to_string(place.getColumn()) + " flag " +
                        std::to_string(text->getFlags().getValue(0)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first text@1:4 flag 1", "x   second @1:18 flag 1",
                                               "third@2:13 flag 1", " fourth last@2:24 flag 1"}));
}

}  // namespace
