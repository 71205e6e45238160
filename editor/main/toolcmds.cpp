// The main window's tool commands.
#include "editor/main/toolcmds.h"

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/storehelpers.h"
#include "editor/app/validate.h"
#include "editor/app/winhelpers.h"
#include "editor/main/mainform.h"
#include "editor/main/menuitems.h"
#include "engine_api/valueids.h"
#include "foundation/pathprocessor.h"
#include "foundation/tolvregistryex.h"
#include "platform/controltext.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarToolbar.h"

#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace qor::platform;

namespace {

// Configuration-database commands of the engine.
enum : int {
    // Each value is a single bit, and configuration() sends one of them per call. The last one,
    // 0x10000, needs more than 16 bits, so the flag has to stay an int on its way to the engine.
    ConfigReset = 4,
    ConfigSaveAs = 16,
    ConfigSave = 32,
    ConfigClean = 64,
    ConfigLoad = 128,
    // The two program commands are sent with window 0, the ones above with the main window's
    // handle.
    ConfigExportPrograms = 0x8000,
    ConfigImportPrograms = 0x10000,
};

// The bookmark the developers' "Debugging" item goes to.
const int DebugBookmark = 100;
// The last code point the "Unicode" item reads.
const unsigned UnicodeScanEnd = 0xF0000;

// Goes to ReportFunctionError as the place of the failure. It names the form, not the class that
// holds the handler, so a search for a reported name leads here first.
const char UndoFunction[] = "TQorQEForm::EditUndoLastMajorChangeClick()";
const char TopStyleAddress[] = "https://www.bradsoft.com/topstyle/";

std::string inQuotes(const std::string& s) { return qor::platform::quotedName(s); }

// The log file as the door finds it: its folder held, and what stands at its name.
struct LogOnDisk {
    // Has to live until the log is removed: removeLog works through this held folder and does not
    // follow the path a second time.
    HeldName at;
    // Filled by findLog; its device and inode numbers are the identity removeLog compares with.
    struct stat status {};
    // Read together with refusal, this gives three answers: true is a log to use, false with an
    // empty refusal is no log at all, false with a refusal is something else in the log's place.
    bool there = false;   // a regular file of the log's stands at the name
    std::string refusal;  // why what stands there is no log to use, a clause after the name
};

// Goes from the folder to the entry, and the first obstacle decides. An empty name, a missing
// folder and a missing file all come back without a refusal, which the callers show as "no log
// file on disk"; other obstacles leave their reason in refusal.
LogOnDisk findLog(const std::string& log)
{
    LogOnDisk found;
    if (log.empty()) return found;
    found.at = holdName(log);
    if (!found.at.ok()) {
        // A folder on the way that is not there is a log not written yet.
        if (found.at.error != ENOENT && found.at.error != ENOTDIR) found.refusal = found.at.refusal;
    } else if (found.at.link.foreign) {
        // Decided before the entry is looked at, so a path through such a link gets this reason
        // whatever stands at its end.
        found.refusal = "is " + linkDescription(found.at.link) + ", and no file is removed through another user's link";
    } else if (!statLeaf(found.at, &found.status)) {
        // errno has to be read right after statLeaf, before another call can change it. ENOENT is
        // the ordinary case of a log not written yet and sets no refusal.
        if (errno != ENOENT) found.refusal = "cannot be reached: " + std::string(std::strerror(errno));
    } else if (!S_ISREG(found.status.st_mode)) {
        // A folder, pipe or device at the log's name ends here, so the later steps deal with
        // regular files alone.
        found.refusal = "is " + entryInWords(found.at, found.status) + ", not a regular file";
    } else {
        found.there = true;
    }
    return found;
}

// Removes the very file that was found, in the folder held since: a folder on the way swapped
// meanwhile for a link leads nowhere else. Empty, or why not, a clause after the name.
std::string removeLog(const LogOnDisk& found)
{
    // Expects a result of findLog with "there" set, since the status taken then is compared with a
    // fresh one. The person may have taken any time to answer in between.
    struct stat now;
    if (!statLeaf(found.at, &now)) return "cannot be removed: " + std::string(std::strerror(errno));
    // Both numbers are needed: an inode number is unique only within its device. A log deleted and
    // written anew under the same name normally differs here and is left alone.
    if (now.st_dev != found.status.st_dev || now.st_ino != found.status.st_ino)
        return "is no longer the file that was there: " + entryInWords(found.at, now) + " was put in its place";
    // The name is resolved against the held folder's descriptor, not against the full path. With
    // flags 0 the call removes a file entry and fails on a directory.
    if (::unlinkat(found.at.folder.fd(), found.at.leaf.c_str(), 0) != 0)
        return "cannot be removed: " + std::string(std::strerror(errno));
    return std::string();
}

// Whether the name part of a path has an extension (something after its last ".").
bool hasExtension(const std::string& path)
{
    // Looks at the name part alone, so a dot in a folder's name does not count: "/a.b/readme" has
    // no extension. "notes." has none either, as its dot is at 5 and 5 + 1 is not below the size
    // 6. ".profile" counts as having one, since 0 + 1 is below 8.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot + 1 < name.size();
}

// Returns the button pressed. Callers compare it with the one button that agrees (IDYES or IDOK),
// so any other answer leaves things as they are.
int question(const std::string& text, const std::string& caption, unsigned buttons)
{
    return uiService().messageBox(GetMainWindowHandle(1), caption, text,
                                  buttons | MB_ICONQUESTION | MB_SETFOREGROUND);
}

// Gives -1 while there is no program object or volume; the callers take a negative handle as
// nothing to do.
int configurationHandle() { return prg && prg->vol ? prg->vol->ConfigurationHandle : -1; }

// The handlers; owned by the main window.
class TToolCommands : public TComponent {
public:
    // The form becomes the owner and is also kept for the handlers. They use form_ without a test,
    // which holds because BindToolCommands leaves early on a null form.
    explicit TToolCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}

