// The editor's root object: every setting and all run-time state of the program hang off the
// one `prgclass` instance that the program entry creates before anything else and destroys
// after the message loop, before the engine library is unloaded.
//
//   interfaceclass   window layout and interface options ("Editor\Interface")
//   prgconfigclass   editor options ("Editor\Options", partly "Editor\Interface")
//   toolsclass       tool options ("Editor\Tools")
//   volatileclass    the running program: folders, engine handles, documents and tabs, the
//                    command queue, shared buffers, tokenizers, inserters, flags
//
// Loading and saving the persisted fields is settings.h.
#pragma once

#include <memory>

#include "engine/configoptions.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/settingsbaseline.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"

class TFont;
class TMySource;
class THTMLParser;
class TCParser;
class TPerlParser;
class TDelphiParser;
class TVBScriptParser;
class TJavaScriptParser;
class TSqlParser;
class UpdateCheckState;
namespace qor::platform {
class NamedLock;
}

// The product key under the current user, and its keys and lists.
inline constexpr char ProductKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
inline constexpr char InterfaceKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
inline constexpr char OptionsKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Options";
inline constexpr char ToolsKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Tools";
inline constexpr char FileFiltersKey[] =
    "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Shell\\FileFilters";
inline constexpr char ReopenKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Reopen";
inline constexpr char LastOpenFilesKey[] =
    "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\LastOpenFiles";

// Window layout and interface options.
class interfaceclass {
public:
    // Bits of Flags40; bits not named here are carried along unchanged.
    enum : int {
        FullScreenResults = 0x1,          // in full screen the results pane follows ResultsWindow
        WordWrap = 0x2,                   // word wrap in the document editors
        MainToolbar = 0x4,                // main toolbar shown
        StatusBar = 0x8,                  // status bar shown
        ResourceWindow = 0x10,            // resource window (browsers, Opened list, structure) shown
        EnableHotKeys = 0x20,             // F2 pressed in another program brings the editor back
        LineNumbers = 0x80,               // line numbers in the document editors
        Gutter = 0x100,                   // gutter in the document editors
        RightMargin = 0x200,              // right-margin line in the document editors
        ResultsWindow = 0x400,            // results pane shown
        FullScreen = 0x800,               // full-screen mode
        DragDropWindow = 0x1000,          // the drag-and-drop window is shown
        ResourceWindowOnTop = 0x2000,     // resource window above the editors (else at their left)
        Maximized = 0x4000,               // the main window was maximized at the last shut-down
        SplitView = 0x8000,               // two document editors shown
        DoubleClickLine = 0x10000,        // a double click selects the line
        CursorOnTabs = 0x20000,           // the caret jumps to tab stops
        WrappedLineSeparators = 0x40000,  // separators also between parts of a wrapped line
        WebBrowser = 0x100000,            // the (empty) browser area's button; only its check mark
        WrapAtMargin = 0x200000,          // wrap at the right margin
        HorzSplit = 0x400000,             // split view with the editors above each other
        AutoIndent = 0x800000,
        SmartTab = 0x1000000,
        LimitEOL = 0x2000000,  // the caret cannot go past the end of a line
        BackUnindents = 0x4000000,
        StreamedSelection = 0x8000000,  // stream selection (else column selection)
        LineSeparators = 0x10000000,    // lines between text lines
        UseTabCharacter = 0x20000000,   // Tab inserts a tab character
    };
    // Bits of Flags2V45.
    enum : int {
        AutoValidateWhenOpened = 0x2,  // validate documents of known kinds when opened
        PersistentBlocks = 0x4,
        SpecialSymbols = 0x8,           // show blanks, tabs and line ends
        IncludeGroupedMessages = 0x10,  // grouped messages also in the Messages list
        SortByType = 0x20,              // sort the Messages list by message type
        IncludeStyleMessages = 0x40,    // style messages also in the Messages list
        UserInserter = 0x80,            // the User inserter toolbar is shown
        BrowserHorzSplit = 0x8000,      // the editor/browser splitter is horizontal
        LinkInfoPanel = 0x10000,        // check mark of "Link Information Panel"
        OverwriteBlocks = 0x20000,
        BrowserPreview = 0x40000,           // check mark of the browser's preview button
        TagInserter = 0x400000,             // the Tag inserter toolbar is shown
        SelectOnlyText = 0x1000000,         // the selection highlights only text
        AutoJump = 0x2000000,               // F6 chooses the first error or warning
        CSSInserter = 0x4000000,            // the CSS inserter toolbar is shown
        SmallToolbar = 0x8000000,           // the small toolbar is shown
        NewInstanceQuery = 0x10000000,      // a second start asks before handing over
        AutoValidateOnReload = 0x20000000,  // revalidate a document after reloading it
    };
    // Bits of Flags3.
    enum : int {
        OfficeXPStyleMenus = 0x10,  // menus and toolbars use the skin
    };

    static constexpr int ReopenMaximum = 15;
    static constexpr int FileFiltersMaximum = 20;

