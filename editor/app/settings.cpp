// The editor's settings in the registry: loading, saving and the first-run welcome.
#include "editor/app/settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <climits>
#include <optional>

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/recovery.h"
#include "editor/app/storehelpers.h"
#include "foundation/tolvregistryex.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "platform/visual/graphics.h"

using namespace qor::platform;

void (*SplashStatusFunction)(const char* text) = nullptr;
int WelcomeWaitMs = 8000;

namespace {

// An update check is offered when the last one is this many days old.
constexpr int UpdateCheckInterval = 14;
// The key through which other programs of the maker learn what this editor offers.
constexpr char CapabilityKey[] = "Software\\Velmora\\Qor Brask ZEVE Rezevazev";

bool settingsNotSavedSaid = false;
bool settingsNotSavedOnStandardError = false;

// Opens (and creates) a key given from the root, whatever key is open now.
bool openFromRoot(TolvRegistryEx& reg, const char* key)
{
    reg.CloseKey();
    return reg.OpenKeyEx(key, true) && reg.HasCurrentKey();
}

// Numbers of the window layout: the X server's coordinates and sizes are 16-bit.
constexpr int PlaceMin = -32768, PlaceMax = 32767, SizeMax = 32767;
// A shell list sorts by one of its four columns, ascending (1..4) or descending (-1..-4).
constexpr int SortColumnMin = -4, SortColumnMax = 4;
// The view styles of the shell lists.
constexpr int ViewStyleMin = 0, ViewStyleMax = 3;
// The kinds a file without an extension may be taken for (-1: none chosen).
constexpr int NoExtensionKindMin = -1, NoExtensionKindMax = 11;
// The drop window's tools: none (-1), or the text tools 1 to 5.
constexpr int DropToolMin = -1, DropToolMax = 5;

// One reading pass over a key: every result joins the AND. Each value is noted as read, so
// that the save knows what this process changed.
class Reader {
public:
    explicit Reader(SettingsBaseline& baseline) : reg(TolvRegistryEx::OptionMirror), baseline_(baseline) {}

    void open(const char* key) { join(openFromRoot(reg, key)); }
    // A stored number outside what the dialogs and the code take (a person's hand, another
    // version, a damaged store) leaves the field at its default: no stored value can make a
    // start fail or a window unusable.
    void integer(const char* name, int& field, int low = INT_MIN, int high = INT_MAX)
    {
        int value = field;
        join(reg.ReadIntegerEx(name, value));
        baseline_.noteInteger(reg, name, value);
        if (value >= low && value <= high) field = value;
    }
    // Write-back strings are written back when missing; the others never.
    void text(const char* name, StrStore& field, bool writeBack)
    {
        join(reg.ReadStringEx(name, field, writeBack ? 1 : 0));
        baseline_.noteText(reg, name, field.getString());
    }
    void flag(const char* name, bool& field) { join(ReadBoolEx(reg, name, field)); }
    void join(bool result) { ok = ok && result; }

