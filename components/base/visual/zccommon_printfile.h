// The file side of printing, shared by the editor view and the tree view: where a typed name
// or the default points, whether an existing file may be replaced, the file a print form's OK
// accepts, the reason a file cannot be printed to, and a name given to the printer for one
// job only.
#pragma once

#include "platform/heldfolder.h"

#include <QString>

#include <string>

class QPrinter;
class TCustomForm;
class TEdit;
class TLabel;
class TPrinterSetupDialog;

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

// The destination row of a print form: the label names the printer (as it reads, its
// ampersands included, over PrinterWidth) or, printing to a file, is "Print to &file:" before
// the file's edit holding the name. The label keeps its place and height.
void ShowPrintDestination(TLabel* Label, TEdit* FileEdit, bool ToFile, const std::string& PrinterOrFile,
                          int PrinterWidth);

// The OK step of that row: the file the typed name is accepted as, empty when printing to the
// printer. When the name is not accepted the form stays open (no modal result) on the name.
std::string AcceptPrintDestination(TCustomForm* Form, TEdit* FileEdit);

// The printer set-up run from a print form's Setup button: it opens on the form's file, and
// what is chosen there (the printer, or a file) shows in the destination row at once, so that
// the form's OK prints there. False when the person cancelled the set-up.
bool RunPrinterSetupFromForm(TPrinterSetupDialog* Setup, TLabel* Label, TEdit* FileEdit, int PrinterWidth);

// A print the person started through a print form that was refused or failed once printing
// had begun (the name became something that cannot be printed to, the printer failed), told in a
// box of the print's own, captioned "Print" like the form's other refusals.
void ShowPrintFailure(const std::string& Why);

// The message for a file the printer could not open: "Cannot print to the file "...": " and
// why (its folder is missing or closed, or the file is).
std::string CannotPrintToFileText(const std::string& Path);

// The file to print to for one job only: the printer keeps its own name for the next one. An
// empty name takes the printer's own file, when it prints to one. The name is resolved and its
// folder held at once (an Exception says why it cannot be printed to: another user's link on
// the way, a pipe or a folder at the name); the printer then writes a file in a private folder
// of this process, which nobody else can put a link in, and Finish copies it into a new file in
// the held folder renamed over the name. Nothing reopens the name after the check. Without
// Finish (a print cancelled or failed) the name is left as it was.
class TScopedPrintFile {
public:
    TScopedPrintFile(QPrinter& Printer, const std::string& Name);
    ~TScopedPrintFile();
    TScopedPrintFile(const TScopedPrintFile&) = delete;
    TScopedPrintFile& operator=(const TScopedPrintFile&) = delete;

    // The file the print goes to, as the person named it; empty when printing to a printer.
    const std::string& FileName() const { return path_; }
    // Puts the printed file in place; an Exception says why it could not be.
    void Finish();

private:
    QPrinter& printer_;
    const QString old_;
    std::string path_;
    std::string private_;  // the private folder the printer writes in
    qor::platform::HeldName at_;
};
