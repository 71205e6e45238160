// The main window's spelling commands: checking the current editor view (or its selection),
// checking every document of the current tab control in turn, the spelling options, and the
// spell checker's end message and saving of its dictionaries after every check.
#pragma once

class TObject;
class TQorQEForm;
class TCustomZOVedu;

// Flags of TolvSpellCheckInForm.
enum : int {
    SpellCheckView = 1,       // check one editor view
    SpellCheckAll = 2,        // every document of the current tab control in turn
    SpellNoEndMessage = 4,    // no end message after this check
    SpellSelectionOnly = 8,   // only the selected text
};

// Binds the spelling items and the spell checker's events. Call once the spell checker and the
// menus exist.
void BindSpellCommands(TQorQEForm* Form);

// 0 done; 2 while shutting down; -3 no current tab control; -4 no view to check; -1 / -2 the
// tab control has no record or no document list (reported).
int TolvSpellCheckInForm(TQorQEForm* Form, TObject* Sender, int Flags);
// The view F7 checks: the active editor view when it is the current one or writable, else
// the current editor view.
TCustomZOVedu* GetSpellTarget(TQorQEForm* Form);
// Flag 1: 1 when the view exists and is writable. Flag 2: the same for GetSpellTarget, which
// must also hold a line.
int CanSpellCheck(TQorQEForm* Form, TCustomZOVedu* View, int Flags);
// The editor core's spell routine: operation 2 shows the spelling options and saves them. 0.
int SpellCheckCallback(const char* Text, int Operation);
