// Rich-text attributes of the editor view: the attribute table, the selection's attributes,
// consistency, overflow of the table, undo, and the formatted text on screen.
#include "view_fixture.h"

#include "platform/visual/graphics.h"

#include <QImage>

namespace {

// Reads one character's attribute byte, the index of its format in the parser's table. The result
// is 0 both for text in the default format and for a column past the end of the line's data, so an
// expected 0 does not tell the two apart. The cast to uint8_t keeps indices above 127 from turning
// negative where char is signed.
uint8_t byteAt(TCustomMemoSource* s, int32_t Char, int32_t Line)
{
    const std::string d = s->GetColorData(Line);
    return Char < int32_t(d.size()) ? uint8_t(d[size_t(Char)]) : 0;
}

}  // namespace

// Gives each test three lines of text and the attribute parser that goes with them. The order in
// SetUp matters: GetSelAttributes is what puts the buffer into rich-text mode, so AttributeParser
// is asked for only afterwards.
struct ViewRichText : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        setText("alpha beta gamma\nsecond line here\nthird");
        attrs = view->GetSelAttributes();
        parser = view->AttributeParser();
    }
    // Columns and lines count from 0 and the right column is excluded: (6, 0, 10, 0) covers
    // columns 6 to 9.
    void select(int32_t L, int32_t T, int32_t R, int32_t B) { src()->SetSelection(stStreamSel, L, T, R, B); }
    TMemoAttributes* attrs = nullptr;
    TAttributeParser* parser = nullptr;
};

TEST_F(ViewRichText, ReadingSelectionAttributesSwitchesToRichText)
{
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(src()->GetSyntaxParser(), parser);
    EXPECT_EQ(parser->Count(), 1) << "entry 0 is the view's default";
    EXPECT_EQ(attrs->GetName(), view->GetFont()->GetName());
    EXPECT_EQ(attrs->GetBkColor(), view->GetColor());
    // A view whose buffer has another parser stays as it is.
    TZOVedu other(nullptr);
    TSimpleParser plain(nullptr);
    other.GetSource()->SetSyntaxParser(&plain);
    other.GetSelAttributes();
    EXPECT_EQ(other.AttributeParser(), nullptr);
    // The local plain is declared after other and so destroyed first; detaching it here keeps the
    // buffer from outliving a parser it still refers to.
    other.GetSource()->SetSyntaxParser(nullptr);
}

