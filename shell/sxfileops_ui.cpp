// The windows of a file operation run for a person: conflict question, progress and report.
#include "shell/sxfileops_ui.h"

#include "foundation/pathprocessor.h"
#include "platform/uiservice.h"
#include "platform/visual/elide.h"
#include "platform/visual/forms_fit.h"

// Puts windows around a file operation and turns button clicks into answers for the engine. A run
// goes through SxRunFileOperation, which fills in whichever of the two callbacks the caller left
// empty, calls Run and shows a message if the report calls for one. During the run an existing
// target opens a modal question, while progress goes to a watch that creates its window only once
// the run has lasted long enough. Cancelling from the progress window is a flag that the watch
// hands back as false at its next step.
QOR_IMPLEMENT_CLASS(TSxConflictForm, TForm, "USxFileOps") {}
QOR_IMPLEMENT_CLASS(TSxProgressForm, TForm, "USxFileOps") {}

namespace {

// Takes what follows the last slash, so "/home/a/x.txt" gives "x.txt". A path without a slash
// comes back whole, and one that ends in a slash gives an empty name.
std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TButton* makeButton(TForm* form, const char* name, const char* caption, int left, int top, int result)
{
    auto* b = new TButton(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetCaption(caption);
    b->SetLeft(left);
    b->SetTop(top);
    b->SetWidth(84);
    b->SetHeight(25);
    b->ModalResult = result;
    return b;
}

TLabel* makeLabel(TForm* form, const char* name, int top)
{
    auto* l = new TLabel(form);
    l->SetName(name);
    l->SetParent(form);
    l->SetLeft(12);
    l->SetTop(top);
    // Names are shown as they are: an "&" in a folder's name is no accelerator.
    l->ShowAccelChar = false;
    return l;
}

const char* presentVerb(TSxFileOpKind kind)
{
    switch (kind) {
        case sxfoCopy: return "Copying";
        case sxfoMove: return "Moving";
        case sxfoLink: return "Linking";
        case sxfoTrash: return "Moving to the trash";
        case sxfoDelete: return "Deleting";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a new kind that has no text here.
    return "";
}

}  // namespace

TSxConflictForm::TSxConflictForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SxConflictForm");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    Position = poScreenCenter;
    SetClientWidth(392);
    SetClientHeight(124);
    QuestionLabel = makeLabel(this, "QuestionLabel", 12);
    DetailLabel = makeLabel(this, "DetailLabel", 34);
    ApplyToAllBox = new TCheckBox(this);
    ApplyToAllBox->SetName("ApplyToAllBox");
    ApplyToAllBox->SetParent(this);
    ApplyToAllBox->SetCaption("&Apply to all");
    ApplyToAllBox->SetLeft(12);
    ApplyToAllBox->SetTop(58);
    ApplyToAllBox->SetWidth(200);
    // Each modal result stands for one answer, and Reply translates it back, so a result changed
    // here must change there too. The left positions are provisional, as SetQuestion places the
    // row again.
    ReplaceBtn = makeButton(this, "ReplaceBtn", "&Replace", 12, 88, mrYes);
    SkipBtn = makeButton(this, "SkipBtn", "&Skip", 106, 88, mrIgnore);
    KeepBothBtn = makeButton(this, "KeepBothBtn", "&Keep Both", 200, 88, mrAll);
    // The default button is the answer that leaves the existing target in place and still brings
    // the new item in, so a hasty Enter replaces nothing.
    KeepBothBtn->Default = true;
    CancelBtn = makeButton(this, "CancelBtn", "Cancel", 294, 88, mrCancel);
    CancelBtn->Cancel = true;
    SetActiveControl(KeepBothBtn);
}

void TSxConflictForm::SetQuestion(const TSxConflictQuestion& Q)
{
    SetCaption(Q.TargetIsFolder ? "Replace Folder" : "Replace File");
    // A long folder is shown shortened in its middle so that both sentences fit on the screen:
    // the box would otherwise grow past it and lose the end of the question.
    const int most = std::max(ClientWidth(), Screen->WorkAreaRect().Width() - 32);
    // Only the folder is shortened. Its room is the widest allowed box less the right margin, the
    // label's left edge and the fixed text around the folder. With a work area 1920 wide, most is
    // 1888, and fixed text of 300 leaves 1888 - 12 - 12 - 300 = 1564 for the folder.
    const auto say = [&](TLabel* Label, const std::string& Before, const std::string& Folder,
                         const std::string& After) {
        const QFont& font = Label->GetFont()->GetQFont();
        const int room = most - 12 - Label->GetLeft() - FittingTextWidth(font, Before + After);
        Label->SetCaption(Before + ElideMiddle(font, Folder, room) + After);
    };
    say(QuestionLabel,
        (Q.TargetIsFolder ? "A folder named \"" : "A file named \"") + nameOf(Q.Target) +
            "\" already exists in \"",
        folderOfPath(Q.Target), "\".");
    say(DetailLabel, "Replacing it puts the one from \"", folderOfPath(Q.Source), "\" in its place.");
    // Measured after both captions are set, because the label widths depend on them. The box only
    // ever grows, so short questions keep the width given in the constructor.
    const int wide = std::max(QuestionLabel->GetLeft() + QuestionLabel->GetWidth(),
                              DetailLabel->GetLeft() + DetailLabel->GetWidth()) +
                     12;
    if (wide > ClientWidth()) SetClientWidth(wide);
    // The buttons keep to the right edge.
    int left = ClientWidth() - 12 - 4 * 84 - 3 * 10;
    for (TButton* b : {ReplaceBtn, SkipBtn, KeepBothBtn, CancelBtn}) {
        b->SetLeft(left);
        left += 94;
    }
}

// Meant to be read after ShowModal has returned. Any result other than the three mapped ones
// counts as cancel, so a dialog that ends in an unexpected way replaces nothing.
TSxConflictReply TSxConflictForm::Reply() const
{
    TSxConflictReply r;
    switch (GetModalResult()) {
        case mrYes: r.Answer = sxcaReplace; break;
        case mrIgnore: r.Answer = sxcaSkip; break;
        case mrAll: r.Answer = sxcaKeepBoth; break;
        default: r.Answer = sxcaCancel; break;
    }
    // A ticked box is ignored on cancel, since a cancelled run has no later conflicts to answer.
    r.ApplyToAll = r.Answer != sxcaCancel && ApplyToAllBox->GetChecked();
    return r;
}

TSxProgressForm::TSxProgressForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SxProgressForm");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    Position = poScreenCenter;
    SetClientWidth(392);
    SetClientHeight(112);
    ActionLabel = makeLabel(this, "ActionLabel", 12);
    CountLabel = makeLabel(this, "CountLabel", 34);
    Bar = new TProgressBar(this);
    Bar->SetName("Bar");
    Bar->SetParent(this);
    Bar->SetLeft(12);
    Bar->SetTop(54);
    Bar->SetWidth(368);
    Bar->SetHeight(16);
    // With mrNone the button carries no modal result, so a click only runs CancelClick and the
    // window stays up while the current file is finished.
    CancelBtn = makeButton(this, "CancelBtn", "Cancel", 296, 78, mrNone);
    CancelBtn->Cancel = true;
    CancelBtn->OnClick = TNotifyEvent(this, &TSxProgressForm::CancelClick);
    SetActiveControl(CancelBtn);
}

