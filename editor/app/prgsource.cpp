// The editor's own text buffer, whose find and replace dialogs offer help.
#include "editor/app/prgsource.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "editor/app/prgclass.h"
#include "editor/app/storehelpers.h"

QOR_IMPLEMENT_CLASS(TMySource, TCustomMemoSource, "QorEditor") {}

namespace {

// The dialogs lay out their buttons with the Help button only while the flag is on.
class HelpButtonShown {
public:
    HelpButtonShown() : saved_(boolShowHelpButton) { boolShowHelpButton = true; }
    ~HelpButtonShown() { boolShowHelpButton = saved_; }

private:
    bool saved_;
};

void offerHelp(TMySource* source, TMemoDialog* dialog)
{
    auto* form = dynamic_cast<TSearchFormBase*>(dialog);
    if (!form || !form->HelpBut) return;
    form->HelpBut->SetEnabled(true);
    form->HelpBut->OnClick = MakeEvent(source, &TMySource::HelpButClick);
}

}  // namespace

TMemoDialog* TMySource::CreateSearchDialog()
{
    HelpButtonShown shown;
    TMemoDialog* dialog = TCustomMemoSource::CreateSearchDialog();
    offerHelp(this, dialog);
    return dialog;
}

TMemoDialog* TMySource::CreateReplaceDialog()
{
    HelpButtonShown shown;
    TMemoDialog* dialog = TCustomMemoSource::CreateReplaceDialog();
    offerHelp(this, dialog);
    return dialog;
}

void TMySource::HelpButClick(TObject*)
{
    if (!prg || !prg->vol || prg->vol->ShuttingDown) return;
    StrStore page(prg->vol->DocumentationFolder);
    page << "/" << FindReplaceHelpPage;
    openWithShell(0, page.getString());
}
