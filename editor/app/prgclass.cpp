// The editor's root object and its configuration, interface and run-time parts.
#include "editor/app/prgclass.h"

#include <cstdlib>
#include <filesystem>
#include <new>

#include "components/editor/syntax/zcparser.h"
#include "editor/app/prginserter.h"
#include "editor/app/prgsource.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/recovery.h"
#include "editor/app/storehelpers.h"
#include "platform/folders.h"
#include "platform/namedlock.h"
#include "platform/visual/forms.h"
#include "platform/visual/graphics.h"

using qor::platform::HKEY_CURRENT_USER;

// Builds and takes down the parts that hang from the editor's root object. The run-time part makes
// a temporary folder, the parsers, the document lists and the inserters; the interface part merges
// the user's file filters with the built-in ones and derives the dialog's filter string from them.
// Allocations do not throw when storage runs out, so a part may be null and is tested before it is
// used. Destruction order matters, because documents use the parsers and must go before them.
prgclass* prg = nullptr;

// Also true before the root or its run-time part exists and after they went, so early and late
// callers need no null test of their own.
bool shuttingDown() { return !prg || !prg->vol || prg->vol->ShuttingDown; }

namespace {

// The filters every user has, put in front of the user's own in this order, so that the list
// starts with the last of them.
const char* const BuiltInFilters[] = {
    "WML Files (*.wml)",
    "VBScript Files (*.vb;*.vbs;*.bas)",
    "Text Files (*.txt)",
    "SMIL Files (*.smi;*.smil)",
    "RealText Files (*.rt)",
    "PHP/ASP/CFM Files (*.php;*.php3;*.php4;*.asa;*.asp;*.cfm;*.cfml)",
    "Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    "Pascal/Delphi Files (*.pas)",
    "HTML Documents (*.htm;*.html;*.jhtml;*.shtm;*.shtml)",
    "Graphic Files (*.jpg;*.jpeg;*.gif;*.bmp)",
    "CSS Documents (*.css)",
    "C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    "All Files (*.*)",
};

template <class T>
T* make()
{
    // Null means that the storage for the object could not be had; an exception thrown inside T's
    // constructor still reaches the caller.
    return new (std::nothrow) T();
}

// A private folder under the temporary folder; the temporary folder itself when none can be
// made.
StrStore makePrivateTempFolder()
{
    // mkdtemp writes the name it chose over the six X's, so it needs this writable string and not
    // a literal.
    std::string pattern = qor::platform::tempDir() + "/qor-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) return StrStore(made);
    return StrStore(qor::platform::tempDir().c_str());
}

}  // namespace

// ---- interfaceclass

interfaceclass::interfaceclass()
{
    Reopen.maximum = ReopenMaximum;
    FileFilters.maximum = FileFiltersMaximum;
    loadFromRegistry(FileFilters, HKEY_CURRENT_USER, FileFiltersKey, CountMaximum);
    // A user's entry with a built-in description keeps its own patterns and spelling, and
    // moves to the built-in's place.
    for (const char* filter : BuiltInFilters) addString(FileFilters, filter, AddFilter);
    // Saved only after the merge, so the next start loads the built-in filters together with the
    // user's.
    saveToRegistry(FileFilters, HKEY_CURRENT_USER, FileFiltersKey, CountMaximum);
    BuildDialogFilter();
}

interfaceclass::~interfaceclass() = default;

void interfaceclass::BuildDialogFilter()
{
    // Rebuilt from nothing each time, so a repeated call does not append the filters twice.
    DialogFilter.clear();
    for (int i = 0; i < FileFilters.getCount(); ++i) {
        const auto* entry = static_cast<const StrStore*>(FileFilters.getPointer(i));
        if (!entry) continue;
        const int paren = findChar(entry->getString(), '(');
        if (paren < 0) continue;
        // Takes what follows the first parenthesis: in "CSS Documents (*.css)" it stands at index
        // 14, so the copy starts at 15 with "*.css)". Without the closing one the pair added is
        // "CSS Documents (*.css)|*.css".
        StrStore inner(entry->getString() + paren + 1);
        inner.trim(1);
        // An entry that does not end in a closing parenthesis stays in FileFilters but gets no
        // pair here, so positions in the dialog's filter can differ from positions in the list.
        if (inner.getStringLength() == 0 || inner.getChar(inner.getStringLength() - 1) != ')') continue;
        inner.removeChars(1, 1);
        // The separator goes in front of every pair but the first, so the string neither starts
        // nor ends with one.
        if (DialogFilter.getStringLength()) DialogFilter << "|";
        DialogFilter << *entry << "|" << inner;
    }
}