    // These four differ in the job type alone; textTool checks the document and has the output
    // replace it.
    void ToolsTemplateClick(TObject*) { textTool(JobTypeTemplate); }
    void ToolsLowercaseClick(TObject*) { textTool(JobTypeLowerCase); }
    void ToolsUppercaseClick(TObject*) { textTool(JobTypeUpperCase); }
    void ToolsStripClick(TObject*) { textTool(JobTypeStripTags); }

    // Asks for a file and converts it by name, independent of the current document. The chooser
    // for conversions is preferred and gets the whole last file name; the general open chooser
    // gets just its folder.
    void ToolsConvertClick(TObject*)
    {
        if (!prg || !prg->vol || !prg->intf || !prg->tools) return;
        const std::string last = prg->tools->LastToolFilename.getString();
        std::string file;
        if (DocumentFileChoosers().convert) {
            // One file, with the editor's default extension.
            file = DocumentFileChoosers().convert("Select File to Convert", prg->intf->DialogFilter.getString(),
                                                  last,
                                                  prg->cfg ? prg->cfg->DefaultFileExtension.getString() : "");
        } else if (DocumentFileChoosers().open) {
            // Without a last file the chooser opens where it opens by default.
            const std::string folder = last.empty() ? std::string() : folderOfPath(last);
            // One file only: the chooser may answer several, the first is taken.
            const std::vector<std::string> chosen = DocumentFileChoosers().open(
                "Select File to Convert", prg->intf->DialogFilter.getString(), folder);
            if (!chosen.empty()) file = chosen.front();
        }
        // Empty when the person cancelled, and also when neither chooser is set.
        if (file.empty()) return;
        // Must be set before RunTool, whose call carries no file name: ToolByName tells it to work
        // on a named file.
        prg->vol->ToolFileName = file.c_str();
        RunTool(JobTypeCopyText, ToolByName);
    }

