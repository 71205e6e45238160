// The main window's spelling commands.
#include "editor/main/spellcmds.h"

#include "components/editor/spell/zcorto.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/tablist.h"
#include "editor/app/winhelpers.h"
#include "editor/main/mainform.h"
#include "editor/main/menuitems.h"
#include "platform/controltext.h"
#include "platform/uiservice.h"
#include "spell/customdict.h"
#include "spell/dialogs/ortospell3.h"
#include "spell/maindict.h"
#include "spell/spellconfig.h"
#include "spell/spelltexts.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

#include <QPointer>
#include <QTimer>

#include <set>
#include <utility>
#include <vector>

using namespace qor::platform;
using namespace qor::spell;

namespace {

const char SpellFunction[] = "TolvSpellCheckInForm";

// The selection a cancelled check left: the word it stopped at stays selected, so that the
// person sees where it stopped. It is the checker's mark, not a selection the person made, so
// the next check of that view takes the whole document, not only that word.
struct CheckerMark {
    QPointer<QWidget> view;
    const TCustomMemoSource* source = nullptr;
    TMemoRect rect{};
};
CheckerMark checkerMark;

bool selectionOf(TCustomZOVedu* View, TMemoRect& Rect)
{
    const TCustomMemoSource* src = View->GetSource();
    const TSelectionType t = src->GetSelectionType();
    if (t == stNotSelected || src->IsBlockEmpty(t)) return false;
    Rect = src->GetSelectionRect();
    return true;
}

bool isCheckerMark(TCustomZOVedu* View)
{
    TMemoRect now{};
    return checkerMark.view && checkerMark.view == View->Widget() &&
           checkerMark.source == View->GetSource() && selectionOf(View, now) &&
           now.Left == checkerMark.rect.Left && now.Top == checkerMark.rect.Top &&
           now.Right == checkerMark.rect.Right && now.Bottom == checkerMark.rect.Bottom;
}

// Checks one view; the caller has chosen it.
void checkView(TQorQEForm* Form, TCustomZOVedu* View, int Flags)
{
    TOrtoSpell3* spell = Form->SpellChecker;
    if (spell->Checking()) spell->StopCheck(true);
    if (!CanSpellCheck(Form, View, SpellCheckView)) {
        Form->ShowNotice("Cannot spell check a read only document.", "ZEVE Rezevazev: Cannot Spell Check",
                         NoticeError);
        return;
    }
    const bool leftByChecker = isCheckerMark(View);
    checkerMark = {};
    auto* parser = new TZOVeduParser;
    parser->Initialize(View);
    spell->DialogShowModal = true;
    spell->DialogSelectionAvoid = saNone;
    spell->EndMessage = (Flags & SpellNoEndMessage) ? emNever : emAlways;
    struct MarkAtCancel {
        TOrtoSpell3* spell;
        TCustomZOVedu* view;
        ~MarkAtCancel()
        {
            TMemoRect r{};
            if (spell->Canceled() && !spell->Checking() && selectionOf(view, r))
                checkerMark = {view->Widget(), view->GetSource(), r};
        }
    } mark{spell, View};
    // The editor popup's check is for the selection; without one it takes the word the person
    // right-clicked (the click put the caret in it), not an empty stretch that would report a
    // finished check of nothing.
    bool selected = View->GetSource()->CanCopy() && (!leftByChecker || (Flags & SpellSelectionOnly));
    if ((Flags & SpellSelectionOnly) && !selected) {
        TMemoRect r{};
        View->GetSource()->MarkWord();
        selected = selectionOf(View, r);
    }
    if (selected) {
        Form->SetStatusText("Beginning spell check for selected text only...");
        spell->CheckParser(parser, ctSelected);
    } else {
        Form->SetStatusText("Beginning spell check for entire document...");
        spell->CheckParser(parser, ctAll);
    }
}

// The spell checker's events and the commands' handlers; owned by the main window.
class TSpellCommands : public TComponent {
public:
    explicit TSpellCommands(TQorQEForm* Form) : TComponent(Form), form_(Form)
    {
        // A user dictionary that cannot be read is told, with its reason: its words would
        // otherwise be missing from the checks without a word. Each reason is told once per file.
        TCustomDictionary::OnLoadFailed = [this](const std::string& file, const std::string& why) {
            if (!told_.insert(file + '\n' + why).second) return;
            form_->ShowNotice("The user dictionary " + qor::platform::quotedName(file) +
                                  " could not be loaded, so its words are not used: " + why + ".",
                              "ZEVE Rezevazev: User Dictionary Not Loaded", NoticeError | NoticeNoStatus);
        };
        // A user dictionary that cannot be written keeps its new words only in memory: told
        // with its reason, once per file and reason.
        TCustomDictionary::OnSaveFailed = [this](const std::string& file, const std::string& why) {
            if (!told_.insert(file + "\nsave\n" + why).second) return;
            form_->ShowNotice("The user dictionary " + qor::platform::quotedName(file) +
                                  " could not be saved: " + why + ".",
                              "ZEVE Rezevazev: User Dictionary Not Saved", NoticeError | NoticeNoStatus);
        };
        // A main dictionary refused at load, or when its file changed under a running program (an
        // update, a copy over it), is told the same way, once per file and reason. It is found
        // in the middle of a word look-up, so the box waits for the check's next stop or its
        // end rather than open inside the dictionary. One refused while Spelling Options is
        // open was just listed or chosen there (another user's link, a damaged file in a
        // located folder): it is told at once, as the dialog's event loop runs again, not from
        // inside the list that is being filled.
        TMainDictionary::OnRefused = [this](const std::string& file, const std::string& why) {
            if (!told_.insert(file + '\n' + why).second) return;
            refusals_.emplace_back(file, why);
            if (optionsOpen_)
                QTimer::singleShot(0, &events_, [this] {
                    if (!form_->SpellChecker->Checking()) tellRefusals();
                });
        };
    }
    ~TSpellCommands() override
    {
        TCustomDictionary::OnLoadFailed = nullptr;
        TCustomDictionary::OnSaveFailed = nullptr;
        TMainDictionary::OnRefused = nullptr;
    }

