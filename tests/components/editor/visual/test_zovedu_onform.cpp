// The editor view as a child of a form: the window library's forms and the text buffer's
// headers are used in one file, and keys typed into the form reach the focused view.
#include "view_fixture.h"

#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"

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