void TSxProgressForm::ShowProgress(const TSxFileOpProgress& P, TSxFileOpKind Kind)
{
    const std::string verb = presentVerb(Kind);
    SetCaption(verb + " Files");
    std::string action = nameOf(P.Current);
    // A name of size 60 is cut to 45 and gets three dots, which makes 48; a name of exactly 48
    // stays whole.
    if (action.size() > 48) action.resize(45), action.append("...");
    action.insert(0, verb + " \"");
    action.push_back('"');
    ActionLabel->SetCaption(action);
    CountLabel->SetCaption(std::to_string(P.ItemsDone) + " of " + std::to_string(P.ItemsTotal) + " items, " +
                           std::to_string(P.FilesDone) + " files done");
    // The upper end is at least 1, so a run with no items still gives the bar a real range. The
    // bar counts top-level sources: while one large folder is copied it stands still, and the
    // files count in the label shows the movement.
    Bar->SetRange(0, std::max(1, P.ItemsTotal));
    Bar->SetPosition(P.ItemsDone);
    if (!GetVisible()) TControl::Show();
}

void TSxProgressForm::CancelClick(TObject*)
{
    // Only notes the wish; the engine learns of it when Step returns false. Disabling the button
    // shows that the click was taken.
    cancelled_ = true;
    CancelBtn->SetEnabled(false);
    ActionLabel->SetCaption("Stopping after the current file...");
}