TEST_F(ViewRichText, BoldThenItalicCombineOnTheSelectionOnly)
{
    select(6, 0, 10, 0);  // "beta"
    attrs = view->GetSelAttributes();
    attrs->SetStyle(attrs->GetStyle() | fsBold);
    attrs = view->GetSelAttributes();
    EXPECT_EQ(attrs->GetStyle(), fsBold) << "the selection reads back bold";
    attrs->SetStyle(attrs->GetStyle() | fsItalic);
    const uint8_t b = byteAt(src(), 7, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(parser->GetAttrFromIndex(b)->GetStyle(), fsBold | fsItalic);
    // Columns 5 and 10 are the spaces on either side of "beta", so a run one character too long at
    // either end shows up here.
    for (int32_t c : {0, 5, 10, 15}) EXPECT_EQ(byteAt(src(), c, 0), 0) << "column " << c;
    EXPECT_EQ(byteAt(src(), 0, 1), 0);
    for (int32_t c = 6; c < 10; ++c) EXPECT_EQ(byteAt(src(), c, 0), b);
}

TEST_F(ViewRichText, ConsistencyOfMixedSizes)
{
    select(0, 0, 5, 0);
    view->GetSelAttributes()->SetSize(20);
    select(0, 0, 16, 0);
    attrs = view->GetSelAttributes();
    const TConsistentAttributes c = attrs->GetConsistentAttrs();
    EXPECT_EQ(c & csSize, 0) << "sizes differ";
    // Putting the csSize bit back makes a single comparison cover all the other flags.
    EXPECT_EQ(c | csSize, csAllAttributes) << "everything else holds";
    // Setting the size read at the start applies it: the attribute was not consistent.
    attrs->SetSize(attrs->GetSize());
    attrs = view->GetSelAttributes();
    EXPECT_EQ(attrs->GetConsistentAttrs(), csAllAttributes);
    // Column 12 lies in "gamma", outside the five characters first set to 20, so the size must
    // have spread over the whole selection.
    EXPECT_EQ(parser->GetAttrFromIndex(byteAt(src(), 12, 0))->GetSize(), 20);
}

TEST_F(ViewRichText, ColourOfTheCurrentValueStillAppliesOverMixedColours)
{
    select(0, 0, 3, 0);
    view->GetSelAttributes()->SetColor(0x0000FF);
    select(0, 0, 10, 0);
    attrs = view->GetSelAttributes();
    ASSERT_EQ(attrs->GetColor(), 0x0000FF);
    // The value equals the one just read from column 0, while columns 3 to 9 still have the
    // default colour; a setter that skipped equal values would leave those unchanged.
    attrs->SetColor(0x0000FF);
    for (int32_t c = 0; c < 10; ++c)
        EXPECT_EQ(parser->GetAttrFromIndex(byteAt(src(), c, 0))->GetColor(), 0x0000FF) << c;
}

TEST_F(ViewRichText, TwelveRunsReserveTheUrlEntry)
{
    setText(std::string(40, 'x'));
    for (int i = 0; i < 12; ++i) {
        // Each run is two characters with one unformatted between: the last, i = 11, covers
        // columns 33 and 34.
        select(i * 3, 0, i * 3 + 2, 0);
        view->GetSelAttributes()->SetSize(11 + i);
    }
    // The default, twelve sizes and the reserved entry 12 make 14. The first eleven sizes take
    // entries 1 to 11, and the twelfth skips to 13.
    EXPECT_EQ(parser->Count(), 14);
    EXPECT_EQ(byteAt(src(), 33, 0), 13) << "the twelfth format comes after the reserved entry";
    for (int32_t c = 0; c < 40; ++c) EXPECT_NE(byteAt(src(), c, 0), 12) << c;
}

TEST_F(ViewRichText, TableOverflowWithAndWithoutReuse)
{
    setText(std::string(300, 'x'));
    src()->SetAllowUndo(true);
    for (int i = 0; i < 260; ++i) {
        select(i, 0, i + 1, 0);
        view->GetSelAttributes()->SetSize(8 + i);
    }
    EXPECT_EQ(parser->Count(), MaxAttributes);
    // A byte can tell 256 entries apart, and column 258 asks for the 259th size.
    EXPECT_EQ(byteAt(src(), 258, 0), 0) << "past 256 formats, undo on: the default entry";
    EXPECT_TRUE(src()->UndoAvailable());

    // Overwrite the first formats so their indices fall out of use, then reuse them.
    select(0, 0, 20, 0);
    // Columns 0 to 19 held sizes 8 to 27; giving them all size 8 leaves the entries of the other
    // sizes without text.
    view->GetSelAttributes()->SetSize(8);
    attrs = view->GetSelAttributes();
    attrs->SetResetOnOverFlow(true);
    EXPECT_TRUE(parser->ResetOnOverFlow);
    select(280, 0, 281, 0);
    view->GetSelAttributes()->SetSize(999);
    const uint8_t b = byteAt(src(), 280, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(b, 12);
    EXPECT_EQ(parser->GetAttrFromIndex(b)->GetSize(), 999);
    // Undo brings back old attribute bytes, which could now point at an entry that describes
    // another format.
    EXPECT_FALSE(src()->UndoAvailable()) << "reusing indices clears the undo history";
}

TEST_F(ViewRichText, UndoRestoresFormattingAndTypingKeepsIt)
{
    select(0, 1, 6, 1);  // "second"
    view->GetSelAttributes()->SetStyle(fsUnderline);
    const uint8_t u = byteAt(src(), 0, 1);
    ASSERT_NE(u, 0);
    src()->Undo();
    EXPECT_EQ(byteAt(src(), 0, 1), 0) << "undo takes the formatting back";
    src()->Redo();
    EXPECT_EQ(byteAt(src(), 0, 1), u);

    // Typing after the formatted word continues its format; edits keep the bytes in place.
    src()->ClearSelection();
    // Column 6 is just behind "second", so the typed character has to take its format from column
    // 5.
    src()->JumpTo(6, 1);
    key(Qt::Key_S);
    EXPECT_EQ(MemoToUtf8(src()->GetLine(1)).substr(0, 7), "seconds");
    EXPECT_EQ(byteAt(src(), 6, 1), u);
    src()->JumpTo(0, 1);
    // Splitting at column 0 pushes the whole line down, from index 1 to 2.
    key(Qt::Key_Return);
    EXPECT_EQ(byteAt(src(), 0, 2), u) << "the bytes move with their text";

    // No selection: the next typed text takes the attributes.
    src()->JumpTo(5, 0);
    view->GetSelAttributes()->SetStyle(fsItalic);
    key(Qt::Key_Z);
    EXPECT_EQ(parser->GetAttrFromIndex(byteAt(src(), 5, 0))->GetStyle(), fsItalic);
}

TEST_F(ViewRichText, ClearStylesStartsFromTheDefault)
{
    select(0, 0, 5, 0);
    view->GetSelAttributes()->SetStyle(fsBold);
    ASSERT_GT(parser->Count(), 1);
    parser->ClearStyles();
    EXPECT_EQ(parser->Count(), 1);
    // The bytes in the text must be reset along with the table, or they would index entries that
    // no longer exist.
    for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(byteAt(src(), c, 0), 0);
    EXPECT_EQ(src()->GetSyntaxParser(), parser) << "still in rich-text mode";
}

TEST_F(ViewRichText, FormattedTextIsDrawn)
{
    view->SetColor(clWhite);
    select(0, 0, 5, 0);
    TMemoAttributes* a = view->GetSelAttributes();
    a->BeginUpdate();
    // Colours hold red in the lowest byte, so 0x00FFFF is red plus green and matches QColor(255,
    // 255, 0) below.
    a->SetBkColor(0x00FFFF);  // yellow
    a->SetColor(0x0000FF);    // red
    a->EndUpdate();
    // With the selection gone and the caret two lines down, neither is drawn over the pixels being
    // counted.
    src()->ClearSelection();
    src()->JumpTo(0, 2);
    QApplication::processEvents();
    const QImage img = view->Widget()->grab().toImage();
    SaveScreenshot(view->Widget(), "zovedu_richtext");
    const TPoint p = view->PosToPoint(0, 0);
    const int lh = view->LineHeight();
    int yellow = 0, red = 0;
    for (int x = p.X; x < view->PosToPoint(5, 0).X; ++x)
        for (int y = p.Y; y < p.Y + lh; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (c == QColor(255, 255, 0)) ++yellow;
            // Text edges may be blended with the background, so red is matched within a tolerance
            // while the flat background is matched exactly.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    EXPECT_GT(yellow, 10) << "the background of the run";
    EXPECT_GT(red, 3) << "the text colour of the run";
    const QColor after = img.pixelColor(view->PosToPoint(8, 0).X + 1, p.Y + 1);
    EXPECT_EQ(after, QColor(255, 255, 255)) << "unformatted text keeps the view's background";
}
