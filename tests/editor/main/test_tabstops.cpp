// The configured tab stops in force: in a new document after the global options, in the
// scratch pads and the message view the window sets up, and again after the options change.
#include "tests/editor/main/bare_form_test.h"

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgsource.h"

namespace {

using TabStops = BareMainFormTest;

// The column a letter after one tab at the start of a line stands at.
int afterOneTab(TCustomMemoSource* s) { return s->GetRelativeTabIndex(Utf8ToMemo("\tx"), 1); }

TEST_F(TabStops, ConfiguredStopsComeAfterTheGlobalOptions)
{
    prg->cfg->TabStops = "3,6,9,12";
    ShowForm();
    for (TZOVedu* v : {form->ScratchPad1Memo, form->ScratchPad2Memo, form->ResultsMessageMemo}) {
        SCOPED_TRACE(v->GetName());
        EXPECT_EQ(v->GetTabStops(), "3,6,9,12");
    }
    fileinfoclass doc(prg->vol->undofiles, prg->vol->filearray);
    EXPECT_EQ(doc.source->TabStops, "3,6,9,12");
    EXPECT_EQ(afterOneTab(doc.source), 3);
    TMySource memo(nullptr);
    form->SetupMemoSource(&memo);
    EXPECT_EQ(memo.TabStops, "3,6,9,12");

    // Changed in the options: the open documents take the new stops; a list the buffer refuses
    // leaves the ones it has.
    prg->cfg->TabStops = "4,8,12,16";
    ApplyMemoSourceOptions(doc.source, 2);
    EXPECT_EQ(afterOneTab(doc.source), 4);
    prg->cfg->TabStops = "8,4";
    EXPECT_EQ(ApplyMemoSourceOptions(doc.source, 2), 0);
    EXPECT_EQ(doc.source->TabStops, "4,8,12,16");
}

}  // namespace