TSxProgressWatch::TSxProgressWatch(TSxFileOpKind Kind, int DelayMs)
    : kind_(Kind), start_(std::chrono::steady_clock::now()), delayMs_(DelayMs)
{}

TSxProgressWatch::~TSxProgressWatch() = default;

// Until the delay has passed this answers true without making a window, so short runs show none.
// With a delay of 500 ms, steps at 100 and 499 ms pass silently and one at 500 ms creates the
// form. Time is checked only when the engine calls, so one long file can put the window off
// further.
bool TSxProgressWatch::Step(const TSxFileOpProgress& P)
{
    if (!form_) {
        const auto waited = std::chrono::steady_clock::now() - start_;
        if (waited < std::chrono::milliseconds(delayMs_)) return true;
        form_ = std::make_unique<TSxProgressForm>(nullptr);
    }
    form_->ShowProgress(P, kind_);
    // Lets the window paint and delivers waiting clicks. The flag is read afterwards, so a click
    // on Cancel handled here stops the run at this very step.
    Application->ProcessMessages();
    return !form_->Cancelled();
}

// A variable rather than a function, so another asker can be put in its place. Each question gets
// a fresh form, so no tick or result carries over from the one before.
std::function<TSxConflictReply(const TSxConflictQuestion&)> SxAskConflict = [](const TSxConflictQuestion& Q) {
    TSxConflictForm form(nullptr);
    form.SetQuestion(Q);
    form.ShowModal();
    return form.Reply();
};

std::string SxFileOpReportText(const TSxFileOpReport& Report, int Total)
{
    // An empty text means there is nothing to tell. Skipped items alone do not make a report fail,
    // so a run that only skipped some stays silent.
    if (Report.Ok()) return "";
    std::string text;
    if (!Report.Error.empty()) text = Report.Error + "\n\n";
    if (Report.Cancelled) text += "Stopped by request.\n";
    // With 3 of 5 sources done and 1 skipped before a cancel, the text reads "Stopped by request."
    // and then "3 of 5 items done, 1 skipped."
    text += std::to_string(Report.Done.size()) + " of " + std::to_string(Total) + " items done";
    if (!Report.Skipped.empty()) text += ", " + std::to_string(Report.Skipped.size()) + " skipped";
    text += ". The sources that were not done are unchanged.";
    if (!Report.Partial.empty()) {
        text += "\n\nLeft incomplete:";
        for (const std::string& p : Report.Partial) text += "\n" + p;
    }
    return text;
}

TSxFileOpReport SxRunFileOperation(TSxFileOperation& Op)
{
    TSxProgressWatch watch(Op.Kind);
    // Goes through SxAskConflict when the question comes up instead of copying it now, so a
    // replacement set later still takes effect. A callback the caller has already set is kept.
    if (!Op.OnConflict) Op.OnConflict = [](const TSxConflictQuestion& Q) { return SxAskConflict(Q); };
    if (!Op.OnProgress) Op.OnProgress = [&watch](const TSxFileOpProgress& P) { return watch.Step(P); };
    TSxFileOpReport report = Op.Run();
    const std::string text = SxFileOpReportText(report, static_cast<int>(Op.Sources.size()));
    // Someone who cancelled before anything was done knows the outcome, so no message follows. An
    // error, a finished item or an incomplete target brings it back, even after a cancel.
    if (!text.empty() &&
        !(report.Cancelled && report.Error.empty() && report.Done.empty() && report.Partial.empty()))
        qor::platform::uiService().messageBox(0, "File Operation", text,
                                              qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
    return report;
}
