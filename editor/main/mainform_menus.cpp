// The main window's menus, toolbars and popup menus. Items built here without a handler get
// theirs from the command modules (editbind, tagcmds, toolcmds, spellcmds, optioncmds,
// dropcmds); only Link Information Panel and the browser area's Preview stay without one, as
// this system has no link panel and no browser for them to act on.
#include "editor/main/icons.h"
#include "editor/main/mainform.h"

#include "toolbars/BarDock.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/BarToolbar.h"

// Looks a bar item up by the component name that addItem or addSubmenu gave it. The result is null
// when no component has that name, and also when one has it but is not a bar item, because the
// dynamic_cast then fails. Callers must therefore test the pointer before use, and renaming an
// item below means changing each lookup of its old name as well.
TBarCustomItem* TQorQEForm::Item(const std::string& Name) const
{
    return dynamic_cast<TBarCustomItem*>(FindComponent(Name));
}

// Turns an icon name into an index in ToolbarImages, adding the glyph on first use and remembering
// it in iconIndex_. For example, the File menu's "document-save" adds a glyph; the toolbar's Save
// button later asks for the same name and gets the same index back. The remembered indexes hold
// only while ToolbarImages keeps its images in place, so clearing or reordering that list means
// emptying iconIndex_ too.
int TQorQEForm::icon(const std::string& Name)
{
    // A linear search is enough for a few dozen names looked up while the bars are built. The
    // comparison is exact, so a name in different case would add a second glyph.
    for (const auto& [name, index] : iconIndex_)
        if (name == Name) return index;
    const int index = AddThemeGlyph(ToolbarImages, Name);
    // The index is stored whatever AddThemeGlyph returned, so a name is tried once and later calls
    // repeat the first answer.
    iconIndex_.emplace_back(Name, index);
    return index;
}

// Creates one command item, adds it at the end of Parent and returns it, so that a caller can
// chain SetHint or SetEnabled onto the call. Key 0 means no shortcut. Calls that give only a name
// and caption rely on the default arguments for key, icon and handler. Items appear in the order
// of the calls, so moving a call moves the item.
TBarCustomItem* TQorQEForm::addItem(TBarCustomItem* Parent, const std::string& Name,
                                    const std::string& Caption, TShortCut Key, const std::string& Icon,
                                    TNotifyEvent Click)
{
    // The form is passed as the owner, which is what lets Item find the item through the form's
    // FindComponent.
    auto* i = new TBarItem(this);
    // An empty name leaves the item unnamed, and Item cannot reach it then. Names share one space
    // across menus, popups and toolbars, which is why one command appears as FileSave,
    // EditorPopupSave and FileSaveBtn.
    if (!Name.empty()) i->SetName(Name);
    i->SetCaption(Caption);
    i->SetShortCut(Key);
    // Without an icon name the image index is left at its default, and no glyph is requested for
    // an empty name.
    if (!Icon.empty()) i->SetImageIndex(icon(Icon));
    // An empty Click leaves the item without a handler until one is assigned through its pointer
    // or name.
    i->OnClick = Click;
    Parent->Add(i);
    return i;
}

// Creates an item that holds other items. It returns the submenu type rather than the base class
// because callers go on to use SetDropdownCombo and OnPopup. It takes no key, icon or handler, so
// submenus that also act as buttons have these set one by one after the call.
TBarSubmenuItem* TQorQEForm::addSubmenu(TBarCustomItem* Parent, const std::string& Name,
                                        const std::string& Caption)
{
    auto* s = new TBarSubmenuItem(this);
    if (!Name.empty()) s->SetName(Name);
    s->SetCaption(Caption);
    Parent->Add(s);
    return s;
}

// Separators get no name, so they can't be looked up later; they are placed purely by where this
// call stands among its neighbours.
void TQorQEForm::addSeparator(TBarCustomItem* Parent) { Parent->Add(new TBarSeparatorItem(this)); }

