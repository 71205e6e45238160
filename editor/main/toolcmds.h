// The main window's tool commands: the engine's four text tools on the current document, the
// text-file format conversion of a chosen file, putting back what the last tool run replaced,
// the validation log, the engine's configuration-database commands, the external viewer, the
// outside style-sheet checker, and the developer items the menus keep hidden.
#pragma once

#include <string>
#include <vector>

class TQorQEForm;

// Binds the items of these commands, making the ones the menus lack. Call once the menus exist.
void BindToolCommands(TQorQEForm* Form);

// The developer item "Unicode": the runs of consecutive code points of a character database
// (one "hex;..." line per code point, control characters skipped), as the three lines it
// writes: the starts, an empty line, the ends, each line ended by "\r\n".
std::string UnicodeRangesText(const std::vector<std::string>& Lines);

// The files of the developer items, in the per-user data folder.
std::string UnicodeDataInputPath();
std::string UnicodeDataOutputPath();

// Where the outside style-sheet checker is found: its path, or empty when none is configured.
std::string FindTopStyle();
