// The editor view as a child of a form: the window library's forms and the text buffer's
// headers are used in one file, keys typed into the form reach the focused view, and the
// view's published properties go through a form stream and come back.
#include "view_fixture.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"

#include <memory>

namespace {

void registerViewClasses()
{
    RegisterClasses({TForm::StaticClass(), TZOVedu::StaticClass(), TMemoSource::StaticClass()});
}

std::string formText(TComponent* Root)
{
    TMemoryStream bin, text;
    TWriter w(&bin);
    w.WriteRootComponent(Root);
    bin.SetPosition(0);
    ObjectBinaryToText(&bin, &text);
    std::string s(text.Bytes().begin(), text.Bytes().end());
    std::erase(s, '\r');
    return s;
}

// A new form read from the text form of Root.
std::unique_ptr<TForm> readBack(const std::string& Text)
{
    TMemoryStream text, bin;
    text.WriteBuffer(Text.data(), int64_t(Text.size()));
    text.SetPosition(0);
    ObjectTextToBinary(&text, &bin);
    bin.SetPosition(0);
    auto form = std::make_unique<TForm>(nullptr);
    TReader r(&bin);
    r.ReadRootComponent(form.get());
    return form;
}

bool has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// The lines of the child object Name (without its own children).
std::string childBlock(const std::string& Text, const std::string& Name)
{
    const size_t from = Text.find("  object " + Name + ":");
    if (from == std::string::npos) return {};
    const size_t to = Text.find("\n  end", from);
    return Text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A form with one view named Memo1, as a form file holds it.
struct ViewOnForm : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        registerViewClasses();
        form.SetName("EditForm");
        view = new TZOVedu(&form);
        view->SetName("Memo1");
        view->SetParent(&form);
    }
    TForm form{nullptr};
    TZOVedu* view = nullptr;
};

}  // namespace

TEST_F(VisualTest, EditorViewOnAFormTakesTypedKeys)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 420, 200);
    auto* view = new TZOVedu(&form);
    view->SetParent(&form);
    view->SetBounds(0, 0, 400, 180);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    view->SetFocus();
    QApplication::processEvents();

    QTest::keyClicks(view->Widget(), "<p>");
    EXPECT_EQ(view->GetSource()->GetTextUtf8().substr(0, 3), "<p>");
    // One set of modal results serves the form and the buffer's prompts.
    TMemoModalResult answer = mrYes;
    EXPECT_EQ(answer, mrYes);
    EXPECT_NE(mrAll, mrNoToAll);
    SaveScreenshot(&form, "TForm_editorview");
}

