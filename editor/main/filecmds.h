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
// What stands at a document's name now, as a clause to follow "has changed on disk": the words
// of its folder's drift (Drift, when its name leads elsewhere), "it is a symbolic link of user
// ... to ...", "it is a named pipe of user ..."; empty when a file of its own stands there.
std::string standingNowWords(const std::string& Path, const std::string& Drift);

}  // namespace filecmds