    // Builds the defaults, loads the filter list, puts the built-in filters in front, saves
    // the list back and builds DialogFilter.
    interfaceclass();
    ~interfaceclass();

    // DialogFilter from FileFilters: "description|patterns|..." for every entry whose text
    // after its first "(" ends with ")".
    void BuildDialogFilter();

    int MainFormLeft = 10;
    int MainFormTop = 10;
    int MainFormHeight = 460;
    int MainFormWidth = 620;
    int SaveDialogWidth = 540;
    int SaveDialogHeight = 380;
    int SaveDialogViewStyle = 3;
    int SaveDialogSortColumn = 3;
    int OpenDialogWidth = 540;
    int OpenDialogHeight = 380;
    int OpenDialogViewStyle = 3;
    int OpenDialogSortColumn = 3;
    int ShellSplitPosition = 140;
    int ShellSplitPosition2 = 140;
    int ResourceSplitPosition = 225;
    int HorzSplit1Position = 150;  // results pane height; never below 150 while shown
    int ResultsMessageSplitPosition = 250;
    float EditorSplitRatio = 0.5f;
    float StructureSplitRatio = 0.4f;
    float ScratchSplitRatio = 0.5f;
    float WebSplitRatio = 0.6f;
    int Flags40 = 0x2FC2039F;
    int Flags2V45 = 0x3FF78000;
    int Flags3 = 0x3FFFFFF0;
    // Beside the main window's first place (10, 10, 620 wide), not over its menu titles.
    int DragDropWindowTop = 10;
    int DragDropWindowLeft = 640;
    int ShellFilterIndex = 0;
    int ShellFilterIndex2 = 0;
    int OpenedFilesSortBy = 3;
    StrStore SelectedFolder;
    StrStore SelectedFolder2;
    StringArrayStore Reopen;       // recent files, at most 15
    StringArrayStore FileFilters;  // filters of the dialogs and the shell list, at most 20
    int DialogFilterIndex = 1;
    StrStore DialogFilter;
    int MenuSkin = 1;
};

// Editor options.
class prgconfigclass {
public:
    // Bits of Flags40.
    enum : int {
        DragDropUseValidator = 0x1,  // dropped files are validated
        DragDropUseTool = 0x2,       // dropped files are given to the selected tool
        SQLSyntaxHighlight = 0x4,
        HTMLSyntaxHighlight = 0x8,
        JavaSyntaxHighlight = 0x10,
        CSyntaxHighlight = 0x20,
        VBScriptSyntaxHighlight = 0x40,
        DelphiSyntaxHighlight = 0x80,
        PerlSyntaxHighlight = 0x200,
        InsertHTMLUppercase = 0x400,    // inserted tags in upper case
        AutoSaveBeforeViewing = 0x800,  // save without asking before an external viewer runs
        HighlightMessageLines = 0x100000,
        SyntaxHighlighting = 0x200000,  // master switch of syntax colouring
        OpenLast = 0x400000,            // reopen the last open documents at start-up
        LoadScratchPads = 0x800000,     // keep the scratch pads across runs
        HighlightErrorLines = 0x1000000,
        HighlightWarningLines = 0x2000000,
        UseBoldItalicStyles = 0x4000000,
        NewVersion = 0x8000000,  // offer the update check when one is due
        CSSSyntaxHighlight = 0x10000000,
    };
    // ReloadMode values; any other value reloads without asking.
    enum : int { ReloadAsk = 1, ReloadNever = 3 };

    prgconfigclass();
    ~prgconfigclass();
    prgconfigclass(const prgconfigclass&) = delete;
    prgconfigclass& operator=(const prgconfigclass&) = delete;

    // Copies every field of another instance (texts by value, the font's attributes); the
    // options dialog edits such a copy.
    void Assign(const prgconfigclass& source);

    int Flags40 = 0x3FF003FD;
    int RightMargin = 80;
    int NoExtensionFileType = -1;  // kind assumed for a file without extension; -1 none
    int LineEndFormat = 1;
    int ReloadMode = ReloadAsk;
    StrStore HTMLExtensions{
        "HTM,HTML,SHTM,SHTML,ASA,ASP,INC,CFM,CFML,XML,PHP,PHP3,PHP4,RT,SGML,SGM,SMI,SMIL,VTM,VTML,WML"};
    StrStore JAVAExtensions{"JAVA,JS"};
    StrStore CExtensions{"C,CPP,H,HPP"};
    StrStore VBScriptExtensions{"VB,VBS,BAS"};
    StrStore DelphiExtensions{"PAS"};
    StrStore TextExtensions{"TXT,BAK,VAL"};
    StrStore PerlExtensions{"PERL,PL,PLS,PLX,PM,CGI"};
    StrStore SQLExtensions{"SQL"};
    StrStore CSSExtensions{"CSS"};
    StrStore DefaultFileExtension{"html"};
    StrStore TabStops{"3,6,9,12"};
    StrStore Delimiters{"{}+-*()=,;><$[]^|'\""};
    TFont* EditorFont = nullptr;  // owned; "Courier New", 9
    // The sizes in points the font dialog lists, from 6 to 72: the editor font keeps within
    // them, so that a line always fits a view (at 1000 points none does and the view shows
    // nothing).
    static constexpr int EditorFontSizeMin = 6, EditorFontSizeMax = 72;
    StrStore ScratchPad1File;
    StrStore ScratchPad2File;
    int EditorBackgroundColor = 0xFFFFFF;  // colours are 0x00BBGGRR
    int EditorFontColor = 0x800000;
    int EditorLineNumberColor = 0;
    StrStore BrowserPreviewExtensions{"HTM,HTML,CFM,CFML,PHP,PHP3,PHP4,SHTM,SHTML,TXT"};
};

