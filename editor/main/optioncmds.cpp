// The Options, Help and Links commands of the main window.
#include "editor/main/optioncmds.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "editor/app/document.h"
#include "editor/app/dropwindow.h"
#include "editor/app/editoroptions.h"
#include "editor/app/enginebinding.h"
#include "editor/app/helppages.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/settings.h"
#include "editor/app/storehelpers.h"
#include "editor/app/validate.h"
#include "editor/app/winhelpers.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "engine_api/valueids.h"
#include "platform/classes/modalresult.h"
#include "platform/uiservice.h"
#include "platform/visual/clipbrd.h"
#include "toolbars/BarItem.h"

using namespace qor::platform;

namespace {

// The "logging on" bit of the engine's logging option word.
const int LoggingEnabledBit = 8;
// ReportEngineFailure: the configuration editor could not be opened.
const int ConfigurationEditorFailure = 2;
// The engine's answer when it has no configuration editor.
const int NoConfigurationEditor = -3;

const char ProgramName[] = "Qor ZEVE Rezevazev Lite";
const char VersionText[] = "3.50";
// AboutText puts this below its version line, after an empty line.
const char AboutNotice[] =
    "Copyright \u00a9 Velmora. All rights reserved.\n\n"
    "An HTML editor with a built-in validator, spell checker and tools.\n"
    "https://www.velmora.example/qor/";

// One row serves twice: BindOptionCommands attaches LinkClick to the item with this name, and
// LinkAddress finds the address by the same name when the item is clicked. The two spellings must
// match exactly.
struct Link {
    const char* item;
    const char* address;
};
// clang-format off
const Link links[] = {
    {"HelpOnline", "https://www.velmora.example/qor/help/"},
    {"LinksQorHome", "https://www.velmora.example/qor/"},
    {"LinksDownload", "https://www.velmora.example/qor/download/"},
    {"LinksSupport", "https://www.velmora.example/qor/support/"},
    {"LinksInternetContentRatingAssociation", "https://www.fosi.org/"},
    {"LinksSection508Accessibility", "https://www.section508.gov/"},
    {"LinksWPForum", "https://www.openmobilealliance.org/"},
    {"LinksWorldWideWebConsortium", "https://www.w3.org/"},
    {"LinksSpecsCSS1", "https://www.w3.org/TR/CSS1/"},
    {"LinksSpecsCSS2", "https://www.w3.org/TR/CSS2/"},
    {"LinksSpecsHTML401", "https://www.w3.org/TR/html401/"},
    {"LinksSpecsXHTML10", "https://www.w3.org/TR/xhtml1/"},
    {"LinksSpecsXHTML11", "https://www.w3.org/TR/xhtml11/"},
};
// clang-format on

std::string engineVersionText()
{
    // Both the function pointer and its answer may be null. Either gives an empty string, since a
    // std::string must not be built from a null pointer.
    const char* text = EngineApi.QorGetString3 ? EngineApi.QorGetString3(qorapi::ValueVersionText) : nullptr;
    return text ? text : "";
}

std::string configurationVersionText()
{
    // A negative ConfigurationHandle counts as no configuration, and the engine is not asked.
    if (!EngineApi.QorGetString || !prg || !prg->vol || prg->vol->ConfigurationHandle < 0) return "";
    const char* text = EngineApi.QorGetString(prg->vol->ConfigurationHandle, qorapi::ValueDatabaseVersion);
    return text ? text : "";
}

// The handlers, owned by the main window.
class TOptionCommands : public TComponent {
public:
    explicit TOptionCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}