    void SpellCheckClick(TObject* Sender) { TolvSpellCheckInForm(form_, Sender, SpellCheckView); }
    void SpellCheckAllClick(TObject* Sender) { TolvSpellCheckInForm(form_, Sender, SpellCheckAll); }
    void PopupSpellCheckClick(TObject* Sender)
    {
        TolvSpellCheckInForm(form_, Sender, SpellCheckView | SpellSelectionOnly);
    }
    void OptionsSpellCheckerClick(TObject*)
    {
        optionsOpen_ = true;
        SpellCheckCallback(nullptr, 2);
        optionsOpen_ = false;
        // What is still untold, at the latest as the dialog closes.
        tellRefusals();
    }

    void SpellGetString(TObject*, int LanguageString, std::string& Text)
    {
        if (LanguageString == lsEndMessage) Text = endText();
    }

    void OrtoSpellPromptWord(TObject*, const std::string&, bool) { tellRefusals(); }

    void OrtoSpellCompleteCheck(TObject*)
    {
        tellRefusals();
        TOrtoSpell3* spell = form_->SpellChecker;
        if (TOrtoConfig* config = spell->Configuration()) config->SaveConfiguration();
        spell->SaveCustomDictionaries();
        // The status bar no longer says that a check is beginning.
        form_->SetStatusText(endText());
    }

private:
    void tellRefusals()
    {
        // Taken first: a box runs the event loop, in which another refusal may be queued.
        auto refusals = std::move(refusals_);
        refusals_.clear();
        for (const auto& [file, why] : refusals)
            form_->ShowNotice("The main dictionary " + qor::platform::quotedName(file) +
                                  " could not be loaded, so its words are not used: " + why + ".",
                              "ZEVE Rezevazev: Main Dictionary Not Loaded", NoticeError | NoticeNoStatus);
    }

    std::string endText() const
    {
        return form_->SpellChecker->Canceled() ? "The spell check was cancelled."
                                               : "The spell check is complete.";
    }

    TQorQEForm* form_;
    std::set<std::string> told_;
    // Main dictionaries refused since the last stop of a check (file, reason).
    std::vector<std::pair<std::string, std::string>> refusals_;
    // Spelling Options is open (from the menu), and the context of the tells it posts.
    bool optionsOpen_ = false;
    QObject events_;
};

}  // namespace

TCustomZOVedu* GetSpellTarget(TQorQEForm* Form)
{
    if (!Form) return nullptr;
    auto* active = dynamic_cast<TZOVedu*>(Form->GetActiveControl());
    if (active && (active == Form->CurrentMemo || (active->GetSource() && !active->GetSource()->GetReadOnly())))
        return active;
    return Form->CurrentMemo;
}