// Tool options.
class toolsclass {
public:
    enum : int {
        DragDropAskTool = 0x1,  // tested by the drag-and-drop window
    };
    toolsclass() = default;

    int DefaultDragAndDropTool = 2;
    int Flags40 = 0x3FFF0001;
    StrStore LastToolFilename;
    StrStore LastValidateToolFilename;
};

// Delete callbacks of the document, undo and tab lists. Each is defined beside the class of
// the records it deletes.
int deleteFileInfo(void* item);
int deleteTabInfo(void* item);

// The running program's state; never persisted as a whole.
class volatileclass {
public:
    static constexpr int NoExtensionKindCount = 11;

    volatileclass();
    ~volatileclass();
    volatileclass(const volatileclass&) = delete;
    volatileclass& operator=(const volatileclass&) = delete;

    int LayoutReady = 0;
    int FullScreenActive = -1;
    int SavedWindowState = 0;
    StrStore InstallDir;           // without a trailing '/'
    StrStore DocumentationFolder;  // InstallDir + "/Documentation"
    // A folder of this process only (mode 0700), removed with its content at the end:
    // untitled documents and tool outputs get names no other user can foresee.
    StrStore TempFolder;
    StrStore ToolFileName;
    int CommandLinePresent = 0;
    int WindowBoundsValid = 0;
    int ResultsPaneHidden = -1;
    int ConfigurationHandle = -1;
    int WindowLeft = 0;
    int WindowTop = 0;
    int WindowWidth = 0;
    int WindowHeight = 0;
    THTMLParser* HTMLParser = nullptr;
    TCParser* CParser = nullptr;
    TPerlParser* PerlParser = nullptr;
    TDelphiParser* DelphiParser = nullptr;
    TVBScriptParser* VBScriptParser = nullptr;
    TJavaScriptParser* JavaScriptParser = nullptr;
    TSqlParser* SqlParser = nullptr;
    NetworkConfigClass NetworkConfig;
    StringArrayStore commandqueue;  // remote commands waiting for the next idle pass
    int IdleStarted = 0;
    void* EngineLibrary = nullptr;
    int EngineVersion = 0;
    int NoExtensionKinds[NoExtensionKindCount] = {-1, 2, 11, 3, 1, 5, 4, 6, 9, 8, -1};
    PointerArrayManager* filearray = nullptr;     // owns fileinfoclass: the open documents
    PointerArrayManager* undofiles = nullptr;     // owns fileinfoclass: versions a tool replaced
    PointerArrayManager* tabinfoarray = nullptr;  // owns tabinfoclass: one per tab control
    int UpdateCheckDue = 0;
    int ShuttingDown = 0;
    TMySource* ScratchPad1Source = nullptr;
    TMySource* ScratchPad2Source = nullptr;
    int LastResultMessage = 0;
    StringArrayStore lastopenfiles;
    uint32_t DragDropToolParent = 0;
    StrStore BrowserSourceFile;
    TMySource* MessageSource = nullptr;
    PointerArrayManager* inserters = nullptr;  // owns inserterclass: Tag, CSS, User
};

class prgclass {
public:
    prgclass();
    ~prgclass();
    prgclass(const prgclass&) = delete;
    prgclass& operator=(const prgclass&) = delete;

    interfaceclass* intf = nullptr;
    volatileclass* vol = nullptr;
    prgconfigclass* cfg = nullptr;
    toolsclass* tools = nullptr;
    UpdateCheckState* update = nullptr;
    // The persisted settings as this process last read or saved them: a save writes only what
    // this process changed since, so that what another running editor saved is kept.
    SettingsBaseline settingsBaseline;
    // Created with the root and closed with it; nothing waits on it.
    qor::platform::NamedLock* downloadsemaphore = nullptr;
};

// The one root object of the process (null before the program entry made it and after it
// destroyed it).
extern prgclass* prg;

// True while the editor is ending, and when there is no root object or state (before start-up
// made them, after the end freed them): nothing should be drawn or run then.
bool shuttingDown();

// The stored number of a shell list view style 0..3 (-1 for anything else), and back
// (0, 1, 2 unchanged; anything else 3).
int ViewStyleToSetting(int style);
int SettingToViewStyle(int number);
