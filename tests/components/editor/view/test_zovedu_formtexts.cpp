// Every form of the view in turn: shown, each caption whole inside its control and each
// control inside its parent.
#include "form_texts.h"
#include "view_fixture.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_print.h"

#include <memory>

namespace {

struct FormTexts : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        InstallMemoDialogs();
    }
    // Shows the form as the program would, then checks and pictures it.
    void expectWhole(TForm* Form, const std::string& Shot)
    {
        Form->Show();
        QApplication::processEvents();
        SaveScreenshot(Form, Shot);
        EXPECT_EQ(CutTexts(Form), std::vector<std::string>{}) << Shot;
        Form->Hide();
    }
};

}  // namespace

TEST_F(FormTexts, EveryFormOfTheViewShowsItsTextsWhole)
{
    for (bool help : {false, true}) {
        boolShowHelpButton = help;
        const std::string with = help ? "_with_help" : "";
        expectWhole(std::make_unique<TSrchDialog>(nullptr).get(), "TSrchDialog_texts" + with);
        expectWhole(std::make_unique<TReplDialog>(nullptr).get(), "TReplDialog_texts" + with);
        expectWhole(std::make_unique<TInputLineForm>(nullptr).get(), "TInputLineForm_texts" + with);
        expectWhole(std::make_unique<TMemoPrintForm>(nullptr).get(), "TMemoPrintForm_texts" + with);
    }
    boolShowHelpButton = false;
    auto* modeless = new TFrmSearRepl(nullptr);
    for (int page = 0; page < modeless->PageControl->PageCount(); ++page) {
        modeless->SetActiveIndex(page);
        expectWhole(modeless, "TFrmSearRepl_texts_page" + std::to_string(page));
    }
    delete modeless;
    expectWhole(std::make_unique<TReaderErrorDlg>(nullptr).get(), "TReaderErrorDlg_texts");
    expectWhole(std::make_unique<TReplaceQuestion>(nullptr).get(), "TReplaceQuestion_texts");

    // The progress window with the longest texts it shows while printing.
    auto progress = std::make_unique<TMemoPrintProgress>(nullptr);
    progress->lblPrinter->SetCaption("Printing on printer PDF");
    progress->lblFileName->SetCaption("File: index.html");
    progress->lblProgress->SetCaption("Printing page 1000 from 1000");
    progress->LayoutParts();
    expectWhole(progress.get(), "TMemoPrintProgress_texts");
}
