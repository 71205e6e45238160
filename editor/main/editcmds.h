// The editing, search, bookmark and go-to-line commands of the main window. The commands that
// act on the active control work on an editor view (its text buffer does the work) and some
// also on a combo box's edit field; the others act on the current editor view. Each does
// nothing without a fitting control.
#pragma once

#include <string>

class TWinControl;
class TZOVedu;
class TComponent;
class TBarCustomItem;

enum class EditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll, Find, Replace, FindAgain };
void RunEditCommand(TWinControl* active, EditCommand command);

enum class BlockCommand { Lowercase, Uppercase, Indent, Unindent };
void RunBlockCommand(TZOVedu* current, BlockCommand command);

// Bookmarks 1 to 10 are the user's (the digit keys, 0 standing for 10).
void ToggleBookmarkCommand(TZOVedu* current, int number);
void GoToBookmarkCommand(TZOVedu* current, int number);
// A click in the gutter toggles bookmark 10 on the clicked line (areas 0 and -1 only).
void GutterClickCommand(TZOVedu* current, int line, int area);
inline constexpr int GutterBookmark = 10;

// The line a go-to-line entry names (1-based), 0 for an empty entry, -1 for an invalid one.
int GoToLineEntry(const std::string& entry, int lineCount);
// Asks for a line and moves the caret there.
void GoToLineCommand(TZOVedu* current, TComponent* owner);

// The items of the editor popup that depend on the document; any may be null.
struct EditorPopupItems {
    TBarCustomItem* Save = nullptr;
    TBarCustomItem* SaveAll = nullptr;
    TBarCustomItem* Paste = nullptr;
    TBarCustomItem* SelectAll = nullptr;
    TBarCustomItem* ToggleBookmark = nullptr;
    TBarCustomItem* GoToBookmark = nullptr;
    TBarCustomItem* Validate = nullptr;
    TBarCustomItem* ValidateWizard = nullptr;
};
// Enables the editor popup's items as the popup opens: Save when there is a document and it
// is writable, Save All when some document is modified, Paste when the clipboard holds text
// and the buffer may be changed, the rest when the buffer has a line. Nothing without a view.
void EnableEditorPopup(const EditorPopupItems& items, TZOVedu* current, bool hasDocument,
                       bool documentWritable, bool allSaved);
// The text-view popup: Cut and Paste only where the active editor view may be changed.
void EnableGenericMemoPopup(TBarCustomItem* cut, TBarCustomItem* paste, TWinControl* active);