    void OptionsWordWrapClick(TObject*)
    {
        if (!prg || !prg->intf) return;
        // The XOR flips just this bit and leaves the other options in the word alone. It comes
        // before the two calls below, so they run with the new value in place.
        prg->intf->Flags40 ^= interfaceclass::WordWrap;
        form_->UpdateViewChecks();
        form_->ApplyInterfaceOptions(0);
    }
    void OptionsSyntaxHighlightingClick(TObject*)
    {
        // Checks vol as well, though only the last line needs it, so that the option is never
        // flipped without the open files being updated.
        if (!prg || !prg->cfg || !prg->vol) return;
        prg->cfg->Flags40 ^= prgconfigclass::SyntaxHighlighting;
        form_->UpdateViewChecks();
        UpdateAllFileTypes(prg->vol->filearray);
    }
    void OptionsEditorOptionsClick(TObject*) { RunEditorOptions(form_); }
    void OptionsValidatorOptionsClick(TObject*)
    {
        OpenValidatorOptions(0, 0);
        // The engine's dialog may have switched logging, whose check mark is the engine's.
        form_->UpdateViewChecks();
    }
    void OptionsHTMLConfigurationEditorClick(TObject*) { OpenConfigurationEditor(0, 0); }
    // Reads the engine's bit and writes back its opposite: an answer of 1 writes 0, and 0 writes
    // 1. A negative answer means the state could not be read, and then nothing is written.
    void OptionsLoggingEnableClick(TObject*)
    {
        if (!prg || !prg->vol || !EngineApi.QorGetFlag || !EngineApi.QorSetFlag) return;
        const int handle = prg->vol->ConfigurationHandle;
        const int enabled = GetEngineFlag(handle, qorapi::ValueLoggingFlags, LoggingEnabledBit);
        if (enabled >= 0)
            SetEngineFlag(handle, qorapi::ValueLoggingFlags, LoggingEnabledBit, enabled ? 0 : 1);
        // Runs after a failed read too, so the check marks are refreshed whichever way the toggle
        // went.
        form_->UpdateViewChecks();
    }
    void HelpContentsClick(TObject*) { OpenHelpPage("contents.html"); }
    void ToolsHelpClick(TObject*) { OpenHelpPage("usingthetools.html"); }
    // Shared by all rows of the links table; the clicked item's own name selects the address. A
    // sender that is no bar item, or whose name has no row, opens nothing.
    void LinkClick(TObject* Sender)
    {
        auto* item = dynamic_cast<TBarCustomItem*>(Sender);
        if (!item) return;
        const std::string address = LinkAddress(item->GetName());
        if (!address.empty()) openWithShell(0, address.c_str());
    }
    void CopyProgramInfotoClipboard1Click(TObject*)
    {
        // The text is built anew on each click, so its date and time are those of the copy.
        Clipboard()->SetAsText(ProgramInfoText());
        form_->ShowNotice(
            "Program information has been copied to the clipboard. You can now paste this information into "
            "emails that you send to Velmora.",
            "ZEVE Rezevazev: Information Copied", NoticeInformation);
    }
    void HelpAboutQorClick(TObject*)
    {
        uiService().messageBox(static_cast<uint32_t>(GetMainWindowHandle(1)),
                               "ZEVE Rezevazev: About Qor ZEVE Rezevazev Lite...", AboutText(),
                               MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    }

private:
    TQorQEForm* form_;
};

// Gives one handler to several items, such as a menu entry and its toolbar button. A name the
// window lacks is skipped without a report, so a misspelt name shows only as an item that does
// nothing.
void bind(TQorQEForm* Form, TOptionCommands* Commands, void (TOptionCommands::*Handler)(TObject*),
          std::initializer_list<const char*> Names)
{
    for (const char* name : Names)
        if (TBarCustomItem* item = Form->Item(name)) item->OnClick = TNotifyEvent(Commands, Handler);
}

}  // namespace

void BindOptionCommands(TQorQEForm* Form)
{
    if (!Form) return;
    // RunEditorOptions reaches the dialog through this global and returns at once while it is
    // null, so the dialog has to exist before the command can work.
    if (!EditorOptionsForm) new TEditorOptionsForm(Form);
    auto* c = new TOptionCommands(Form);
    using C = TOptionCommands;
    bind(Form, c, &C::OptionsWordWrapClick, {"OptionsWordWrap", "OptionsWordWrapBtn"});
    bind(Form, c, &C::OptionsSyntaxHighlightingClick, {"OptionsSyntaxHighlighting"});
    bind(Form, c, &C::OptionsEditorOptionsClick, {"OptionsEditorOptions"});
    bind(Form, c, &C::OptionsValidatorOptionsClick, {"OptionsValidatorOptions"});
    bind(Form, c, &C::OptionsHTMLConfigurationEditorClick, {"OptionsHTMLConfigurationEditor"});
    bind(Form, c, &C::OptionsLoggingEnableClick, {"OptionsLoggingEnable"});
    bind(Form, c, &C::HelpContentsClick, {"HelpContents", "HelpContentsBtn", "TBItem2"});
    bind(Form, c, &C::CopyProgramInfotoClipboard1Click, {"CopyProgramInfotoClipboard1"});
    bind(Form, c, &C::HelpAboutQorClick, {"HelpAboutQor"});
    for (const Link& l : links) bind(Form, c, &C::LinkClick, {l.item});

    // "&Help with Tools" belongs to the Tools menu; it is added there when the menu lacks it.
    if (!Form->Item("ToolsHelp"))
        if (TBarCustomItem* tools = Form->Item("ToolsMenu")) {
            // The item must be added and named before the bind call below, which finds it by name.
            // A window with neither this item nor a Tools menu ends up with nothing bound.
            tools->Add(new TBarSeparatorItem(Form));
            auto* item = new TBarItem(Form);
            item->SetName("ToolsHelp");
            item->SetCaption("&Help with Tools");
            tools->Add(item);
        }
    bind(Form, c, &C::ToolsHelpClick, {"ToolsHelp"});
}

void BindOptionRemoteCommands(RemoteCommandActions& Actions)
{
    // QorQEForm is read when the command runs, not when it is bound, so the actions may be set up
    // before the window exists. RunEditorOptions ignores a null form.
    Actions.EditorOptions = [] { RunEditorOptions(QorQEForm); };
    Actions.ConfigurationEditor = [] { OpenConfigurationEditor(0, 0); };
}