    // A negative undoindex means there is no kept version to go back to. The question is asked
    // just for a document with unsaved changes, since those are what the undo discards.
    void EditUndoLastMajorChangeClick(TObject*)
    {
        fileinfoclass* doc = form_->GetCurrentDocument();
        if (!doc || doc->undoindex < 0) return;
        if (doc->source && doc->source->GetModified() &&
            question("You will lose your changes if you undo. Do you still want to undo?",
                     "ZEVE Rezevazev: Undo?", MB_YESNO) != IDYES)
            return;
        const char* failure = nullptr;
        // 0 is success and a negative result an error, so -5 does both things below: it is
        // reported and the tab is shown again, because the document was already replaced. Other
        // negative results are reported and leave the tab alone. The failure text may stay null
        // and is then replaced by an empty one.
        const int r = UndoMajorChange(doc, &failure);
        if (r < 0) ReportFunctionError(0, UndoFunction, failure ? failure : "");
        // Failures before the kept version took the document's place leave both where they
        // were; from then on the tab is shown again.
        if (r == 0 || r == -5) {
            form_->SelectTab(form_->GetCurrentTabControl(), -1, 0);
        }
    }

    void OptionsLoggingViewClick(TObject*)
    {
        const std::string log = logFileName();
        // Whatever stands at the name, opening it asks or refuses as for any name typed.
        const LogOnDisk found = findLog(log);
        // Only a log that is plainly absent gets the notice. Something refused by findLog still
        // goes on to AddNewFileTab.
        if (!found.there && found.refusal.empty()) return noLogFile();
        form_->AddNewFileTab(nullptr, log.c_str(), 0);
    }

    // Runs in a fixed order: find the log, ask, close its tab if it is open, then remove it. Each
    // refusal on the way ends the command with the file still on disk.
    void OptionsLoggingDeleteClick(TObject*)
    {
        const std::string log = logFileName();
        // The log's folder is held from here on: what is removed is the file the person is
        // asked about, wherever another user moves a folder on the way meanwhile.
        const LogOnDisk found = findLog(log);
        if (!found.there && found.refusal.empty()) return noLogFile();
        if (!found.there) return logNotDeleted(log, found.refusal);
        // Shows the path that was held, not the configured name, so the question is about the
        // entry that will be removed.
        if (question("Are you sure you want to delete the log file " + inQuotes(found.at.path) + "?",
                     "ZEVE Rezevazev: Delete Log File?", MB_YESNO) != IDYES)
            return;
        TTabControl* tab = nullptr;
        // The tab control holding the log comes back through the second argument and is needed to
        // close the right tab.
        if (fileinfoclass* open = form_->FindOpenDocument(log.c_str(), &tab)) {
            if (question("The log file is currently opened in the editor. Deleting the log file will close it.",
                         "ZEVE Rezevazev: Log File Will Be Closed In Editor", MB_OKCANCEL) != IDOK)
                return;
            // Any result but 0 means the tab was not closed, and the log is then kept.
            if (form_->CloseFileTab(tab, open->tabindex, 3) != 0) return;
        }
        // Uses the result from before the questions on purpose. Looking the log up again here
        // would accept whatever had taken its place meanwhile.
        const std::string refusal = removeLog(found);
        if (!refusal.empty()) logNotDeleted(found.at.path, refusal);
    }

