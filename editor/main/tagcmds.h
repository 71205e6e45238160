// Markup insertion into the focused editor view: the Tags menu's commands, the colour command
// and the inserter toolbars all go through InsertTagPair.
#pragma once

#include <cstdint>
#include <functional>

class TQorQEForm;
class TCustomMemoSource;
class TObject;
class TBarCustomItem;
class TBarItemViewer;
struct TagCommand;

// Flags of InsertTagPair.
enum : int {
    TagPressEnter = 0x1,  // Enter after the insertion; only when there is no end text
    TagKeepCase = 0x2,    // no upper-casing by the editor option
};

// Inserts StartText before and EndText behind the caret (or around a stream selection that
// holds the caret, which stays selected) in the main window's focused editor view, as one
// undo step. Null texts count as empty. 0 inserted, or no editor view has the focus; 1 the
// view's buffer is read-only (a notice says so and the buffer is untouched).
int InsertTagPair(TQorQEForm* Form, const char* StartText, const char* EndText, int Flags);

// Inserts Text at the buffer's caret; the characters 13, 9 and 8 act as the Enter, Tab and
// Backspace keys. 0; 1 for a null text; 2 for a null buffer.
int InsertKeyText(TCustomMemoSource* Buffer, const char* Text);

// Whether the document of the current editor view declares XHTML in a DOCTYPE on one of its
// first two lines; judged anew at every call.
bool IsCurrentDocumentXHTML(TQorQEForm* Form);

// Runs one command of the Tags menu (its XHTML form when the current document is XHTML).
void RunTagCommand(TQorQEForm* Form, const TagCommand& Command);

// The colour command: asks for a colour and inserts it as "#rrggbb".
void TagsColorClick(TQorQEForm* Form);

// How the colour command asks for a colour: true with the colour chosen (0x00BBGGRR), false
// when cancelled. By default the platform's colour dialog, kept for the program's run so its
// last and custom colours stay chosen; a test puts its own.
std::function<bool(uint32_t& Color)>& TagColorChooser();

// Fills the Tags menu from the command table, and binds the inserter commands of the View and
// Options menus. Called once from the main window's creation.
void BindTagCommands(TQorQEForm* Form);

// ---- the inserter toolbars

// Flag of RunInserterCommand beside 1 (open the configuration file as a document) and 2
// (reload it): hide the inserter until its View item shows it again.
enum : int { InserterHideCommand = 0x10 };
// Runs a command on the inserter of the given kind; nothing while the program shuts down or
// when no inserter has that kind.
void RunInserterCommand(TQorQEForm* Form, int Kind, int Flags);
// UpdateInserters on the program's inserter list.
int UpdateFormInserters(int Flags);
// The start-up's last step: every inserter shown (its toolbar made) or hidden by its bit.
// From then on KeepInsertersInStep, called by the idle and activate passes, does the same.
void StartInserters();
void KeepInsertersInStep();
// The window that started them goes: nothing keeps them in step any more.
void StopInserters();