// Fills the main menu first, then the popup menus, and last attaches some of the popups to their
// controls. The menus, ToolbarImages, the status bar, the docks and the main toolbar must already
// exist. It is meant to run once per form: nothing is cleared first, so a second run would add
// another set of items under the same names.
void TQorQEForm::createMenus()
{
    using E = TNotifyEvent;
    TBarCustomItem* bar = EditorMainMenu->Items();
    // Image indexes mean nothing without a list to index. Each menu whose items carry icons is
    // therefore given ToolbarImages, the list that icon fills.
    EditorMainMenu->SetImages(ToolbarImages);

    // The ampersand marks the letter that picks the entry from the keyboard, and it should differ
    // within one menu. Close takes C here, so Close All is marked on an l instead.
    TBarCustomItem* file = addSubmenu(bar, "FileMenu", "&File");
    addItem(file, "FileNew", "&New", ShortCut('N', ssCtrl), "document-new",
            E(this, &TQorQEForm::FileNewClick));
    // Open is a split item: its button part opens the chooser, its arrow the recent files.
    TBarSubmenuItem* open = addSubmenu(file, "FileOpen", "&Open...");
    // The icon, shortcut and click handler are set by hand here because addSubmenu has no
    // parameters for them.
    open->SetImageIndex(icon("document-open"));
    open->SetDropdownCombo(true);
    open->SetShortCut(ShortCut('O', ssCtrl));
    open->OnClick = E(this, &TQorQEForm::FileOpenClick);
    addItem(file, "FileClose", "&Close", ShortCut('W', ssCtrl), "window-close",
            E(this, &TQorQEForm::FileCloseClick));
    // The handler is the last parameter, so an item with a handler but neither key nor icon must
    // spell out 0 and an empty string to reach it.
    addItem(file, "FileCloseAll", "Close A&ll", 0, "", E(this, &TQorQEForm::FileCloseAllClick));
    addSeparator(file);
    addItem(file, "FileSave", "&Save", ShortCut('S', ssCtrl), "document-save",
            E(this, &TQorQEForm::FileSaveClick));
    addItem(file, "FileSaveAs", "Save &As...", 0, "document-save-as", E(this, &TQorQEForm::FileSaveAsClick));
    addItem(file, "FileSaveAll", "Sa&ve All", 0, "", E(this, &TQorQEForm::FileSaveAllClick));
    addItem(file, "FileReload", "&Reload", 0, "view-refresh", E(this, &TQorQEForm::FileReloadClick));
    addSeparator(file);
    addItem(file, "FilePrint", "&Print...", ShortCut('P', ssCtrl), "document-print",
            E(this, &TQorQEForm::FilePrintClick));
    addItem(file, "FilePrinterSetup", "Print&er Setup...", 0, "",
            E(this, &TQorQEForm::FilePrinterSetupClick));
    addSeparator(file);
    addItem(file, "FileExit", "E&xit", 0, "application-exit");

    TBarCustomItem* edit = addSubmenu(bar, "EditMenu", "&Edit");
    addItem(edit, "EditUndo", "&Undo", ShortCut('Z', ssCtrl), "edit-undo");
    // Redo uses the same letter as Undo with Shift added, so the modifier set alone tells the two
    // apart.
    addItem(edit, "EditRedo", "&Redo", ShortCut('Z', ssCtrl | ssShift), "edit-redo");
    // The pointer is kept because two setters follow. The item starts greyed and stays so until
    // something enables it, which fits its purpose: at start there is no major change to undo.
    TBarCustomItem* undoMajor = addItem(edit, "EditUndoLastMajorChange", "Undo Last Major Change/Last Tool");
    undoMajor->SetHint("Undo the last major change; usually a change by a tool.");
    undoMajor->SetEnabled(false);
    addSeparator(edit);
    addItem(edit, "EditCut", "Cu&t", ShortCut('X', ssCtrl), "edit-cut");
    addItem(edit, "EditCopy", "&Copy", ShortCut('C', ssCtrl), "edit-copy");
    addItem(edit, "EditPaste", "&Paste", ShortCut('V', ssCtrl), "edit-paste");
    addSeparator(edit);
    addItem(edit, "EditSelectAll", "Select &All", ShortCut('A', ssCtrl), "edit-select-all");
    addSeparator(edit);
    addItem(edit, "EditGoToLine", "&Go to Line...", ShortCut('G', ssCtrl), "go-jump");

    TBarCustomItem* search = addSubmenu(bar, "SearchMenu", "&Search");
    addItem(search, "SearchFind", "&Find...", ShortCut('F', ssCtrl), "edit-find");
    addItem(search, "SearchFindAgain", "Find &Again", ShortCut(VK_F3, 0));
    addItem(search, "SearchReplace", "&Replace...", ShortCut('R', ssCtrl), "edit-find-replace");

    TBarCustomItem* tools = addSubmenu(bar, "ToolsMenu", "&Tools");
    // ToolsValidateClick is shared by five items: this one, the editor popup, the results popup
    // and a button on each toolbar. It can't assume which of them was used, and a change to it is
    // felt in all five.
    addItem(tools, "ToolsValidate", "&Validate", ShortCut(VK_F6, 0), "dialog-ok-apply",
            E(this, &TQorQEForm::ToolsValidateClick));
    addItem(tools, "ToolsValidateAll", "Validate &All", 0, "", E(this, &TQorQEForm::ToolsValidateAllClick));
    addItem(tools, "RevalidateLastDocument1", "&Revalidate Last Document", ShortCut(VK_F12, 0), "",
            E(this, &TQorQEForm::RevalidateLastDocumentClick));
    addSeparator(tools);
    addItem(tools, "ToolsSpellCheck", "&Spell Check", ShortCut(VK_F7, 0), "tools-check-spelling");
    // The function keys are shared out by modifier: F7 checks spelling, Shift+F7 checks all and
    // Ctrl+F7 runs the template tool, while F6 validates and Ctrl+F6 changes to lowercase. Before
    // giving a new item a key, compare both key and modifiers with those in all the menus here, as
    // nothing in addItem detects a clash.
    addItem(tools, "ToolsSpellCheckAll", "Spell Chec&k All", ShortCut(VK_F7, ssShift));
    addSeparator(tools);
    // The hint is chained onto the returned item. The arguments stop after the shortcut, so this
    // item has neither icon nor handler yet.
    addItem(tools, "ToolsLowercase", "Quick &Lowercase", ShortCut(VK_F6, ssCtrl))
        ->SetHint(
            "May not work properly with documents containing scripts! Change tag names, attributes, and "
            "attribute values to lowercase.");
    addItem(tools, "ToolsUppercase", "Quick &Uppercase")
        ->SetHint(
            "May not work properly with documents containing scripts! Change tag names, attributes, and "
            "attribute values to uppercase.");
    addItem(tools, "ToolsStrip", "Quick Str&ip HTML Tags", ShortCut(VK_F8, ssCtrl))
        ->SetHint("Removes tags and their attributes from the current document.");
    addItem(tools, "ToolsTemplate", "&Template", ShortCut(VK_F7, ssCtrl))
        ->SetHint("Process the current document with the template tool.");
    addSeparator(tools);
    addItem(tools, "ToolsConvert", "&Convert Text File Format...", ShortCut(VK_F9, ssCtrl))
        ->SetHint(
            "Change the text file format of a text file to DOS, Mac, or Unix, depending on the options.");
    addSeparator(tools);
    addItem(tools, "ValidateStyleSheetwithTopStyle1", "Validate Style Sheet with TopStyle")
        ->SetHint(
            "Validate (check syntax) the current style sheet using TopStyle Pro (requires TopStyle Pro).");

    TBarCustomItem* view = addSubmenu(bar, "ViewMenu", "&View");
    // The entries that show or hide something are created without a check mark. Their marks have
    // to be brought in line with the real state after the menu is built.
    addItem(view, "ViewToolbar", "Toolb&ar (Main)", 0, "", E(this, &TQorQEForm::ViewToolbarClick));
    addItem(view, "ViewSmallToolbar", "S&mall Toolbar", 0, "", E(this, &TQorQEForm::ViewSmallToolbarClick));
    addItem(view, "ViewStatusBar", "Status &Bar", 0, "", E(this, &TQorQEForm::ViewStatusBarClick));
    addItem(view, "ViewResults", "&Results Window", 0, "", E(this, &TQorQEForm::ViewResultsClick));
    addItem(view, "ViewResource", "Resource Win&dow", 0, "", E(this, &TQorQEForm::ViewResourceClick));
    addItem(view, "ViewLinkInfoPanel", "Link &Information Panel");
    addSeparator(view);
    addItem(view, "ViewTagInserter", "&Tag Inserter");
    addItem(view, "ViewCSSInserter", "&CSS Inserter");
    addItem(view, "ViewUserInserter", "&User Inserter");
    addSeparator(view);
    addItem(view, "ViewGutter", "&Gutter", 0, "", E(this, &TQorQEForm::ViewGutterClick));
    addItem(view, "ViewLineNumbers", "&Line Numbers", 0, "", E(this, &TQorQEForm::ViewLineNumbersClick));
    addItem(view, "ViewLineSeparators", "Line Se&parators", 0, "",
            E(this, &TQorQEForm::ViewLineSeparatorsClick));
    addItem(view, "ViewRightMargin", "Rig&ht Margin", 0, "", E(this, &TQorQEForm::ViewRightMarginClick));
    // Shares its handler with the small toolbar's Special Symbols button, so the menu entry and
    // the button are two controls for one setting.
    addItem(view, "ViewSpecialSymbols", "Special S&ymbols", 0, "",
            E(this, &TQorQEForm::ViewSymbolsButtonClick));
    addSeparator(view);
    addItem(view, "ViewSplitView", "&Split View", 0, "view-split-top-bottom",
            E(this, &TQorQEForm::ViewSplitViewClick));
    addItem(view, "ViewFullScreen", "&Full Screen", ShortCut(VK_F11, 0), "view-fullscreen",
            E(this, &TQorQEForm::ViewFullScreenClick));
    addItem(view, "ViewWebBrowser", "&Web Browser", 0, "", E(this, &TQorQEForm::ViewBrowserBtnClick));
    addSeparator(view);
    // Ctrl+Tab goes forward through the documents and adding Shift goes back, the usual convention
    // for tabbed windows.
    addItem(view, "ViewNextDocument", "&Next Document", ShortCut(VK_TAB, ssCtrl), "go-next",
            E(this, &TQorQEForm::ViewNextDocumentClick));
    addItem(view, "ViewPreviousDocument", "Previous Document", ShortCut(VK_TAB, ssCtrl | ssShift),
            "go-previous", E(this, &TQorQEForm::ViewPreviousDocumentClick));
    addItem(view, "ViewJumpToFirstTab", "&Jump to First Tab", 0, "",
            E(this, &TQorQEForm::JumpToFirstTabClick));
    addItem(view, "ViewJumpToLastTab", "Jump t&o Last Tab", 0, "", E(this, &TQorQEForm::JumpToLastTabClick));
    addSeparator(view);
    // Alt with the four arrow keys is kept for the results window: Down and Up step through
    // messages, Right and Left through its pages. Without Alt the arrows would collide with moving
    // the caret in the editor.
    addItem(view, "ViewNextMessage", "Ne&xt Message", ShortCut(VK_DOWN, ssAlt), "go-down",
            E(this, &TQorQEForm::ViewNextMessageClick));
    addItem(view, "ViewPreviousMessage", "Previous M&essage", ShortCut(VK_UP, ssAlt), "go-up",
            E(this, &TQorQEForm::ViewPreviousMessageClick));
    addItem(view, "ViewNextResultsPage", "Next Results Window Page", ShortCut(VK_RIGHT, ssAlt), "",
            E(this, &TQorQEForm::NextResultsPageClick));
    addItem(view, "ViewPreviousResultsPage", "Previous Results Window Page", ShortCut(VK_LEFT, ssAlt), "",
            E(this, &TQorQEForm::PreviousResultsPageClick));
    addItem(view, "ViewExternalViewer", "View with External Viewer", ShortCut(VK_F8, ssAlt),
            "document-preview")
        ->SetHint("View the current document with an external program or browser (as determined by OS).");
    addSeparator(view);
    addItem(view, "ViewRefreshMainWindow", "Refresh Main Window", 0, "",
            E(this, &TQorQEForm::ViewRefreshMainWindowClick));

    // Added empty to hold its place between View and Drag and Drop. The pointer is not kept, so
    // whatever fills the menu finds it by the name TagsMenu.
    addSubmenu(bar, "TagsMenu", "T&ags");

    TBarCustomItem* dd = addSubmenu(bar, "DragDropMenu", "&Drag and Drop");
    addItem(dd, "DragDropUseValidator", "Use &Validator on Dropped Files", ShortCut(VK_F2, ssCtrl));
    addItem(dd, "DragDropUseTool", "Use Selected &Tool on Dropped Files", ShortCut(VK_F1, ssCtrl));
    addSeparator(dd);
    TBarCustomItem* dropWindow = addItem(dd, "DragDropViewDragDropWindow", "Vie&w Drag and Drop Window");
    // The default flag is joined to the options already set; assigning it alone would clear the
    // others.
    dropWindow->SetOptions(dropWindow->GetOptions() | tboDefault);

    TBarCustomItem* options = addSubmenu(bar, "OptionsMenu", "&Options");
    addItem(options, "OptionsWordWrap", "&Word Wrap", 0, "format-justify-fill")
        ->SetHint("Toggles word wrap.");
    addItem(options, "OptionsSyntaxHighlighting", "&Syntax Highlighting")
        ->SetHint("Toggles syntax highlighting for all file types.");
    addSeparator(options);
    addItem(options, "OptionsEditorOptions", "&Editor Options...", ShortCut(VK_F4, 0), "preferences-system")
        ->SetHint("Change or view the editor options.");
    addItem(options, "OptionsValidatorOptions", "&Validator Engine Options...", ShortCut(VK_F4, ssCtrl))
        ->SetHint("Change or view the validator, logging, tool, and network options.");
    addItem(options, "OptionsHTMLConfigurationEditor", "C&onfiguration Editor...", ShortCut(VK_F5, ssCtrl))
        ->SetHint("Change or view the configuration (use to add or modify tags, attributes, etc.).");
    addSeparator(options);
    // Submenus nest by passing another submenu as the parent, here Options instead of the menu
    // bar.
    TBarCustomItem* logging = addSubmenu(options, "OptionsLoggingMenu", "&Logging");
    addItem(logging, "OptionsLoggingEnable", "&Enable Logging", ShortCut(VK_F5, ssAlt));
    // The component name says registry while the user reads File Associations. Lookups go by the
    // component name, so the caption can change without touching them.
    TBarCustomItem* registry = addSubmenu(options, "OptionsRegistryMenu", "&File Associations");
    addItem(registry, "OptionsAddAssociations", "&Add File Associations to the Desktop");
    addItem(registry, "OptionsRemoveAssociations", "&Remove File Associations from the Desktop");

    TBarCustomItem* links = addSubmenu(bar, "LinksMenu", "&Links");
    addItem(links, "LinksQorHome", "&Qor ZEVE Rezevazev Home Page")
        ->SetHint("Visit Qor ZEVE Rezevazev's Home Page for general information about Qor ZEVE Rezevazev.");
    addItem(links, "LinksDownload", "&Download Page")
        ->SetHint("Newer versions and updates to Qor ZEVE Rezevazev will be posted here.");
    addItem(links, "LinksSupport", "&Support Page")
        ->SetHint(
            "Visit Qor ZEVE Rezevazev's Support Page if you have a question or problem using Qor ZEVE "
            "Rezevazev.");
    addSeparator(links);
    addItem(links, "LinksInternetContentRatingAssociation", "&Internet Content Rating Association")
        ->SetHint("Information about RSACi ratings.");
    addItem(links, "LinksSection508Accessibility", "Section 508 Accessibility")
        ->SetHint("US Government's web site about section 508 accessibility requirements.");
    addItem(links, "LinksWPForum", "W@P &Forum")->SetHint("Information about WAP and WML.");
    addItem(links, "LinksWorldWideWebConsortium", "World Wide We&b Consortium")
        ->SetHint("Information about web related formats (HTML, CSS, XML, etc.).");
    // The specifications go one level deeper, under Links. The submenu is created after the four
    // general links and so stands below them.
    TBarCustomItem* specs = addSubmenu(links, "LinksSpecsMenu", "Specifications");
    addItem(specs, "LinksSpecsCSS1", "CSS1");
    addItem(specs, "LinksSpecsCSS2", "CSS2");
    addItem(specs, "LinksSpecsHTML401", "HTML 4.01");
    addItem(specs, "LinksSpecsXHTML10", "XHTML 1.0");
    addItem(specs, "LinksSpecsXHTML11", "XHTML 1.1");

    TBarCustomItem* help = addSubmenu(bar, "HelpMenu", "&Help");
    addItem(help, "HelpContents", "&Help Contents", ShortCut(VK_F1, 0), "help-contents")
        ->SetHint("View the main contents page of the program documentation.");
    addItem(help, "HelpOnline", "O&nline Help Contents")
        ->SetHint("View the latest online documentation that is available on the web.");
    addSeparator(help);
    addItem(help, "HelpCheckVersion", "Check for New Program &Version")
        ->SetHint("Use to check to see if you are using the latest version of this product.");
    addItem(help, "CopyProgramInfotoClipboard1", "Copy Program Info to Clipboard")
        ->SetHint("Copy program version information and more to clipboard (for sending to Velmora).");
    addSeparator(help);
    addItem(help, "HelpAboutQor", "&About Qor ZEVE Rezevazev...", 0, "help-about")
        ->SetHint("Information about this product, including version and copyright information.");

    // The editor's popup menu: the bookmark submenus get their items in FormCreate.
    TBarCustomItem* ep = EditorPopupMenu->GetItems();
    EditorPopupMenu->SetImages(ToolbarImages);
    // The popup entries pass 0 as their key because the main menu's items already hold the
    // shortcuts. Repeating Ctrl+X here would give one key two owners.
    addItem(ep, "EditorPopupCut", "Cu&t", 0, "edit-cut");
    addItem(ep, "EditorPopupCopy", "Cop&y", 0, "edit-copy");
    addItem(ep, "EditorPopupPaste", "&Paste", 0, "edit-paste");
    addItem(ep, "EditorPopupSelectAll", "Select &All", 0, "edit-select-all");
    // These entries sit in a submenu of their own so that they can be enabled or greyed together
    // through one item, depending on whether text is selected.
    TBarCustomItem* selection = addSubmenu(ep, "EditorPopupSelection", "Select&ion");
    addItem(selection, "EditorPopupLowercase", "Change to &Lowercase");
    addItem(selection, "EditorPopupUppercase", "Change to &Uppercase");
    // Open File acts on the selected text, so it is enabled with the Selection submenu.
    addItem(selection, "EditorPopupOpenFile", "&Open File", 0, "document-open",
            E(this, &TQorQEForm::EditorPopupOpenFileClick));
    addSeparator(ep);
    // Kept as a submenu pointer because the next line needs SetDropdownCombo, which splits the
    // entry into a clickable part and an arrow, as with Open in the File menu.
    auto* toggle = addSubmenu(ep, "EditorPopupToggleBookmark", "Toggle &Bookmark");
    toggle->SetDropdownCombo(true);
    auto* go = addSubmenu(ep, "EditorPopupGotoBookmark", "&Goto Bookmark");
    go->SetDropdownCombo(true);
    addSeparator(ep);
    addItem(ep, "EditorPopupValidate", "Vali&date", 0, "dialog-ok-apply",
            E(this, &TQorQEForm::ToolsValidateClick));
    addSeparator(ep);
    // From here to Close All the popup repeats File menu commands through the same handlers, so
    // both routes behave alike.
    addItem(ep, "EditorPopupNew", "&New", 0, "", E(this, &TQorQEForm::FileNewClick));
    addItem(ep, "EditorPopupOpen", "&Open...", 0, "", E(this, &TQorQEForm::FileOpenClick));
    addItem(ep, "EditorPopupSave", "&Save", 0, "", E(this, &TQorQEForm::FileSaveClick));
    addItem(ep, "EditorPopupSaveAs", "Sav&e As...", 0, "", E(this, &TQorQEForm::FileSaveAsClick));
    addItem(ep, "EditorPopupSaveAll", "Sa&ve All", 0, "", E(this, &TQorQEForm::FileSaveAllClick));
    addItem(ep, "EditorPopupReload", "&Reload", 0, "", E(this, &TQorQEForm::FileReloadClick));
    addItem(ep, "EditorPopupClose", "&Close", 0, "", E(this, &TQorQEForm::FileCloseClick));
    addItem(ep, "EditorPopupCloseAll", "Close A&ll", 0, "", E(this, &TQorQEForm::FileCloseAllClick));

    addItem(OpenedPopupMenu->GetItems(), "OpenedValidateAll", "Validate &All", 0, "",
            E(this, &TQorQEForm::ToolsValidateAllClick));
    // A popup menu opens on a right click only after it has been assigned to a control. This one
    // belongs to the list of opened documents.
    OpenedListView->SetPopupMenu(OpenedPopupMenu);

    // The popup of the message views and the scratch pads.
    TBarCustomItem* gp = GenericMemoPopup->GetItems();
    GenericMemoPopup->SetImages(ToolbarImages);
    // These four editing commands get no handler here. The menu serves several memos, so what
    // handles them has to work out which one the user clicked in.
    addItem(gp, "GenericMemoPopupCut", "Cu&t", 0, "edit-cut");
    addItem(gp, "GenericMemoPopupCopy", "&Copy", 0, "edit-copy");
    addItem(gp, "GenericMemoPopupPaste", "&Paste", 0, "edit-paste");
    addSeparator(gp);
    addItem(gp, "GenericMemoPopupSelectAll", "Select &All", 0, "edit-select-all");

    // This menu gets no image list because none of its items names an icon. Giving one of them an
    // icon would also require a SetImages call here.
    TBarCustomItem* rp = ResultsPopupMenu->GetItems();
    addItem(rp, "ResultsPopupValidateHTML", "&Validate", 0, "", E(this, &TQorQEForm::ToolsValidateClick));
    addItem(rp, "ResultsListRefresh", "&Refresh View", 0, "", E(this, &TQorQEForm::ResultsListRefreshClick));
    addItem(rp, "ResultsListClear", "&Clear Results", 0, "", E(this, &TQorQEForm::ResultsListClearClick));
    addItem(rp, "ResultsPopupCopyToClipboard", "C&opy Messages to Clipboard", 0, "",
            E(this, &TQorQEForm::ResultsPopupCopyToClipboardClick));
    addSeparator(rp);
    // A message's own options act on a message ID that no message of this system carries, and
    // the links are never checked here: the items are shown, greyed, as nothing they could do.
    // clang-format off
    const std::pair<const char*, const char*> messageOptions[] = {
        {"ResultsPopupTypeError", "Change Message Type to &Error"},
        {"ResultsPopupTypeWarning", "Change Message Type to &Warning"},
        {"ResultsPopupTypeMessage", "Change Message Type to &Message"},
        {"ResultsPopupTypeComment", "Change Message Type to &Comment"},
        {"ResultsPopupTypeDefault", "Change Message Type to &Default"},
        {"ResultsPopupDisableMessage", "D&isable Message"},
        {"ResultsPopupEnableMessage", "E&nable Message"},
    };
    // Unlike the message options above, these go straight into the results popup and not into a
    // submenu. Each row holds the component name first and the caption second.
    const std::pair<const char*, const char*> linkItems[] = {
        {"ResultsPopupCheckLinks", "Check &Links"},
        {"ResultsPopupStopCheckingLinks", "&Stop Checking Links"},
        {"ResultsPopupResetLinkCache", "Reset Link Cach&e"},
        {"ResultsPopupLinkInfoPanel", "Link &Information Panel"},
        {"ResultsPopupHideLinkInfoPanel", "Hide Link In&formation Panel"},
        {"ResultsPopupExportLinks", "E&xport Links to Text"},
    };
    // clang-format on
    TBarSubmenuItem* messageMenu = addSubmenu(rp, "ResultsPopupMessageOptions", "Options for this &Message");
    // Each table row becomes one greyed item, seven in all. The submenu itself stays enabled, so
    // it still opens and shows them. A further greyed option needs just another row in the table.
    for (const auto& [name, caption] : messageOptions) addItem(messageMenu, name, caption)->SetEnabled(false);
    addSeparator(rp);
    for (const auto& [name, caption] : linkItems) addItem(rp, name, caption)->SetEnabled(false);
    addSeparator(rp);
    addItem(rp, "ResultsPopupQuickHelp", "&Quick Help", 0, "",
            E(this, &TQorQEForm::ResultsPopupQuickHelpClick));
    // This is the same root item as rp, so Hide lands directly below Quick Help at the end of the
    // results popup.
    addItem(ResultsPopupMenu->GetItems(), "HideResultsWindow", "&Hide", 0, "",
            E(this, &TQorQEForm::HideResultsWindowClick));
    // The status bar and toolbar popups hold a single item each, which hides the very control that
    // was clicked. To bring it back the user goes through the View menu.
    addItem(StatusBarPopupMenu->GetItems(), "HideStatusBar", "&Hide Status Bar", 0, "",
            E(this, &TQorQEForm::HideStatusBarClick));
    addItem(HideToolbarPopupMenu->GetItems(), "HideSpeedBar", "&Hide Toolbar", 0, "",
            E(this, &TQorQEForm::HideSpeedBarClick));
    StatusBar->SetPopupMenu(StatusBarPopupMenu);
    EditorToolbarDock->SetPopupMenu(HideToolbarPopupMenu);
    // The main toolbar's own right click offers it too: in the first window every row of the
    // docks is filled by a bar, so no free stretch of the dock is left to click.
    EditorToolbar->SetPopupMenu(HideToolbarPopupMenu);
}