    // The viewer reads the file from disk, so the document has to be saved and unchanged before
    // its name is handed over, and the name needs an extension by which the desktop picks a
    // program.
    void ViewExternalBtnClick(TObject*)
    {
        fileinfoclass* doc = form_->GetCurrentDocument();
        if (!doc) return;
        if (viewable(doc)) {
            if (!hasExtension(doc->filename.getString())) return extensionRequired();
        } else {
            const std::string name = doc->filename.getString();
            // Checked before the save question, so nobody is asked to save a file that could not
            // be viewed anyway. A document without a file is let through, as saving gives it a
            // name; the check further down covers that case and automatic saving.
            if (!autoSave() && doc->hasfile && !hasExtension(name)) return extensionRequired();
            if (!saveFirst(doc, " must be saved before viewing.")) return;
            // Saving can change the current document or be cancelled, so the pointer is fetched
            // again and the state tested anew.
            doc = form_->GetCurrentDocument();
            if (!doc || !viewable(doc)) return;
            if (!hasExtension(doc->filename.getString())) return extensionRequired();
        }
        // Going through QUrl escapes characters that may not stand in an address: a space in "my
        // page.htm" becomes %20. The temporary string lives until the call has returned, so its
        // pointer is valid throughout.
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(doc->filename.getString()));
        openWithShell(0, url.toString(QUrl::FullyEncoded).toStdString().c_str());
    }

    // Saves first in the same way as the external viewer, but asks for no extension, since the
    // program is named here and not picked by the desktop.
    void ValidateStyleSheetwithTopStyle1Click(TObject*)
    {
        fileinfoclass* doc = form_->GetCurrentDocument();
        if (!doc) return;
        if (!viewable(doc)) {
            if (!saveFirst(doc, " must be saved before validating.")) return;
            doc = form_->GetCurrentDocument();
            if (!doc || !viewable(doc)) return;
        }
        // Looked up on each click, so an installation made while the editor runs is found without
        // a restart.
        const std::string program = FindTopStyle();
        if (program.empty()) {
            std::string text = "This feature requires TopStyle Pro 2.0 or greater. A compatible version of "
                               "TopStyle was not found on this system. TopStyle is available from ";
            text += TopStyleAddress;
            text += ".";
            const std::string caption = "ZEVE Rezevazev: ";
            form_->ShowNotice(text, caption, NoticeInformation);
            return;
        }
        // TopStyle may also start and then fail: that says the same, with its own reason.
        const auto failed = [](const std::string& why) {
            // Captures nothing and fetches the main window when it runs, because it may be called
            // after this handler has returned.
            std::string text = "An error occurred validating this document with TopStyle.";
            if (!why.empty()) text += "\n\n" + why;
            CurrentMainWindow().ShowNotice(text, "ZEVE Rezevazev: Could Not Validate Document", NoticeError);
        };
        // Registered before the start, so that a program failing at once is already being listened
        // for.
        ReportFailuresOf(program, failed);
        // The document's name is an entry of its own in the argument list, so no quoting is done
        // here. A start refused outright is reported through the same lambda, with the launch
        // refusal as its reason.
        if (!uiService().startProgram(program, {"/v", doc->filename.getString()}))
            failed(lastLaunchRefusal());
    }

    // The menu items of the configuration differ in the flag and in whether the engine is given a
    // window; configuration() does the rest.
    void SettingsHTMLConfigClean1Click(TObject*) { configuration(ConfigClean, true); }
    void SettingsHTMLConfigReset1Click(TObject*) { configuration(ConfigReset, true); }
    void SettingsHTMLConfigLoad1Click(TObject*) { configuration(ConfigLoad, true); }
    void SettingsHTMLConfigSave1Click(TObject*) { configuration(ConfigSave, true); }
    void SettingsHTMLConfigSaveAs1Click(TObject*) { configuration(ConfigSaveAs, true); }
    void SettingsHTMLConfigExportProgramsClick(TObject*) { configuration(ConfigExportPrograms, false); }
    void TBItem6Click(TObject*) { configuration(ConfigImportPrograms, false); }

    void HelpDebuggingClick(TObject*)
    {
        // Without a memo, a source or the bookmark itself the command does nothing. FindBookMark
        // serves as the test for existence; the position it fills in is not used.
        TZOVedu* memo = form_->CurrentMemo;
        TCustomMemoSource* src = memo ? memo->GetSource() : nullptr;
        TMemoPoint at;
        if (src && src->FindBookMark(DebugBookmark, at)) src->GoToBookmark(DebugBookmark);
    }

    void TBItem7Click(TObject*)
    {
        // The input is read completely before the output is opened. A missing input file simply
        // yields no lines, and the output is then written with its line breaks alone.
        std::vector<std::string> lines;
        std::ifstream in(UnicodeDataInputPath(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // getline removes the "\n" but leaves the "\r" of a line ended in the Windows manner,
            // as binary mode translates nothing.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        std::ofstream(UnicodeDataOutputPath(), std::ios::binary | std::ios::trunc) << UnicodeRangesText(lines);
    }

private:
    void textTool(int tool)
    {
        // A read-only document is never replaced by a tool's output.
        fileinfoclass* doc = form_->GetCurrentDocument();
        if (!doc || doc->IsReadOnly()) return;
        RunTool(tool, ToolReplaceDocument);
    }

    bool autoSave() const
    {
        // A missing configuration counts as the option being off, so the person is asked.
        return prg && prg->cfg && (prg->cfg->Flags40 & prgconfigclass::AutoSaveBeforeViewing) != 0;
    }

    static bool viewable(fileinfoclass* doc)
    {
        // True when the file on disk holds what the editor shows. Both viewing and validating rely
        // on this, before and after a save.
        return doc->hasfile && doc->source && !doc->source->GetModified();
    }

    // Saves the document (at once with the automatic-save option, else after the question);
    // false when the person declined.
    bool saveFirst(fileinfoclass* doc, const char* why)
    {
        if (!autoSave() &&
            question(inQuotes(doc->filename.getString()) + why +
                         " Do you want to save this document now? (You can enable automatic saving in the "
                         "Editor Options so that this question is not asked.)",
                     "ZEVE Rezevazev: Save Now?", MB_YESNO) != IDYES)
            return false;
        // The result of the save is not known here, so true means that saving was tried. Callers
        // fetch the document again and test viewable() before going on.
        form_->FileSaveClick(nullptr);
        return true;
    }

    void extensionRequired()
    {
        form_->ShowNotice(
            "This file must have a file extension before the desktop knows how to view it with an external "
            "viewer.",
            "ZEVE Rezevazev: File Extension Required", NoticeInformation);
    }

    // Empty when there is no configuration, the engine function is not bound or the engine has no
    // name to give; findLog turns that into "no log".
    static std::string logFileName()
    {
        const int config = configurationHandle();
        if (config < 0 || !EngineApi.QorGetString) return std::string();
        const char* name = EngineApi.QorGetString(config, qorapi::ValueLogFileName);
        // The text is copied into a string at once, so callers don't depend on how long the engine
        // keeps its buffer.
        return name ? name : "";
    }

    void noLogFile()
    {
        form_->ShowNotice("There is currently no log file on disk.", "ZEVE Rezevazev: No Log File On Disk",
                          NoticeInformation);
    }

    void logNotDeleted(const std::string& log, const std::string& why)
    {
        // The reason continues the sentence after the name, so it begins in lower case and has no
        // full stop: "cannot be reached: ..." reads on from the quoted name.
        form_->ShowNotice("The log file " + inQuotes(log) + " " + why + ". The log file could not be deleted.",
                          "ZEVE Rezevazev: Error Deleting Log File", NoticeError);
    }

    void configuration(int flag, bool withWindow)
    {
        const int config = configurationHandle();
        if (config < 0 || !EngineApi.QorHTMLConfiguration) return;
        // The engine takes the window as a 32-bit number, hence the cast; 0 stands for no window.
        EngineApi.QorHTMLConfiguration(withWindow ? int32_t(form_->GetHandle()) : 0, config, flag);
    }

    TQorQEForm* form_;
};

// Looks for the component name first, then for a submenu with this caption directly under the
// parent, and makes a new one last. Calling it again therefore adds no second submenu. The result
// is null only when the name is unknown and there is no parent.
TBarCustomItem* ensureSubmenu(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption)
{
    if (TBarCustomItem* existing = Form->Item(Name)) return existing;
    if (!Parent) return nullptr;
    // Another command set may have made the submenu under a name of its own.
    for (int i = 0; i < Parent->Count(); ++i)
        if (auto* sub = dynamic_cast<TBarSubmenuItem*>(Parent->Items(i)); sub && sub->GetCaption() == Caption)
            return sub;
    // The form is the owner, while Add decides where the submenu appears. The name has to be set
    // for a later lookup by name to find it.
    auto* submenu = new TBarSubmenuItem(Form);
    submenu->SetName(Name);
    submenu->SetCaption(Caption);
    Parent->Add(submenu);
    return submenu;
}

}  // namespace