// ---- prgconfigclass

prgconfigclass::prgconfigclass()
{
    EditorFont = new (std::nothrow) TFont();
    if (EditorFont) {
        EditorFont->SetName("Courier New");
        EditorFont->SetSize(9);
    }
}

prgconfigclass::~prgconfigclass()
{
    delete EditorFont;
    EditorFont = nullptr;
}

// Copies setting by setting; a setting added to the class needs its own line here, or the target
// keeps its old value.
void prgconfigclass::Assign(const prgconfigclass& source)
{
    if (&source == this) return;
    Flags40 = source.Flags40;
    RightMargin = source.RightMargin;
    NoExtensionFileType = source.NoExtensionFileType;
    LineEndFormat = source.LineEndFormat;
    ReloadMode = source.ReloadMode;
    HTMLExtensions = source.HTMLExtensions;
    JAVAExtensions = source.JAVAExtensions;
    CExtensions = source.CExtensions;
    VBScriptExtensions = source.VBScriptExtensions;
    DelphiExtensions = source.DelphiExtensions;
    TextExtensions = source.TextExtensions;
    PerlExtensions = source.PerlExtensions;
    SQLExtensions = source.SQLExtensions;
    CSSExtensions = source.CSSExtensions;
    DefaultFileExtension = source.DefaultFileExtension;
    TabStops = source.TabStops;
    Delimiters = source.Delimiters;
    // The font's contents are copied, not the pointer, because each configuration deletes its own
    // font. When either font is missing, the target's stays as it is.
    if (EditorFont && source.EditorFont) EditorFont->Assign(source.EditorFont);
    ScratchPad1File = source.ScratchPad1File;
    ScratchPad2File = source.ScratchPad2File;
    EditorBackgroundColor = source.EditorBackgroundColor;
    EditorFontColor = source.EditorFontColor;
    EditorLineNumberColor = source.EditorLineNumberColor;
    BrowserPreviewExtensions = source.BrowserPreviewExtensions;
}

// ---- volatileclass

// The record classes define these beside themselves; until they are linked in, the lists
// hold nothing to delete.
__attribute__((weak)) int deleteFileInfo(void*) { return 1; }
__attribute__((weak)) int deleteTabInfo(void*) { return 1; }

volatileclass::volatileclass()
{
    commandqueue.maximum = -1;
    lastopenfiles.maximum = -1;
    TempFolder = makePrivateTempFolder();
    // An equal path means that no private folder could be made; the shared temporary folder is
    // then not announced as this run's own.
    if (TempFolder != qor::platform::tempDir().c_str()) SetRunTempFolder(TempFolder.getString());
    BrowserSourceFile = TempFolder;
    BrowserSourceFile << "/~qor_WBSource";

    // The parsers and sources get Application as their owner, yet this class's destructor deletes
    // them itself.
    TComponent* owner = Application;
    HTMLParser = new (std::nothrow) THTMLParser(owner);
    CParser = new (std::nothrow) TCParser(owner);
    PerlParser = new (std::nothrow) TPerlParser(owner);
    DelphiParser = new (std::nothrow) TDelphiParser(owner);
    VBScriptParser = new (std::nothrow) TVBScriptParser(owner);
    JavaScriptParser = new (std::nothrow) TJavaScriptParser(owner);
    SqlParser = new (std::nothrow) TSqlParser(owner);

    filearray = new (std::nothrow) PointerArrayManager(deleteFileInfo);
    undofiles = new (std::nothrow) PointerArrayManager(deleteFileInfo);
    tabinfoarray = new (std::nothrow) PointerArrayManager(deleteTabInfo);

    ScratchPad1Source = new (std::nothrow) TMySource(owner);
    ScratchPad2Source = new (std::nothrow) TMySource(owner);
    MessageSource = new (std::nothrow) TMySource(owner);

    inserters = new (std::nothrow) PointerArrayManager(deleteInserter);
    if (inserters) {
        for (const InserterDefaults& d : InserterTable) {
            auto* inserter = new (std::nothrow) inserterclass();
            // A failed allocation drops just this inserter, so positions in the list need not
            // match those in InserterTable.
            if (!inserter) continue;
            inserter->Setup(d, inserters);
            // A negative result means the list did not take the inserter, so it is still ours to
            // delete.
            if (inserters->addPointer(inserter, nullptr) < 0) delete inserter;
        }
    }
}

