// Texts shortened in their middle to fit a width.
#include "visual_app.h"

#include "platform/visual/elide.h"
#include "platform/visual/forms_fit.h"

#include <QApplication>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs ElideMiddle over a table of texts and pixel widths, with FittingTextWidth in the
// application font measuring both the widths asked for and the results. Cases with a known answer
// are compared outright. The others are split at the ellipsis, and characterStarts turns the two
// cut positions into character counts, which show where the cuts fall and how they balance.
struct ElideMiddleTest : VisualTest {};

// Where each character a person sees starts in Text, and where the last one ends.
std::vector<qsizetype> characterStarts(const QString& Text)
{
    std::vector<qsizetype> starts;
    QTextBoundaryFinder b(QTextBoundaryFinder::Grapheme, Text);
    for (qsizetype at = 0; at >= 0; at = b.toNextBoundary()) starts.push_back(at);
    return starts;
}

}  // namespace

TEST_F(ElideMiddleTest, KeepsTheStartAndTheEndBetweenCharacters)
{
    const QFont font = QApplication::font();
    const std::string path = "/home/someone/a long folder name/and another one/the document.html";
    const int whole = FittingTextWidth(font, path);
    std::string script, accents;
    for (int i = 0; i < 16; ++i) script += "\U0001D49C\U0001D4B7";  // two characters outside the BMP
    for (int i = 0; i < 16; ++i) accents += "e\u0301a\u0308";       // letters with combining marks
    struct Case {
        const char* what;
        std::string text;
        int width;
        const char* expected;  // nullptr: shortened, checked below
    };
    std::vector<Case> cases = {
        {"fits with room", path, whole + 40, path.c_str()},
        {"fits exactly", path, whole, path.c_str()},
        {"empty", "", 0, ""},
        {"a pixel short", path, whole - 1, nullptr},
        {"half as wide", path, whole / 2, nullptr},
        {"not even one character", path, 3, "\u2026"},
    };
    // At several widths, so that the cuts fall at every place within a character.
    for (int eighths = 2; eighths <= 6; ++eighths) {
        cases.push_back({"outside the BMP", script, FittingTextWidth(font, script) * eighths / 8, nullptr});
        cases.push_back({"combining marks", accents, FittingTextWidth(font, accents) * eighths / 8, nullptr});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(c.width) + " pixels");
        const std::string shown = ElideMiddle(font, c.text, c.width);
        if (c.expected) {
            EXPECT_EQ(shown, c.expected);
            // A lone ellipsis has no head or tail for the checks below, and its width is not held
            // to the 3 pixels.
            continue;
        }
        EXPECT_LE(FittingTextWidth(font, shown), c.width) << shown;
        const QString text = QString::fromStdString(c.text), got = QString::fromStdString(shown);
        const qsizetype dot = got.indexOf(QChar(0x2026));
        // No source text holds an ellipsis, so the first one found marks the cut; -1 (none) or 0
        // (no head) ends the test before the split.
        ASSERT_GE(dot, 1) << shown;
        const QString head = got.left(dot), tail = got.mid(dot + 1);
        ASSERT_FALSE(tail.isEmpty()) << shown;
        EXPECT_TRUE(text.startsWith(head) && text.endsWith(tail)) << shown;
        // Cut between characters, as many kept as fit, the start getting the odd one.
        const std::vector<qsizetype> starts = characterStarts(text);
        // An offset inside a character is not found and gives starts.size(), one more than count,
        // which the two assertions on count catch.
        const auto cutAt = [&](qsizetype At) {
            return std::find(starts.begin(), starts.end(), At) - starts.begin();
        };
        const qsizetype count = qsizetype(starts.size()) - 1, headEnd = cutAt(head.size()),
                        tailStart = cutAt(text.size() - tail.size());
        ASSERT_LE(headEnd, count) << shown;
        ASSERT_LE(tailStart, count) << shown;
        const qsizetype heads = headEnd, tails = count - tailStart;
        // Five kept must be 3 + 2, four 2 + 2; 2 + 3 fails.
        EXPECT_EQ(heads, tails + (heads + tails) % 2) << shown;
        // The next larger result in that order: 2 + 2 grows to 3 + 2, and 3 + 2 to 3 + 3. It has
        // to be too wide.
        const qsizetype moreHeads = heads == tails ? heads + 1 : heads,
                        moreTails = heads == tails ? tails : tails + 1;
        const QString more =
            text.left(starts[moreHeads]) + QChar(0x2026) + text.mid(starts[count - moreTails]);
        EXPECT_GT(FittingTextWidth(font, more.toStdString()), c.width) << more.toStdString();
    }
}
