// The Options, Help and Links commands of the main window: the option toggles, the editor
// options dialog and its apply sequence, the engine's options dialog and configuration editor,
// logging, the help pages, the links, the program information and the about box.
#pragma once

#include <string>

class TQorQEForm;
struct RemoteCommandActions;

// Binds the items of these commands by name; items the window lacks are left out, except
// "&Help with Tools", which is added to the Tools menu when that menu lacks it. Also makes
// the editor options dialog. Call once the menus exist.
void BindOptionCommands(TQorQEForm* Form);
// The remote commands "-2" (configuration editor) and "-4" (editor options).
void BindOptionRemoteCommands(RemoteCommandActions& Actions);

// The editor options command: brings a dialog that is up to the front; else shows it and,
// after OK, saves and applies the options.
void RunEditorOptions(TQorQEForm* Form);
// The engine's configuration editor (owner flags: 1 none, 2 the drag-and-drop window, else the
// main window). The engine's answer; a negative one is reported.
int OpenConfigurationEditor(int EngineFlags, int OwnerFlags);
// Whether the engine's logging is on (bit 8 of its logging option word).
bool EngineLoggingEnabled();

// The seven lines of program information, each ended by "\n".
std::string ProgramInfoText();
// The text of the about box.
std::string AboutText();

// The web address behind a Links or online-help item, by the item's name (empty for none).
std::string LinkAddress(const std::string& ItemName);