volatileclass::~volatileclass()
{
    // Documents (and their buffers) go before the tokenizers their buffers use as parsers.
    delete tabinfoarray;
    tabinfoarray = nullptr;
    // The list is emptied while filearray still points to it, and only then deleted and set to
    // null. The undo list and the inserters go the same way.
    if (filearray) filearray->clear(1, 0);
    delete filearray;
    filearray = nullptr;
    if (undofiles) undofiles->clear(1, 0);
    delete undofiles;
    undofiles = nullptr;
    // Deleting null does nothing, so a parser that could not be allocated needs no test here,
    // unlike the lists, on which clear is called.
    delete HTMLParser;
    delete CParser;
    delete PerlParser;
    delete DelphiParser;
    delete VBScriptParser;
    delete JavaScriptParser;
    delete SqlParser;
    HTMLParser = nullptr;
    CParser = nullptr;
    PerlParser = nullptr;
    DelphiParser = nullptr;
    VBScriptParser = nullptr;
    JavaScriptParser = nullptr;
    SqlParser = nullptr;
    delete ScratchPad1Source;
    ScratchPad1Source = nullptr;
    delete ScratchPad2Source;
    ScratchPad2Source = nullptr;
    delete MessageSource;
    MessageSource = nullptr;
    if (inserters) inserters->clear(1, 0);
    delete inserters;
    inserters = nullptr;
    std::error_code ignored;
    // Only a private folder is removed with its contents; after the fallback TempFolder is the
    // shared temporary folder, which must stay. The error code keeps a failed removal from
    // throwing out of the destructor.
    if (TempFolder.getStringLength() && TempFolder != qor::platform::tempDir().c_str()) {
        std::filesystem::remove_all(TempFolder.getString(), ignored);
        SetRunTempFolder(std::string());
    }
}

// ---- prgclass

prgclass::prgclass()
{
    vol = make<volatileclass>();
    tools = make<toolsclass>();
    cfg = make<prgconfigclass>();
    intf = make<interfaceclass>();
    update = make<UpdateCheckState>();
    downloadsemaphore = new (std::nothrow) qor::platform::NamedLock("QorDownloadURLsSemaphore");
}

// The run-time part goes after the interface, configuration and tools, so code that runs while the
// documents are deleted finds those three pointers already null.
prgclass::~prgclass()
{
    delete intf;
    intf = nullptr;
    delete cfg;
    cfg = nullptr;
    delete tools;
    tools = nullptr;
    delete vol;
    vol = nullptr;
    delete update;
    update = nullptr;
    delete downloadsemaphore;
    downloadsemaphore = nullptr;
}

// Styles 0 to 3 are stored as they are; any other, such as 7, becomes -1.
int ViewStyleToSetting(int style) { return style >= 0 && style <= 3 ? style : -1; }

// Everything outside 0 to 2 reads as style 3. Styles 0 to 3 thus survive being stored and read
// back, while 7, stored as -1, comes back as 3.
int SettingToViewStyle(int number) { return number >= 0 && number <= 2 ? number : 3; }
