// What the main window's document commands share between opening and closing (filecmds.cpp)
// and saving and reloading (savecmds.cpp): the one spelling of a path, the default extension,
// the folder the file dialogs start in and the texts of their boxes.
#pragma once

#include <string>

class TQorQEForm;

namespace filecmds {

// Absolute, and resolved through the file system when it exists (a file about to be made:
// its folder), so that two names of one file open one document.
std::string canonicalPath(const std::string& path);
// The path with the configured default extension when its name has none.
std::string withDefaultExtension(const std::string& path);
// The folder selected in the file browser shown; empty when none is.
std::string browserFolder(TQorQEForm* Form);
// A box with the warning icon.
void warningBox(const std::string& text, const std::string& caption);
std::string fileNamePart(const std::string& path);
std::string inQuotes(const std::string& s);

}  // namespace filecmds
