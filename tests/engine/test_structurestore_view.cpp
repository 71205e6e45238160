// Tests of the structure store's text views and entities.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/structurestore.h"
#include "foundation/filestore.h"
#include "tests/engine/text_piece.h"

namespace {

// Everything a caller can read of text 0 of a component, as one string.
std::string readBack(StructureStore& store, int index)
{
    std::string seen = std::to_string(store.getComponentType(index)) + "|";
    const char* name = store.getComponentName(index, 0);
    seen += name ? name : "(null)";
    seen += "|" + std::to_string(store.getComponentLine(index, 0));
    const StrStoreEx* text = store.getComponentText(index, 0, 0);
    if (!text) return seen + "|no text";
    seen += "|" + std::to_string(text->getStringLength()) + "|" + std::to_string(text->hasValidLocations());
    const IntStore& flags = text->getFlags();
    seen += "|flags";
    for (int i = 0; i < flags.getCount(); ++i) seen += " " + std::to_string(flags.getValue(i));
    seen += "/" + std::to_string(flags.getCapacity());
    if (text->hasValidLocations()) {
        for (int at = 0; at <= text->getStringLength(); ++at) {
            for (int mode = 0; mode < 4; ++mode) {
                const SpecificLocation place = text->getLocation(at, mode);
                seen += " " + std::to_string(place.getLine()) + ":" + std::to_string(place.getColumn()) +
                        ":" + std::to_string(place.getLength()) + ":" +
                        std::to_string(place.getSecondLine()) + ":" + std::to_string(place.getExtraValue(1));
            }
        }
    }
    for (int value = 0; value < 8; ++value)
        seen += " v" + std::to_string(store.getComponentValue(index, value, 0));
    return seen;
}

// A piece of text viewed in its line answers everything as the copy addComponentCopy keeps;
// a piece that does not stand as it is at its place in the line given is copied instead.
TEST(StructureStoreTextViews, ViewsAnswerAsCopiesAndOthersAreCopied)
{
    std::string line = "ab <b>text here</b> cd";
    line += '\0';
    line += "zero";  // a terminator among the line's characters
    const int length = static_cast<int>(line.size());
    struct Case {
        StrStoreEx text;
        int lineNumber;
        int lineLength;
    };
    std::vector<Case> cases = {
        {piece("text here", 3, 7), 3, length},                 // viewed
        {piece("ab", 3, 1, 0), 3, length},                     // at the first column, flag 0
        {piece("cd", 3, 21), 3, 22},                           // at the last characters
        {piece("cd", 3, 21), 3, 21},                           // beyond the line
        {piece("text here", 4, 7), 3, length},                 // another line's number
        {piece("text hers", 3, 7), 3, length},                 // other characters
        {piece(std::string("cd\0zer", 6), 3, 21), 3, length},  // a terminator among them
        {piece("b", 3, 0), 3, length},                         // no column
        {piece(std::string(300, 'x'), 3, 1), 3, length},       // too long to view
    };
    // Places the component cannot hold, flags other than the text flag, two places.
    cases.push_back({piece("ab", 600000, 1), 600000, length});
    cases.push_back({piece("ab", 3, 1, 7), 3, length});
    {
        SpecificLocation at;
        at.set(4, 3, 3);
        SpecificLocation on;
        on.set(9, 3, 3);
        StrStoreEx two;
        two.addTextWithLoc("<b", &at);
        two.addTextWithLoc("te", &on);
        two.getFlags().reserve(3, 1);
        two.getFlags().setValue(0, 1, 1, 0);
        cases.push_back({two, 3, length});
    }
    ErrorStore errors;
    StructureStore viewed(&errors);
    StructureStore copied(&errors);
    ASSERT_EQ(viewed.reset(&errors), 1);
    ASSERT_EQ(copied.reset(&errors), 1);
    // (The first component of a block takes the long way, which copies.)
    ASSERT_EQ(viewed.addTextOfLine(piece("ab", 3, 1), nullptr, 0, 3), 0);
    ASSERT_EQ(copied.addComponentCopy(StructureText, piece("ab", 3, 1), 0, -1, 0, -1, 0), 0);
    // The line as the document holds it, for as long as the store's components.
    const std::string lineOfDocument = line;
    for (const Case& c : cases) {
        const int at = viewed.addTextOfLine(c.text, lineOfDocument.data(), c.lineLength, c.lineNumber);
        ASSERT_EQ(at, copied.addComponentCopy(StructureText, c.text, 0, -1, 0, -1, 0));
        // A copy does not depend on the line: only views must have it stay.
        EXPECT_EQ(readBack(viewed, at), readBack(copied, at)) << at;
    }
    EXPECT_EQ(viewed.getTypeCounter(StructureText), copied.getTypeCounter(StructureText));
}

// A text far along a long line (a page on one line) keeps its line and column, viewed or
// copied, on either side of the columns and lines a component holds in its place.
TEST(StructureStoreTextViews, PlacesFarAlongLongLinesReadBack)
{
    const std::string line = std::string(20000, 'x');
    const std::vector<std::pair<int, int>> places = {
        {1, 8190}, {1, 8191}, {1, 19990}, {3, 12000}, {62, 12000},  // the wide form's last line
        {63, 12000},                                                // too far for either form
        {393214, 5}, {393215, 5}, {600000, 1},
    };
    ErrorStore errors;
    StructureStore viewed(&errors);
    StructureStore copied(&errors);
    ASSERT_EQ(viewed.reset(&errors), 1);
    ASSERT_EQ(copied.reset(&errors), 1);
    ASSERT_EQ(viewed.addTextOfLine(piece("xx", 3, 1), nullptr, 0, 3), 0);
    ASSERT_EQ(copied.addComponentCopy(StructureText, piece("xx", 3, 1), 0, -1, 0, -1, 0), 0);
    for (const auto& [lineNumber, column] : places) {
        const StrStoreEx text = piece("xxxxxxx", lineNumber, column);
        const int at = viewed.addTextOfLine(text, line.data(), static_cast<int>(line.size()), lineNumber);
        ASSERT_EQ(at, copied.addComponentCopy(StructureText, text, 0, -1, 0, -1, 0));
        const StrStoreEx* kept = viewed.getComponentText(at, 0, 0);
        ASSERT_NE(kept, nullptr);
        const SpecificLocation first = kept->getLocation(0, 0);
        EXPECT_EQ(first.getLine(), lineNumber) << lineNumber << ":" << column;
        EXPECT_EQ(first.getColumn(), column) << lineNumber << ":" << column;
        EXPECT_EQ(viewed.getComponentLine(at, 0), lineNumber);
        EXPECT_EQ(readBack(viewed, at), readBack(copied, at)) << lineNumber << ":" << column;
    }
}

// A view keeps no value in the component's wide place: values of every size go elsewhere and
// read back as set; the component can be handed out, compared and given up.
TEST(StructureStoreTextViews, ValuesComparisonsAndComponentsHandedOut)
{
    const std::string line = "<p>alpha beta</p><p>alpha</p>";
    ErrorStore errors;
    StructureStore store(&errors);
    ASSERT_EQ(store.reset(&errors), 1);
    const int lineLength = static_cast<int>(line.size());
    ASSERT_EQ(store.addComponentCopy(StructureText, piece("<p>", 8, 1), 0, -1, 0, -1, 0), 0);
    ASSERT_EQ(store.addTextOfLine(piece("alpha beta", 8, 4), line.data(), lineLength, 8), 1);
    ASSERT_EQ(store.addTextOfLine(piece("alpha", 8, 21), line.data(), lineLength, 8), 2);
    ASSERT_EQ(store.addTextOfLine(piece("beta", 8, 10), line.data(), lineLength, 8), 3);
    ASSERT_EQ(store.addTextOfLine(piece("p>al", 8, 19), line.data(), lineLength, 8), 4);

    EXPECT_EQ(store.setComponentValue(1, StructureValueCloseB, 70000, 0, 0), 1);
    EXPECT_EQ(store.setComponentValue(1, StructureValueClosed, 1, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(1, StructureValueCloseB, 0), 70000);
    EXPECT_EQ(store.getComponentValue(1, StructureValueClosed, 0), 1);
    EXPECT_STREQ(store.getComponentText(1, 0, 0)->getString(), "alpha beta");
    EXPECT_EQ(store.setComponentValue(2, 2, 3, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(2, 2, 0), 3);

    EXPECT_EQ(store.compareComponentTexts(2, 1, 1, 0), -1);
    EXPECT_EQ(store.compareComponentTexts(3, 2, 0, 0), 1);
    EXPECT_STREQ(store.getComponentName(3, 0), "beta");
    EXPECT_EQ(store.getComponentLocation(3, 3, 0, 0, 0, 0).getColumn(), 13);

    StructureComponent* handed = store.getComponent(4, 0);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->getType(), StructureText);
    EXPECT_STREQ(handed->getText(0, 0)->getString(), "p>al");
    EXPECT_EQ(handed->getOwnIndex(), 4);
    EXPECT_EQ(handed->setValue(StructureValueCloseA, -5000, 0), 1);
    EXPECT_EQ(store.getComponentValue(4, StructureValueCloseA, 0), -5000);
    EXPECT_EQ(store.findUnclosedStartTag(0), StructureStore::NotFound);

    // The outline shows no text.
    FileStore outline;
    ASSERT_EQ(store.writeStructureText(&outline, 0), 1);
    EXPECT_EQ(outline.getNumberOfLines(), 3);
    store.releaseComponents();
    EXPECT_EQ(store.getComponentCount(0), 0);
    EXPECT_EQ(store.getTypeCounter(StructureText), 5);
}

// The comparison that decides on a view reads runs of every length in pieces: a difference
// or a terminator at the first, a middle or the last character of any length is seen (the
// text is then copied, and answers as the copy does either way).
TEST(StructureStoreTextViews, EveryLengthComparedToItsLastCharacter)
{
    ErrorStore errors;
    StructureStore viewed(&errors);
    StructureStore copied(&errors);
    ASSERT_EQ(viewed.reset(&errors), 1);
    ASSERT_EQ(copied.reset(&errors), 1);
    ASSERT_EQ(viewed.addComponentCopy(StructureText, piece("a", 1, 1), 0, -1, 0, -1, 0), 0);
    ASSERT_EQ(copied.addComponentCopy(StructureText, piece("a", 1, 1), 0, -1, 0, -1, 0), 0);
    std::vector<std::string> lines;  // kept for as long as the stores' components
    lines.reserve(64 * 7);
    for (int length = 1; length <= 64; ++length) {
        std::string chars;
        for (int i = 0; i < length; ++i) chars += static_cast<char>('a' + i % 26);
        // What the line holds at the text's place (column 3): the same characters, or one of
        // them changed or a terminator.
        std::vector<std::string> held = {chars};
        for (const int at : {0, length / 2, length - 1}) {
            std::string other = chars;
            other[static_cast<size_t>(at)] = 'Z';
            held.push_back(other);
            other[static_cast<size_t>(at)] = '\0';
            held.push_back(other);
        }
        for (const std::string& inLine : held) {
            lines.push_back("<>" + inLine + "</>");
            const std::string& line = lines.back();
            const StrStoreEx text = piece(chars, 5, 3);
            const int at = viewed.addTextOfLine(text, line.data(), static_cast<int>(line.size()), 5);
            ASSERT_EQ(at, copied.addComponentCopy(StructureText, text, 0, -1, 0, -1, 0));
            EXPECT_EQ(readBack(viewed, at), readBack(copied, at)) << length;
            EXPECT_STREQ(viewed.getComponentText(at, 0, 0)->getString(), chars.c_str()) << length;
        }
    }
    EXPECT_EQ(viewed.getTypeCounter(StructureText), copied.getTypeCounter(StructureText));
}

// An entity added from its characters and place is the component a copy of the text made
// with those characters and that place gives, whatever the place, name and value.
TEST(StructureStoreEntities, NamedEntityIsTheCopyOfItsText)
{
    struct Case {
        std::string name;
        int column;
        int line;
        int secondLine;
        int length;
        int extra;
        int value;
    };
    const std::vector<Case> cases = {
        {"amp", 4, 2, 2, -1, -1, 1},                   // the usual one
        {"amp", 9, 2, 2, -1, -1, 1},                   // shared with the one before
        {"#160", -1, 3, 3, -1, -1, 0},                 // no column
        {"nbsp", 4, 3, 3, 6, -1, 1},                   // a place with a length
        {"nbsp", 4, 3, 3, -1, 7, 1},                   // with an extra value
        {"nbsp", 4, 3, 4, -1, -1, 1},                  // over two lines
        {"lt", 4, -1, -1, -1, -1, 1},                  // no line
        {"gt", 9000, 3, 3, -1, -1, 1},                 // a column the component cannot hold
        {"gt", 4, 700000, 700000, -1, -1, 1},          // nor a line
        {std::string("a\0b", 3), 4, 3, 3, -1, -1, 1},  // a terminator among the characters
        {std::string("a\nb", 3), 4, 3, 3, -1, -1, 1},  // a line end
        {std::string(300, 'e'), 4, 3, 3, -1, -1, 1},   // too long to keep compact
        {"quot", 4, 3, 3, -1, -1, 6},                  // values beyond a code
        {"quot", 4, 3, 3, -1, -1, -5},
    };
    ErrorStore errors;
    StructureStore named(&errors);
    StructureStore copied(&errors);
    ASSERT_EQ(named.reset(&errors), 1);
    ASSERT_EQ(copied.reset(&errors), 1);
    ASSERT_EQ(named.addComponentCopy(StructureText, piece("a", 1, 1), 0, -1, 0, -1, 0), 0);
    ASSERT_EQ(copied.addComponentCopy(StructureText, piece("a", 1, 1), 0, -1, 0, -1, 0), 0);
    for (const Case& c : cases) {
        SpecificLocation place;
        place.set(c.column, c.line, c.secondLine);
        place.setLength(c.length);
        place.setExtraValue(c.extra, 1);
        const int length = static_cast<int>(c.name.size());
        StrStoreEx text;
        ASSERT_EQ(text.appendWithLoc(c.name.data(), length, place), 1);
        const int at = named.addEntityNamed(c.name.data(), length, place, c.value);
        ASSERT_EQ(at, copied.addComponentCopy(StructureEntity, text, 0, 0, c.value, -1, 0)) << c.name;
        EXPECT_EQ(readBack(named, at), readBack(copied, at)) << c.name;
    }
    EXPECT_EQ(named.getTypeCounter(StructureEntity), copied.getTypeCounter(StructureEntity));
    FileStore namedOutline;
    FileStore copiedOutline;
    ASSERT_EQ(named.writeStructureText(&namedOutline, 0), 1);
    ASSERT_EQ(copied.writeStructureText(&copiedOutline, 0), 1);
    ASSERT_EQ(namedOutline.getNumberOfLines(), copiedOutline.getNumberOfLines());
    for (int line = 0; line < namedOutline.getNumberOfLines(); ++line)
        EXPECT_STREQ(namedOutline.getLineText(line), copiedOutline.getLineText(line)) << line;
}

// Names of up to eight characters are told apart by their hash alone: every name of one to
// eight characters that differs from others of its length in any one place keeps its own
// spelling.
TEST(StructureStoreEntities, ShortNamesDifferingAnywhereStayApart)
{
    ErrorStore errors;
    StructureStore store(&errors);
    ASSERT_EQ(store.reset(&errors), 1);
    ASSERT_EQ(store.addComponentCopy(StructureText, piece("a", 1, 1), 0, -1, 0, -1, 0), 0);
    std::vector<std::pair<int, std::string>> added;
    for (int length = 1; length <= 12; ++length) {
        const std::string base(static_cast<size_t>(length), 'm');
        for (int at = 0; at < length; ++at) {
            for (const char c : {'a', 'm', 'z', '#', '1'}) {
                std::string name = base;
                name[static_cast<size_t>(at)] = c;
                SpecificLocation place;
                place.set(3, 2, 2);
                const int index = store.addEntityNamed(name.data(), length, place, 1);
                ASSERT_GE(index, 0);
                added.emplace_back(index, name);
            }
        }
    }
    for (const auto& [index, name] : added)
        EXPECT_STREQ(store.getComponentName(index, 0), name.c_str()) << index;
}

}  // namespace