    TolvRegistryEx reg;
    bool ok = true;

private:
    SettingsBaseline& baseline_;
};

// A folder name without its trailing separator.
void dropTrailingSeparator(StrStore& folder)
{
    if (folder.removeEnding("/", 1) == 0) folder.removeEnding("\\", 1);
}

void setSplashStatus(const char* text)
{
    if (SplashStatusFunction) SplashStatusFunction(text);
}

// Waits without blocking the event loop.
void waitWithTimer(int ms)
{
    if (ms <= 0 || !QCoreApplication::instance()) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

void ReportSettingsNotSaved()
{
    if (settingsNotSavedSaid) return;
    settingsNotSavedSaid = true;
    std::string text = "Your settings cannot be saved";
    const std::string path = registryPath();
    if (!path.empty()) text += " to \"" + path + "\"";
    text += registryReadOnly() ? ": the file is read-only." : ".";
    if (settingsNotSavedOnStandardError) {
        TellOnStandardError("qor: " + text + "\n");
        return;
    }
    text += " The editor runs with the settings it could read; changes made now will be lost when it closes.";
    uiService().messageBox(0, "ZEVE Rezevazev: Settings Not Saved", text, MB_OK | MB_ICONWARNING);
}

void SettingsNotSavedOnStandardError() { settingsNotSavedOnStandardError = true; }

int FirstRunWelcome(prgclass& prg)
{
    setSplashStatus("Welcoming you to ZEVE Rezevazev...");
    const int answer =
        uiService().messageBox(0, "ZEVE Rezevazev: View Getting Started Page?",
                               "Would you like to view the Getting Started documentation page (recommended)?",
                               MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    // Marked as given only once answered, and before the page opens: a start ended while the
    // question is up (a signal, the session's end) asks it again, one ended while the page
    // opens does not.
    TolvRegistryEx reg(0);
    const bool marked = openFromRoot(reg, ProductKey) && WriteBoolEx(reg, "FirstTimeAfterInstall", false);
    reg.CloseKey();
    if (answer == IDYES) {
        StrStore page;
        if (prg.vol && prg.vol->DocumentationFolder.getStringLength())
            page << prg.vol->DocumentationFolder << "/";
        page << "gettingstarted.html";
        openWithShell(0, page.getString());
        waitWithTimer(WelcomeWaitMs);
    }
    if (prg.vol) addString(prg.vol->commandqueue, AddAssociationsCommand, AddQueue);
    return marked ? 1 : 0;
}

int LoadEditorSettings(prgclass& prg)
{
    if (!prg.intf || !prg.cfg || !prg.tools || !prg.vol) return 0;
    interfaceclass& intf = *prg.intf;
    prgconfigclass& cfg = *prg.cfg;
    toolsclass& tools = *prg.tools;
    volatileclass& vol = *prg.vol;
    Reader r(prg.settingsBaseline);
    bool firstTime = true;
    // A first start writes every default it reads: one transaction for all of them, which ends
    // before the welcome question.
    std::optional<RegistryBatch> batch(std::in_place);

    r.open(ProductKey);
    r.text("InstallDirV35", vol.InstallDir, false);
    dropTrailingSeparator(vol.InstallDir);
    vol.DocumentationFolder = vol.InstallDir;
    vol.DocumentationFolder << "/Documentation";
    UpdateInserters(vol.inserters, InsertersFillFileNames, vol.InstallDir);
    r.flag("FirstTimeAfterInstall", firstTime);

    r.open(InterfaceKey);
    r.integer("MainFormTop", intf.MainFormTop, PlaceMin, PlaceMax);
    r.integer("MainFormLeft", intf.MainFormLeft, PlaceMin, PlaceMax);
    r.integer("MainFormWidth", intf.MainFormWidth, 0, SizeMax);
    r.integer("MainFormHeight", intf.MainFormHeight, 0, SizeMax);
    r.integer("OpenDialogHeight", intf.OpenDialogHeight, 0, SizeMax);
    r.integer("OpenDialogWidth", intf.OpenDialogWidth, 0, SizeMax);
    r.integer("SaveDialogHeight", intf.SaveDialogHeight, 0, SizeMax);
    r.integer("SaveDialogWidth", intf.SaveDialogWidth, 0, SizeMax);
    r.integer("HorzSplit1Position", intf.HorzSplit1Position, 0, SizeMax);
    r.integer("ResultsMessageSplitPosition", intf.ResultsMessageSplitPosition, 0, SizeMax);
    r.integer("OpenedFilesSortBy", intf.OpenedFilesSortBy);
    r.integer("OpenDialogViewStyle", intf.OpenDialogViewStyle, ViewStyleMin, ViewStyleMax);
    r.integer("SaveDialogViewStyle", intf.SaveDialogViewStyle, ViewStyleMin, ViewStyleMax);
    r.integer("OpenDialogSortColumn", intf.OpenDialogSortColumn, SortColumnMin, SortColumnMax);
    r.integer("SaveDialogSortColumn", intf.SaveDialogSortColumn, SortColumnMin, SortColumnMax);
    r.integer("MenuSkin", intf.MenuSkin);
    for (int i = 0; vol.inserters && i < vol.inserters->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(vol.inserters->getPointer(i));
        if (!inserter) continue;
        const std::string base = inserter->BaseName.getString();
        r.integer((base + "Top").c_str(), inserter->Top, PlaceMin, PlaceMax);
        r.integer((base + "Left").c_str(), inserter->Left, PlaceMin, PlaceMax);
        r.integer((base + "Width").c_str(), inserter->Width, 0, SizeMax);
    }
    vol.WindowLeft = intf.MainFormLeft;
    vol.WindowTop = intf.MainFormTop;
    vol.WindowWidth = intf.MainFormWidth;
    vol.WindowHeight = intf.MainFormHeight;
    vol.WindowBoundsValid = 1;
    r.integer("DragDropWindowTop", intf.DragDropWindowTop, PlaceMin, PlaceMax);
    r.integer("DragDropWindowLeft", intf.DragDropWindowLeft, PlaceMin, PlaceMax);
    r.integer("Flags40", intf.Flags40);
    r.integer("Flags2V45", intf.Flags2V45);
    r.integer("Flags3", intf.Flags3);
    r.text("SelectedFolder", intf.SelectedFolder, true);
    r.text("SelectedFolder2", intf.SelectedFolder2, true);
    r.integer("RightMargin", cfg.RightMargin, TMemoEnvOptions::MarginPosMin, TMemoEnvOptions::MarginPosMax);
    {
        // Stops past the farthest column are clamped to it; a list the buffer refuses even
        // then (not numbers, not rising) gives way to the default.
        const StrStore defaults = cfg.TabStops;
        r.text("TabStops", cfg.TabStops, true);
        cfg.TabStops = TCustomMemoSource::ClampTabStops(cfg.TabStops.getString()).c_str();
        if (!TCustomMemoSource::TabStopsValid(cfg.TabStops.getString())) cfg.TabStops = defaults;
    }
    r.text("Delimiters", cfg.Delimiters, true);
    StrStore fontName(cfg.EditorFont ? cfg.EditorFont->GetName().c_str() : "Courier New");
    int fontSize = cfg.EditorFont ? cfg.EditorFont->GetSize() : 9;
    r.text("EditorFontName", fontName, true);
    r.integer("EditorFontSize", fontSize, prgconfigclass::EditorFontSizeMin,
              prgconfigclass::EditorFontSizeMax);
    if (cfg.EditorFont) {
        cfg.EditorFont->SetName(fontName.getString());
        cfg.EditorFont->SetSize(fontSize);
    }
    r.integer("EditorBackgroundColor", cfg.EditorBackgroundColor);
    r.integer("EditorFontColor", cfg.EditorFontColor);
    r.integer("EditorLineNumberColor", cfg.EditorLineNumberColor);

    r.open(OptionsKey);
    r.integer("Flags40", cfg.Flags40);
    r.text("HTMLExtensions", cfg.HTMLExtensions, true);
    r.text("JAVAExtensions", cfg.JAVAExtensions, true);
    r.text("CExtensions", cfg.CExtensions, true);
    r.text("VBScriptExtensions", cfg.VBScriptExtensions, true);
    r.text("DelphiExtensions", cfg.DelphiExtensions, true);
    r.text("TextExtensions", cfg.TextExtensions, true);
    r.text("PerlExtensions", cfg.PerlExtensions, true);
    r.text("SQLExtensions", cfg.SQLExtensions, true);
    r.text("CSSExtensions", cfg.CSSExtensions, true);
    r.text("BrowserPreviewExtensions", cfg.BrowserPreviewExtensions, true);
    r.text("DefaultFileExtension", cfg.DefaultFileExtension, true);
    r.integer("NoExtensionFileType", cfg.NoExtensionFileType, NoExtensionKindMin, NoExtensionKindMax);
    for (int i = 0; vol.inserters && i < vol.inserters->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(vol.inserters->getPointer(i));
        if (!inserter) continue;
        const std::string name = std::string(inserter->BaseName.getString()) + "ConfigFilenameV35";
        r.text(name.c_str(), inserter->ConfigFile, true);
    }
    UpdateInserters(vol.inserters, InsertersFillFileNames, vol.InstallDir);

    r.open(ToolsKey);
    r.integer("Flags40", tools.Flags40);
    r.integer("DefaultDragAndDropTool", tools.DefaultDragAndDropTool, DropToolMin, DropToolMax);
    r.text("LastToolFilename", tools.LastToolFilename, true);
    r.text("LastValidateToolFilename", tools.LastValidateToolFilename, true);

    // A store on its defaults has no day of the last check: the question would come at every
    // start, and the box about the store said that no question of a first start comes.
    if (prg.update && !registryOnDefaults()) {
        const int last = prg.update->ReadLastUpdateCheck(1);
        const int today = UpdateCheckState::GetDayNumber();
        if (today < last || today - last >= UpdateCheckInterval) vol.UpdateCheckDue = 1;
    }

    r.open(CapabilityKey);
    r.join(r.reg.WriteStringEx("ExternalCapability", "4"));
    // A store that cannot be used (damaged, or locked by another program) would forget that the
    // welcome was answered: the questions would come back at every start, so they are not asked.
    const bool welcome = firstTime && r.ok && !registryOnDefaults();
    batch.reset();
    if (welcome) r.join(FirstRunWelcome(prg) == 1);

    // A store this user may only read still gives its settings: the editor starts on them.
    if (!r.ok && registryReadOnly()) {
        ReportSettingsNotSaved();
        return 1;
    }
    return r.ok ? 1 : 0;
}

int SaveEditorSettings(prgclass& prg)
{
    if (!prg.intf || !prg.cfg || !prg.tools || !prg.vol) return 0;
    const interfaceclass& intf = *prg.intf;
    const prgconfigclass& cfg = *prg.cfg;
    const toolsclass& tools = *prg.tools;
    // A store this user may only read takes nothing; that was said when it was read.
    if (registryReadOnly()) {
        ReportSettingsNotSaved();
        return 0;
    }
    bool ok;
    {
        // Only what this process changed is written, each over what the store holds now: one
        // transaction, so that no other program's save comes between.
        RegistryBatch batch;
        TolvRegistryEx reg(0);
        SettingsBaseline& base = prg.settingsBaseline;
        ok = true;
        const auto integer = [&](const char* name, int value) {
            ok = base.writeInteger(reg, name, value) && ok;
        };
        const auto word = [&](const char* name, int value) {
            ok = base.writeInteger(reg, name, value, true) && ok;
        };
        const auto text = [&](const char* name, const StrStore& value) {
            ok = base.writeText(reg, name, value.getString()) && ok;
        };
        ok = openFromRoot(reg, InterfaceKey) && ok;
        integer("MainFormTop", intf.MainFormTop);
        integer("MainFormLeft", intf.MainFormLeft);
        integer("MainFormWidth", intf.MainFormWidth);
        integer("MainFormHeight", intf.MainFormHeight);
        integer("OpenDialogHeight", intf.OpenDialogHeight);
        integer("OpenDialogWidth", intf.OpenDialogWidth);
        integer("SaveDialogHeight", intf.SaveDialogHeight);
        integer("SaveDialogWidth", intf.SaveDialogWidth);
        integer("HorzSplit1Position", intf.HorzSplit1Position);
        integer("DragDropWindowTop", intf.DragDropWindowTop);
        integer("DragDropWindowLeft", intf.DragDropWindowLeft);
        word("Flags40", intf.Flags40);
        word("Flags2V45", intf.Flags2V45);
        word("Flags3", intf.Flags3);
        text("SelectedFolder", intf.SelectedFolder);
        text("SelectedFolder2", intf.SelectedFolder2);
        integer("RightMargin", cfg.RightMargin);
        text("TabStops", cfg.TabStops);
        text("Delimiters", cfg.Delimiters);
        text("EditorFontName", StrStore(cfg.EditorFont ? cfg.EditorFont->GetName().c_str() : ""));
        integer("EditorFontSize", cfg.EditorFont ? cfg.EditorFont->GetSize() : 0);
        integer("ResultsMessageSplitPosition", intf.ResultsMessageSplitPosition);
        integer("OpenedFilesSortBy", intf.OpenedFilesSortBy);
        integer("EditorBackgroundColor", cfg.EditorBackgroundColor);
        integer("EditorFontColor", cfg.EditorFontColor);
        integer("EditorLineNumberColor", cfg.EditorLineNumberColor);
        integer("OpenDialogViewStyle", intf.OpenDialogViewStyle);
        integer("SaveDialogViewStyle", intf.SaveDialogViewStyle);
        integer("OpenDialogSortColumn", intf.OpenDialogSortColumn);
        integer("SaveDialogSortColumn", intf.SaveDialogSortColumn);
        const PointerArrayManager* inserters = prg.vol->inserters;
        for (int i = 0; inserters && i < inserters->getCount(); ++i) {
            const auto* inserter = static_cast<const inserterclass*>(inserters->getPointer(i));
            if (!inserter) continue;
            const std::string base = inserter->BaseName.getString();
            integer((base + "Top").c_str(), inserter->Top);
            integer((base + "Left").c_str(), inserter->Left);
            integer((base + "Width").c_str(), inserter->Width);
        }

        ok = openFromRoot(reg, OptionsKey) && ok;
        word("Flags40", cfg.Flags40);
        text("HTMLExtensions", cfg.HTMLExtensions);
        text("JAVAExtensions", cfg.JAVAExtensions);
        text("CExtensions", cfg.CExtensions);
        text("VBScriptExtensions", cfg.VBScriptExtensions);
        text("DelphiExtensions", cfg.DelphiExtensions);
        text("TextExtensions", cfg.TextExtensions);
        text("PerlExtensions", cfg.PerlExtensions);
        text("SQLExtensions", cfg.SQLExtensions);
        text("CSSExtensions", cfg.CSSExtensions);
        text("BrowserPreviewExtensions", cfg.BrowserPreviewExtensions);
        text("DefaultFileExtension", cfg.DefaultFileExtension);
        integer("NoExtensionFileType", cfg.NoExtensionFileType);

        ok = openFromRoot(reg, ToolsKey) && ok;
        word("Flags40", tools.Flags40);
        integer("DefaultDragAndDropTool", tools.DefaultDragAndDropTool);
        text("LastToolFilename", tools.LastToolFilename);
        text("LastValidateToolFilename", tools.LastValidateToolFilename);
    }
    if (!ok) ReportSettingsNotSaved();
    return ok ? 1 : 0;
}

int GetPathFromRegistry(uint32_t ownerWindow, std::string& value, std::string& path, const char* valueName,
                        int mode)
{
    TolvRegistryEx reg(0);
    bool ok = reg.OpenKeyEx(ProductKey, true) && reg.HasCurrentKey();
    StrStore folder;
    if (ok) ok = reg.ReadStringEx("InstallDirV35", folder, 0) && folder.getStringLength() > 0;
    if (ok) {
        dropTrailingSeparator(folder);
        path = std::string(folder.getString()) + "/";
        if (mode == 0) {
            StrStore text;
            try {
                ok = reg.ValueExists(valueName ? valueName : "");
            } catch (...) {
                ok = false;
            }
            if (ok) ok = reg.ReadStringEx(valueName, text, 0);
            value = text.getString();
            path += value;
        } else if (mode == 1) {
            path += valueName ? valueName : "";
        }
    }
    if (ok) return 1;
    uiService().messageBox(
        ownerWindow, "ZEVE Rezevazev: GetPathFromRegistry() Failed",
        "GetPathFromRegistry() failed. The registry is missing expected entries. Please try "
        "reinstalling ZEVE Rezevazev using the setup program.",
        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 0;
}