// Runs in three stages: show the dialog, save the settings, then apply them from the text sources
// outwards to the window and the messages list.
void RunEditorOptions(TQorQEForm* Form)
{
    TEditorOptionsForm* dialog = EditorOptionsForm;
    if (!dialog || !Form || !prg || !prg->vol) return;
    // Reached again while it is up (the remote command): it only comes forward.
    if (dialog->GetVisible()) {
        BringFormToFront(dialog, FrontDefault);
        return;
    }
    // Any result other than mrOk ends here, with nothing saved or applied by this function.
    if (dialog->ShowModal() != mrOk) return;
    // Made only after the dialog has closed, so the hourglass covers the saving and applying and
    // not the time the person spends choosing.
    WindowControl busy(WindowControl::RestoreScreenCursor, Form, nullptr);
    busy.SetCursor(crHourGlass);
    SaveEditorSettings(*prg);
    // The two scratch pads have sources of their own in vol and are updated separately from the
    // documents in filearray.
    ApplyMemoSourceOptions(prg->vol->ScratchPad1Source, 1);
    ApplyMemoSourceOptions(prg->vol->ScratchPad2Source, 1);
    UpdateAllFileTypes(prg->vol->filearray);
    Form->ApplyInterfaceOptions(2);
    // Last, so the messages are refilled after the new options are applied. This handler also
    // moves the focus back to the current editor when that can take it.
    Form->ResultsListRefreshClick(Form);
}

// Returns the engine's answer unchanged, even after reporting a failure. The early -1 means the
// engine was never called, and nothing is reported for it.
int OpenConfigurationEditor(int EngineFlags, int OwnerFlags)
{
    if (!EngineApi.QorOpenConfigurationEditor || !prg || !prg->vol) return -1;
    int32_t owner = 0;
    // Owner flag 2 without a drag-and-drop window gives owner 0 and does not fall back to the main
    // window. Flag 1 leaves owner at 0 as well; any other value, such as the 0 the menu command
    // passes, takes the main window if there is one.
    if (OwnerFlags == 2)
        owner = DragDropForm ? static_cast<int32_t>(DragDropForm->GetHandle()) : 0;
    else if (OwnerFlags != 1 && QorQEForm)
        owner = static_cast<int32_t>(QorQEForm->GetHandle());
    const int result =
        EngineApi.QorOpenConfigurationEditor(owner, prg->vol->ConfigurationHandle, EngineFlags);
    // -3: the engine has no configuration editor at all. That is said plainly; it is no fault
    // to report to anyone.
    if (result == NoConfigurationEditor)
        ReportEngineFailure(ConfigurationEditorFailure, "This validator engine has no Configuration Editor.");
    else if (result < 0)
        ReportEngineFailure(ConfigurationEditorFailure);
    return result;
}

bool EngineLoggingEnabled()
{
    // Logging counts as off when the engine or configuration is absent, and also when the engine
    // answers with a negative number, because only an answer above 0 is on.
    // OptionsLoggingEnableClick does tell a failed read from off.
    if (!EngineApi.QorGetFlag || !prg || !prg->vol || prg->vol->ConfigurationHandle < 0) return false;
    return EngineApi.QorGetFlag(prg->vol->ConfigurationHandle, qorapi::ValueLoggingFlags, LoggingEnabledBit) >
           0;
}

// Appends "name" + value + "\n" (built piece by piece: GCC 12 misreads chains of string
// temporaries as overflows).
static void addLine(std::string& text, const char* name, const std::string& value)
{
    text += name;
    text += value;
    text += "\n";
}

// Each line is a fixed label followed by its value. A version that cannot be had leaves its label
// with nothing after it, so the number and order of lines stay the same.
std::string ProgramInfoText()
{
    // Date and time follow the system's locale, the date in its long form and the time in its
    // short one. An empty result is replaced by words, so a problem shows in the pasted text.
    const QLocale locale = QLocale::system();
    std::string date = locale.toString(QDate::currentDate(), QLocale::LongFormat).toStdString();
    if (date.empty()) date = "error getting date or in date format";
    std::string time = locale.toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
    if (time.empty()) time = "error getting time or in time format";
    std::string text;
    addLine(text, "PROGRAM NAME: ", ProgramName);
    addLine(text, "VERSIONSTRING: ", VersionText);
    addLine(text, "VERSIONINTERNALSTRING: ", EditorVersionText);
    addLine(text, "DLLVERSIONSTRING: ", engineVersionText());
    addLine(text, "QORCFGVERSION: ", configurationVersionText());
    addLine(text, "DATE: ", date);
    addLine(text, "TIME: ", time);
    return text;
}

// The first line reads "Qor ZEVE Rezevazev Lite v3.50 (v", then EditorVersionText, ", DLL v", the
// engine's version and ")". Without an engine version nothing stands between "DLL v" and the
// bracket.
std::string AboutText()
{
    std::string text = ProgramName;
    text += " v";
    text += VersionText;
    text += " (v";
    text += EditorVersionText;
    text += ", DLL v";
    text += engineVersionText();
    text += ")\n\n";
    text += AboutNotice;
    return text;
}

std::string LinkAddress(const std::string& ItemName)
{
    // Compares whole names, case included: "LinksSpecsCSS2" finds its row, while "linksspecscss2"
    // falls through to the empty string, which LinkClick takes as nothing to open.
    for (const Link& l : links)
        if (ItemName == l.item) return l.address;
    return "";
}