int CanSpellCheck(TQorQEForm* Form, TCustomZOVedu* View, int Flags)
{
    if (Flags & 1) return View && View->GetSource() && !View->GetSource()->GetReadOnly() ? 1 : 0;
    if (Flags & 2) {
        TCustomZOVedu* target = GetSpellTarget(Form);
        return target && target->GetSource() && !target->GetSource()->GetReadOnly() &&
                       target->GetSource()->GetStrCount() > 0
                   ? 1
                   : 0;
    }
    return 0;
}

int TolvSpellCheckInForm(TQorQEForm* Form, TObject*, int Flags)
{
    if (!Form || shuttingDown()) return 2;
    TTabControl* tab = Form->GetCurrentTabControl();
    if (!tab) return -3;
    if (Flags & SpellCheckAll) {
        tabinfoclass* record = TabInfoOfControl(tab);
        if (!record) return ReportFunctionError(-1, SpellFunction, "tabinfo is NULL");
        if (!record->filearray) return ReportFunctionError(-2, SpellFunction, "filearray is NULL");
        TOrtoSpell3* spell = Form->SpellChecker;
        // Each switch and each check sets the status text; drawn at once, it drew the window's
        // changed parts with it, the whole newly selected document each time, most of the
        // cost of a check of clean documents. The text and the view are drawn by the next
        // paint: at a stop (the dialog's own event loop), a question, or when the command ends.
        TQorQEForm::QuietStatus quiet(*Form);
        const int count = record->filearray->getCount();
        for (int i = 0; i < count && !shuttingDown(); ++i) {
            const bool last = i == count - 1;
            Form->SelectTab(tab, i, 2);
            // The tab control's own view: another editor that has the focus (a scratch pad)
            // is not one of the documents.
            TCustomZOVedu* view = record->memo ? record->memo : Form->CurrentMemo;
            if (!view) return -4;
            checkView(Form, view, last ? SpellCheckView : SpellCheckView | SpellNoEndMessage);
            if (!last && spell->Canceled() &&
                uiService().messageBox(GetMainWindowHandle(1), "ZEVE Rezevazev: Cancel Remaining Spell Checks?",
                                       "Cancel all remaining spell checks?",
                                       MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES)
                break;
        }
        return 0;
    }
    TCustomZOVedu* view = GetSpellTarget(Form);
    if (!view) return -4;
    checkView(Form, view, Flags);
    return 0;
}

int SpellCheckCallback(const char*, int Operation)
{
    if (Operation == 2 && QorQEForm && QorQEForm->SpellChecker) {
        TOrtoSpell3* spell = QorQEForm->SpellChecker;
        spell->Setup();
        if (TOrtoConfig* config = spell->Configuration()) config->SaveConfiguration();
    }
    return 0;
}

void BindSpellCommands(TQorQEForm* Form)
{
    if (!Form || !Form->SpellChecker) return;
    using E = TNotifyEvent;
    using C = TSpellCommands;
    auto* c = new TSpellCommands(Form);
    Form->SpellChecker->OnGetString = TOrtoSpell3Base::TGetStringEvent(c, &C::SpellGetString);
    Form->SpellChecker->OnCompleteCheck = E(c, &C::OrtoSpellCompleteCheck);
    Form->SpellChecker->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(c, &C::OrtoSpellPromptWord);
    for (const char* name : {"ToolsSpellCheck", "SpellCheckSmallBtn", "SpellCheckBigBtn"})
        if (TBarCustomItem* item = Form->Item(name)) item->OnClick = E(c, &C::SpellCheckClick);
    if (TBarCustomItem* item = Form->Item("ToolsSpellCheckAll")) item->OnClick = E(c, &C::SpellCheckAllClick);
    TBarCustomItem* popup = Form->EditorPopupMenu ? Form->EditorPopupMenu->GetItems() : nullptr;
    if (TBarCustomItem* item = ensureItem(Form, popup, "EditorPopupSpellCheck", "Spell C&heck"))
        item->OnClick = E(c, &C::PopupSpellCheckClick);
    if (TBarCustomItem* item =
            ensureItem(Form, Form->Item("OptionsMenu"), "OptionsSpellChecker", "S&pelling Options..."))
        item->OnClick = E(c, &C::OptionsSpellCheckerClick);
}
