// The file side of printing, shared by the editor view and the tree view: where a typed name
// or the default points, whether an existing file may be replaced, the file a print form's OK
// accepts, the reason a file cannot be printed to, and a name given to the printer for one
// job only.
#pragma once

#include <QString>

#include <string>

class QPrinter;

// Whether the printer writes a file (PDF) instead of going to a printer.
bool PrintsToFile(const QPrinter& Printer);

// The file a name typed for printing stands for: "~/" is the home folder, and a name without a
// folder is in the home folder, where the default file is. Empty for a blank name.
std::string TypedPrintFile(const std::string& Typed);

// An existing file is replaced only when the person says so; where nobody can answer, it is kept.
bool MayReplacePrintFile(const std::string& Path);

// The file a print form's OK accepts for a typed name; empty when the form is to stay open on
// the name: a blank name or a folder (the person is told why), or a file not to be replaced.
std::string AcceptedPrintFile(const std::string& Typed);

// The message for a file the printer could not open: "Cannot print to the file "...": " and
// why (its folder is missing or closed, or the file is).
std::string CannotPrintToFileText(const std::string& Path);

// The file to print to for one job only: the printer keeps its own name for the next one. An
// empty name leaves the printer's.
class TScopedPrintFile {
public:
    TScopedPrintFile(QPrinter& Printer, const std::string& Name);
    ~TScopedPrintFile();
    TScopedPrintFile(const TScopedPrintFile&) = delete;
    TScopedPrintFile& operator=(const TScopedPrintFile&) = delete;

private:
    QPrinter& printer_;
    const QString old_;
};