TEST_F(ViewOnForm, PropertiesSurviveAFormStream)
{
    // The view's own values, its sub-objects and the buffer's values it stores.
    view->SetSelColor(clRed);
    view->SetMatchBackColor(clNavy);
    view->SetGutterImgsAlign(iaRight);
    view->SetHorzMaxPos(700);
    view->SetScrollBars(ssVertical);
    view->SetBorderStyle(bsNone);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moLineNumbers));
    view->SetWordWrap(true);
    view->SetLeftIndent(6);
    view->SetClipboardType(cbRtf);
    view->SetHideCaret(true);
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader);
    view->WordSelectionType = wsUntilNextWord;
    view->GetMarginPen()->SetStyle(psDash);
    view->GetGutterBrush()->SetStyle(bsCross);
    view->GetLineSeparator()->SetOptions(SeparatorOptionBit(moDrawLineSeparator));
    view->GetLineHighlight()->SetVisible(true);
    view->GetSpecialSymbols()->SetEOLString("<");
    view->GetMemoBackground()->SetGradientBeginColor(clGreen);
    view->GetMemoBackground()->SetBkgndOption(boVertGradient);
    view->GetPrinterFont()->SetSize(14);
    view->SetTabStops("4,8");
    view->SetSpacesInTab(4);
    view->GetSource()->SetTextUtf8("first line\nsecond 'line'");
    view->SetReadOnly(true);

    const std::string text = formText(&form);
    for (const char* part : {"SelColor = clRed", "MatchBackColor = clNavy", "GutterImgsAlign = iaRight",
                             "ScrollBars = ssVertical", "BorderStyle = bsNone", "WordWrap = True",
                             "ClipboardType = cbRtf", "PlainText = False", "PrintOptions = [poPrintHeader]",
                             "WordSelectionType = wsUntilNextWord", "MarginPen.Style = psDash",
                             "GutterBrush.Style = bsCross", "LineSeparator.Options = [moDrawLineSeparator]",
                             "BkgndOption = boVertGradient", "MemoBackground.GradientBeginColor = clGreen",
                             "TabStops = '4,8'", "ReadOnly = True", "Lines.Strings = (", "'second ''line'''"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // Unchanged collections are not written.
    EXPECT_FALSE(has(text, "GutterImgs =")) << text;
    EXPECT_FALSE(has(text, "TextStyles =")) << text;

    std::unique_ptr<TForm> copy = readBack(text);
    auto* again = dynamic_cast<TZOVedu*>(copy->FindComponent("Memo1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(formText(copy.get()), text);
    EXPECT_EQ(again->GetMarginPen()->GetStyle(), psDash);
    EXPECT_EQ(again->GetGutterBrush()->GetStyle(), bsCross);
    EXPECT_EQ(again->GetSpecialSymbols()->GetEOLString(), "<");
    EXPECT_TRUE(again->GetReadOnly());
    EXPECT_EQ(again->GetSource()->GetTextUtf8(), "first line\nsecond 'line'");
    EXPECT_EQ(again->GetSource()->GetCaretPoint(), (TMemoPoint{0, 0}));
    EXPECT_FALSE(again->GetSource()->Modified);
}

TEST_F(ViewOnForm, StoresWhatItsBufferDoesNotAndOnlyChangedCollections)
{

    std::string text = formText(&form);
    EXPECT_FALSE(has(text, "TextStyles =")) << text;
    EXPECT_FALSE(has(text, "GutterImgs =")) << text;
    EXPECT_TRUE(has(text, "TabStops = '9,17'")) << "the view's own buffer is stored with it";

    // An edit of a collection stores it from then on.
    view->GetGutterImgs()->GetItem(0)->SetName("Stop");
    view->GetTextStyles()->GetItem(0)->SetColor(clAqua);
    text = formText(&form);
    EXPECT_TRUE(has(text, "GutterImgs = <")) << text;
    EXPECT_TRUE(has(text, "TextStyles = <")) << text;

    // A buffer of the form stores its own text and options; the view names it.
    auto* source = new TMemoSource(&form);
    source->SetName("Source1");
    source->SetTextUtf8("shared text");
    source->SetTabStops("3,6");
    view->SetSource(source);
    text = formText(&form);
    EXPECT_TRUE(has(text, "MemoSource = Source1")) << text;
    const std::string own = childBlock(text, "Memo1");
    for (const char* part : {"StringsOptions", "TabStops", "Delimeters", "Lines", "ReadOnly", "SyntaxParser"})
        EXPECT_FALSE(has(own, part)) << part << "\n" << own;

    std::unique_ptr<TForm> copy = readBack(text);
    auto* again = dynamic_cast<TZOVedu*>(copy->FindComponent("Memo1"));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetMemoSource(), nullptr);
    EXPECT_EQ(again->GetMemoSource(), copy->FindComponent("Source1"));
    EXPECT_EQ(again->GetSource()->GetTextUtf8(), "shared text");
    EXPECT_EQ(again->GetTabStops(), "3,6");
    EXPECT_EQ(again->GetTextStyles()->GetItem(0)->GetColor(), clAqua);
    // The images come back with their pictures.
    ASSERT_EQ(again->GetGutterImgs()->Count(), view->GetGutterImgs()->Count());
    EXPECT_EQ(again->GetGutterImgs()->GetItem(0)->GetName(), "Stop");
    const QImage& was = view->GetGutterImgs()->GetItem(4)->GetGlyph()->Image();
    const QImage& is = again->GetGutterImgs()->GetItem(4)->GetGlyph()->Image();
    ASSERT_EQ(is.size(), was.size());
    ASSERT_FALSE(is.isNull());
    EXPECT_EQ(is.pixel(is.width() / 2, is.height() / 2), was.pixel(was.width() / 2, was.height() / 2));
}