// Condenses ascending code points into runs and returns their first numbers, an empty line and
// their last numbers, all in decimal. Lines beginning 0041, 0042 and 0044 give the starts "65,68,"
// and the ends "66,68": 66 follows 65, but 68 is not 66 + 1, so it closes one run and opens the
// next. The numbers at the same position in both lists belong together.
std::string UnicodeRangesText(const std::vector<std::string>& Lines)
{
    std::string starts, ends;
    bool any = false, stopped = false;
    unsigned last = 0;
    for (const std::string& line : Lines) {
        // Skipped lines leave a gap, so control characters break a run: with 7F to 9F left out, 7E
        // followed by A0 writes the end 126 and the start 160.
        if (line.find("<control>") != std::string::npos) continue;
        unsigned c = 0;
        // A line that does not begin with a number names no code point.
        if (std::sscanf(line.c_str(), "%x", &c) != 1) continue;
        // The first code point opens a run without closing one; "last" holds nothing to compare
        // with yet.
        if (!any) {
            starts += std::to_string(c) + ",";
            any = true;
        } else if (c != last + 1) {
            // Anything but the direct successor closes the run, a repeated or smaller number
            // included, so the input has to be sorted and free of duplicates for the runs to be
            // right.
            ends += std::to_string(last) + ",";
            // Tested where a run breaks, after the end before it was written and before a start is
            // added. The stopping point itself thus appears in neither list.
            if (c == UnicodeScanEnd) {
                stopped = true;
                break;
            }
            starts += std::to_string(c) + ",";
        }
        last = c;
    }
    // The last run is still open when the lines are used up, so its end is added here. After a
    // stop it is already written, and adding it again would leave one end too many.
    if (any && !stopped) ends += std::to_string(last);
    return starts + "\r\n\r\n" + ends + "\r\n";
}

