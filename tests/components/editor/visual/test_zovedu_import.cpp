// Loading and pasting RTF and HTML into the view, and code templates at the caret.
#include "view_fixture.h"

#include "components/base/zcpopup_listbox.h"
#include "components/editor/zctemplates.h"
#include "platform/classes/streams.h"

namespace {

void fillStream(TMemoryStream& S, const std::string& Bytes)
{
    S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
}

}  // namespace

using ViewImport = ViewTest;
using ViewTemplates = ViewTest;

TEST_F(ViewImport, RtfHtmlAndPlainBytes)
{
    setText("");
    TMemoryStream rtf;
    fillStream(rtf, "{\\rtf1\\ansi Hello {\\b bold}\\par next line}");
    EXPECT_TRUE(view->PasteFromRtfStream(&rtf));
    EXPECT_EQ(text(), "Hello bold\nnext line");

    // Bytes that are no RTF go in as plain lines at the caret.
    setText("");
    TMemoryStream plain;
    fillStream(plain, "first\r\nsecond");
    EXPECT_TRUE(view->PasteFromRtfStream(&plain));
    EXPECT_EQ(text(), "first\nsecond");

    // Loading replaces the text, leaves no undo history and an unmodified buffer.
    setText("old text");
    TMemoryStream html;
    fillStream(html, "<html><body><p>One</p><p>Two &amp; three</p></body></html>");
    view->LoadFromHtmlStream(&html);
    EXPECT_NE(text().find("One"), std::string::npos);
    EXPECT_NE(text().find("Two & three"), std::string::npos);
    EXPECT_EQ(text().find("old"), std::string::npos);
    EXPECT_FALSE(src()->GetModified());
    EXPECT_FALSE(src()->UndoAvailable());
    EXPECT_EQ(caret().X, 0);
    EXPECT_EQ(caret().Y, 0);

    TMemoryStream empty;
    EXPECT_FALSE(view->PasteFromHtmlStream(&empty));
}

TEST_F(ViewTemplates, ExpandsAtTheCaretAndIndents)
{
    view->SetTemplatesType("Custom");
    TMemoCodeTemplates* t = view->GetCodeTemplates();
    t->Clear();
    t->AddTemplate("begin", "block", "begin|end");
    t->AddTemplate("iff", "if block", "if () {\r\n  |\r\n}");

    setText("b");
    src()->JumpTo(1, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "beginend");
    EXPECT_EQ(caret().X, 5);

    // A two-line template at column 4: its following lines are indented by four blanks (the
    // buffer drops the blanks that end a line).
    setText("    iff");
    src()->JumpTo(7, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "    if () {\n\n    }");
    EXPECT_EQ(caret().Y, 1);
    EXPECT_EQ(caret().X, 6);

    // Inside a word nothing is selected: every template is listed; Esc only clears.
    setText("xyzzy");
    src()->JumpTo(2, 0);
    view->ShowCodeTemplates();
    ASSERT_TRUE(view->PopupListVisible());
    EXPECT_EQ(view->TemplateList()->Count(), 2);
    SaveScreenshot(view->PopupList(), "TZOVedu_templates");
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "xyzzy");
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);

    // With no template set, Ctrl+J does nothing.
    src()->TemplatesType = "None";
    setText("b");
    src()->JumpTo(1, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "b");
}