// Fills the main toolbar and then the small one. It looks up no menu item, so it doesn't depend on
// createMenus; the two share only the icon cache, and whichever runs first adds the common glyphs.
// As with the menus, a second run would add all the buttons again.
void TQorQEForm::createToolbars()
{
    using E = TNotifyEvent;
    TBarCustomItem* t = EditorToolbar->Items();
    EditorToolbar->SetImages(ToolbarImages);
    // The buttons show their hints as tooltips (the status line shows them in any case).
    EditorToolbar->SetShowHint(true);
    SmallToolbar->SetShowHint(true);
    // Buttons pass 0 as their key and rely on the menu items for shortcuts. The caption names the
    // command and the hint supplies the tooltip.
    addItem(t, "FileNewBtn", "New", 0, "document-new", E(this, &TQorQEForm::FileNewClick))
        ->SetHint("New document");
    // This is a separate item from the File menu's Open, with a drop-down of its own. Both start
    // empty here, so the recent files have to be put into each of them.
    TBarSubmenuItem* open = addSubmenu(t, "FileOpenBtn", "Open");
    open->SetImageIndex(icon("document-open"));
    open->SetDropdownCombo(true);
    open->OnClick = E(this, &TQorQEForm::FileOpenClick);
    open->SetHint("Open a file");
    addItem(t, "FileSaveBtn", "Save", 0, "document-save", E(this, &TQorQEForm::FileSaveClick))
        ->SetHint("Save the document");
    addItem(t, "FileSaveAllBtn", "Save All", 0, "document-save-all", E(this, &TQorQEForm::FileSaveAllClick))
        ->SetHint("Save all documents");
    addItem(t, "FileCloseBtn", "Close", 0, "window-close", E(this, &TQorQEForm::FileCloseClick))
        ->SetHint("Close the document");
    addSeparator(t);
    addItem(t, "FilePrintBtn", "Print", 0, "document-print", E(this, &TQorQEForm::FilePrintClick))
        ->SetHint("Print the document");
    addSeparator(t);
    // The editing and search buttons are given no handler, as with their Edit and Search menu
    // counterparts.
    addItem(t, "EditUndoBtn", "Undo", 0, "edit-undo")->SetHint("Undo");
    addItem(t, "EditRedoBtn", "Redo", 0, "edit-redo")->SetHint("Redo");
    addItem(t, "EditCutBtn", "Cut", 0, "edit-cut")->SetHint("Cut");
    addItem(t, "EditCopyBtn", "Copy", 0, "edit-copy")->SetHint("Copy");
    addItem(t, "EditPasteBtn", "Paste", 0, "edit-paste")->SetHint("Paste");
    addSeparator(t);
    addItem(t, "SearchFindBtn", "Find", 0, "edit-find")->SetHint("Find");
    addItem(t, "SearchReplaceBtn", "Replace", 0, "edit-find-replace")->SetHint("Replace");
    addSeparator(t);
    // The submenu starts with no items, as OnPopup supplies them. A plain click on the button part
    // skips that and validates at once.
    TBarSubmenuItem* validate = addSubmenu(t, "ValidateBigBtn", "Validate");
    validate->SetImageIndex(icon("dialog-ok-apply"));
    validate->SetDropdownCombo(true);
    validate->OnClick = E(this, &TQorQEForm::ToolsValidateClick);
    // The drop-down is made again each time it opens, so that its check mark is current.
    validate->OnPopup = TBarPopupEvent(this, &TQorQEForm::ValidateBigBtnPopup);
    // The key in the hint is plain text and not read from the shortcut. If F6 is changed in the
    // Tools menu, this hint and the small toolbar's must be edited too; the same goes for F7,
    // Alt+F8 and F1.
    validate->SetHint("Validate the document (F6)");
    addItem(t, "SpellCheckBigBtn", "Spell Check", 0, "tools-check-spelling")->SetHint("Check spelling (F7)");
    addSeparator(t);
    addItem(t, "ViewExternalBtn", "View", 0, "document-preview")
        ->SetHint("View with External Viewer (Alt+F8)");
    addItem(t, "ViewResourceBtn", "Resource", 0, "view-list-tree", E(this, &TQorQEForm::ViewResourceClick))
        ->SetHint("Show or hide the resource window");
    // Uses the handler of the View menu's Split View, while the next button has its own handler
    // for the direction of the split.
    addItem(t, "ViewSplitViewBtn", "Split", 0, "view-split-top-bottom",
            E(this, &TQorQEForm::ViewSplitViewClick))
        ->SetHint("Split view");
    addItem(t, "ViewHorzSplitBtn", "Horizontal", 0, "view-split-left-right",
            E(this, &TQorQEForm::ViewHorzSplitBtnClick))
        ->SetHint("Editors above each other");
    addItem(t, "ViewFullScreenBtn", "Full Screen", 0, "view-fullscreen",
            E(this, &TQorQEForm::ViewFullScreenClick))
        ->SetHint("Full screen");
    addItem(t, "OptionsWordWrapBtn", "Word Wrap", 0, "format-justify-fill")->SetHint("Toggle Word Wrap");
    addSeparator(t);
    // Help: the button opens the contents; its arrow also offers the update check.
    TBarSubmenuItem* helpButton = addSubmenu(t, "HelpContentsBtn", "Help");
    helpButton->SetImageIndex(icon("help-contents"));
    helpButton->SetDropdownCombo(true);
    helpButton->SetHint("Help (F1)");
    addItem(helpButton, "TBItem2", "&Help Contents", 0, "help-contents");
    addItem(helpButton, "TBItem3", "Check for New Program &Version");

    // The small toolbar needs its own SetImages call, but it draws on the same list, so its
    // Validate and Close buttons reuse the indexes already made for the main one.
    TBarCustomItem* s = SmallToolbar->Items();
    SmallToolbar->SetImages(ToolbarImages);
    addItem(s, "ValidateBtn", "Validate", 0, "dialog-ok-apply", E(this, &TQorQEForm::ToolsValidateClick))
        ->SetHint("Validate the document (F6)");
    addItem(s, "SpellCheckSmallBtn", "Spell Check", 0, "tools-check-spelling")
        ->SetHint("Check spelling (F7)");
    addItem(s, "FileCloseSmallBtn", "Close", 0, "window-close", E(this, &TQorQEForm::FileCloseClick))
        ->SetHint("Close the document");
    addSeparator(s);
    addItem(s, "IndentBtn", "Indent", 0, "format-indent-more")->SetHint("Indent the selection");
    addItem(s, "UnindentBtn", "Unindent", 0, "format-indent-less")->SetHint("Unindent the selection");
    addSeparator(s);
    // The gutter, line number and symbol buttons share handlers with the View menu. Nothing here
    // links a button's check mark to its menu entry, so code that changes one must update the
    // other.
    addItem(s, "ViewGutterBtn", "Gutter", 0, "view-gutter", E(this, &TQorQEForm::ViewGutterClick))
        ->SetHint("Gutter");
    addItem(s, "ViewLineNumbersBtn", "Line Numbers", 0, "view-line-numbers",
            E(this, &TQorQEForm::ViewLineNumbersClick))
        ->SetHint("Line numbers");
    addItem(s, "ViewSymbolsBtn", "Special Symbols", 0, "format-text-symbols",
            E(this, &TQorQEForm::ViewSymbolsButtonClick))
        ->SetHint("Special symbols");
    addSeparator(s);
    // The browser area's buttons: the area holds no browser, only the check marks follow.
    addItem(s, "ViewBrowserBtn", "Browser", 0, "internet-web-browser",
            E(this, &TQorQEForm::ViewBrowserBtnClick))
        ->SetHint("Web browser");
    // The icon name differs from the main toolbar's "view-split-left-right", so the cache treats
    // it as a separate entry with its own glyph request.
    addItem(s, "WBHorzSplitBtn", "Browser Below", 0, "view-split-left-right-browser",
            E(this, &TQorQEForm::WBHorzSplitBtnClick))
        ->SetHint("Browser below the editors");
    addItem(s, "WBPreviewBtn", "Preview", 0, "document-print-preview")->SetHint("Preview");
}