std::string UnicodeDataInputPath() { return userDataDir() + "/unicodedata.txt"; }
std::string UnicodeDataOutputPath() { return userDataDir() + "/unicodedataout.txt"; }

// Tries TopStyle's own key and falls back to the App Paths entry when that gives nothing. The
// answer is what the registry says, empty if neither place has it; whether the program is really
// there shows when it is started.
std::string FindTopStyle()
{
    StrStore program;
    TolvRegistryEx key(0);
    key.SetRootKey(HKEY_LOCAL_MACHINE);
    if (key.OpenKeyEx("SOFTWARE\\Bradbury\\TopStyle", true)) key.ReadStringEx("CurrentProVersion", program, 1);
    if (program.getStringLength() == 0) {
        TolvRegistryEx paths(0);
        paths.SetRootKey(HKEY_LOCAL_MACHINE);
        if (paths.OpenKeyEx("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle2.exe", true))
            paths.ReadStringEx("", program, 1);
    }
    return program.getString();
}

// Connects the handlers to the menu. Items that already exist are bound by name, while the
// logging, configuration and developer items go through commandItem with caption, shortcut and
// hint. One TToolCommands object serves them all, so it has to live as long as the items that
// point to it.
void BindToolCommands(TQorQEForm* Form)
{
    if (!Form) return;
    using E = TNotifyEvent;
    using C = TToolCommands;
    auto* c = new TToolCommands(Form);
    bindItem(Form, "ToolsTemplate", E(c, &C::ToolsTemplateClick));
    bindItem(Form, "ToolsLowercase", E(c, &C::ToolsLowercaseClick));
    bindItem(Form, "ToolsUppercase", E(c, &C::ToolsUppercaseClick));
    bindItem(Form, "ToolsStrip", E(c, &C::ToolsStripClick));
    bindItem(Form, "ToolsConvert", E(c, &C::ToolsConvertClick));
    bindItem(Form, "ValidateStyleSheetwithTopStyle1", E(c, &C::ValidateStyleSheetwithTopStyle1Click));
    bindItem(Form, "EditUndoLastMajorChange", E(c, &C::EditUndoLastMajorChangeClick));
    // The menu item and the button share one handler, so both follow the same save and extension
    // rules.
    bindItem(Form, "ViewExternalViewer", E(c, &C::ViewExternalBtnClick));
    bindItem(Form, "ViewExternalBtn", E(c, &C::ViewExternalBtnClick));

    TBarCustomItem* view = Form->Item("ViewMenu");
    // Uses the same handler and the same Alt+F6 as "&View Log" in the Logging submenu below; a
    // change to one shortcut should be made to both.
    commandItem(Form, view, "ViewLog", "&View Validation Log", ShortCut(VK_F6, ssAlt),
                "View the validation log. The log is only created if logging is enabled.",
                E(c, &C::OptionsLoggingViewClick));

    TBarCustomItem* options = Form->Item("OptionsMenu");
    // The submenu is made on first use, so it must come before the items placed in it.
    TBarCustomItem* logging = ensureSubmenu(Form, options, "OptionsLoggingMenu", "&Logging");
    commandItem(Form, logging, "OptionsLoggingView", "&View Log", ShortCut(VK_F6, ssAlt), "",
                E(c, &C::OptionsLoggingViewClick));
    commandItem(Form, logging, "OptionsLoggingDelete", "&Delete Log", ShortCut(VK_F7, ssAlt), "",
                E(c, &C::OptionsLoggingDeleteClick));

    TBarCustomItem* config = ensureSubmenu(Form, options, "SettingsHTMLConfigMenu", "&Configuration");
    commandItem(Form, config, "SettingsHTMLConfigClean1", "&Clean", 0, "", E(c, &C::SettingsHTMLConfigClean1Click));
    commandItem(Form, config, "SettingsHTMLConfigReset1", "&Reset", 0, "", E(c, &C::SettingsHTMLConfigReset1Click));
    commandItem(Form, config, "SettingsHTMLConfigLoad1", "&Load...", 0, "", E(c, &C::SettingsHTMLConfigLoad1Click));
    commandItem(Form, config, "SettingsHTMLConfigSave1", "&Save", 0, "", E(c, &C::SettingsHTMLConfigSave1Click));
    commandItem(Form, config, "SettingsHTMLConfigSaveAs1", "Save &As...", 0, "",
                E(c, &C::SettingsHTMLConfigSaveAs1Click));

    // The developer items: kept, never shown. Their exchange files live in the per-user data
    // folder, where the engine writes its exchange file too.
    const std::string exchange = userDataDir() + "/programexport.xml";
    // The path is used for captions and hints alone. configuration() passes the engine a flag and
    // no file name, so changing the path here would change the text but not the file.
    const std::string exportCaption = "Export programs to " + exchange;
    if (TBarCustomItem* i = commandItem(Form, config, "SettingsHTMLConfigExportPrograms", exportCaption.c_str(), 0,
                                        exportCaption.c_str(), E(c, &C::SettingsHTMLConfigExportProgramsClick)))
        i->SetVisible(false);
    if (TBarCustomItem* i = commandItem(Form, config, "TBItem6", ("Import programs from " + exchange).c_str(), 0,
                                        exportCaption.c_str(), E(c, &C::TBItem6Click)))
        i->SetVisible(false);
    if (TBarCustomItem* i =
            commandItem(Form, Form->Item("HelpMenu"), "HelpDebugging", "Debugging", 0, "", E(c, &C::HelpDebuggingClick)))
        i->SetVisible(false);
    // Without a main menu the Unicode command is not made at all.
    if (TBarCustomItem* bar = Form->EditorMainMenu ? Form->EditorMainMenu->Items() : nullptr) {
        // The parent is known not to be null here, so ensureSubmenu has a submenu to return and
        // the result is used without a test.
        TBarCustomItem* developer = ensureSubmenu(Form, bar, "DeveloperMenu", "Developer");
        // Hiding the submenu takes its item out of view too, which is why TBItem7 is not hidden
        // itself.
        developer->SetVisible(false);
        commandItem(Form, developer, "TBItem7", "Unicode", 0, "", E(c, &C::TBItem7Click));
    }
}
