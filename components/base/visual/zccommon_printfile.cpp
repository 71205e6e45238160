#include "components/base/visual/zccommon_printfile.h"

#include "platform/uiservice.h"
#include "platform/writetarget.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_edits.h"
#include "platform/visual/stdctrls_label.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace qor::platform;

bool PrintsToFile(const QPrinter& Printer) { return Printer.outputFormat() == QPrinter::PdfFormat; }

std::string TypedPrintFile(const std::string& Typed)
{
    QString n = QString::fromStdString(Typed).trimmed();
    if (n.isEmpty()) return {};
    if (n == "~" || n.startsWith("~/")) n = QDir::homePath() + n.mid(1);
    return QDir::cleanPath(QDir::home().absoluteFilePath(n)).toStdString();
}

namespace {

// Why Path cannot be written (its folder missing or closed, or the file closed), 0 when it can.
int writeError(const std::string& Path)
{
    const std::string folder = QFileInfo(QString::fromStdString(Path)).absolutePath().toStdString();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
    if (::access(Path.c_str(), F_OK) == 0 && ::access(Path.c_str(), W_OK) != 0) return errno;
    return 0;
}

}  // namespace

bool MayReplacePrintFile(const std::string& Path)
{
    struct stat st;
    if (::lstat(Path.c_str(), &st) != 0) return true;
    const WriteTarget link = inspectWriteTarget(Path);
    if (!link.foreign)
        return uiService().messageBox(0, "Print",
                                      "The file \"" + Path + "\" already exists" +
                                          (link.link ? ": it is " + linkDescription(link) : std::string()) +
                                          ". Do you want to replace it?",
                                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    // Another user's link: the printer would write the file it names. Yes puts a file of the
    // person's own in the link's place, and the printer writes that.
    if (uiService().messageBox(0, "Print",
                               "The file \"" + Path + "\" already exists: it is " + linkDescription(link) +
                                   ", which that user put there. Do you want to replace it? Your file takes "
                                   "the link's place; " +
                                   (link.target.empty() ? std::string("nothing it points to")
                                                        : "\"" + link.target + "\"") +
                                   " is not changed.",
                               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    if (replaceLinkWithNewFile(Path, 0666)) return true;
    uiService().messageBox(0, "Print",
                           "Cannot print to the file \"" + Path + "\": the link could not be replaced (" +
                               std::strerror(errno) + ").",
                           MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::string AcceptedPrintFile(const std::string& Typed)
{
    const std::string file = TypedPrintFile(Typed);
    std::string problem;
    if (file.empty())
        problem = "Enter the name of the file to print to.";
    else if (QFileInfo(QString::fromStdString(file)).isDir())
        problem = "\"" + file + "\" is a folder. Enter the name of the file to print to.";
    else if (writeError(file) != 0)
        problem = CannotPrintToFileText(file);
    if (!problem.empty()) {
        uiService().messageBox(0, "Print", problem, MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    return MayReplacePrintFile(file) ? file : std::string();
}

std::string CannotPrintToFileText(const std::string& Path)
{
    const int err = writeError(Path);
    return "Cannot print to the file \"" + Path +
           "\": " + (err ? std::strerror(err) : "the file could not be written") + ".";
}

TScopedPrintFile::TScopedPrintFile(QPrinter& Printer, const std::string& Name)
    : printer_(Printer), old_(Printer.outputFileName())
{
    if (!Name.empty()) printer_.setOutputFileName(QString::fromStdString(Name));
}

TScopedPrintFile::~TScopedPrintFile() { printer_.setOutputFileName(old_); }

void ShowPrintDestination(TLabel* Label, TEdit* FileEdit, bool ToFile, const std::string& PrinterOrFile,
                          int PrinterWidth)
{
    FileEdit->SetVisible(ToFile);
    const int left = Label->GetLeft(), top = Label->GetTop(), height = Label->GetHeight();
    if (ToFile) {
        Label->SetBounds(left, top, 88, height);
        Label->ShowAccelChar = true;
        Label->SetCaption("Print to &file:");
        Label->FocusControl = FileEdit;
        FileEdit->SetText(PrinterOrFile);
    } else {
        // A printer's name is shown as it reads, ampersands included.
        Label->SetBounds(left, top, PrinterWidth, height);
        Label->ShowAccelChar = false;
        Label->SetCaption("Printer: " + PrinterOrFile);
        Label->FocusControl = nullptr;
    }
}

std::string AcceptPrintDestination(TCustomForm* Form, TEdit* FileEdit)
{
    if (!FileEdit->GetVisible()) return {};
    // A name that is no file, or a file the person does not want replaced, keeps the form open
    // on the name.
    std::string file = AcceptedPrintFile(FileEdit->GetText());
    if (file.empty()) {
        Form->SetModalResult(mrNone);
        Form->SetActiveControl(FileEdit);
    }
    return file;
}

bool RunPrinterSetupFromForm(TPrinterSetupDialog* Setup, TLabel* Label, TEdit* FileEdit, int PrinterWidth)
{
    QPrinter& printer = ProcessPrinter();
    if (FileEdit->GetVisible()) {
        const std::string file = TypedPrintFile(FileEdit->GetText());
        if (!file.empty()) printer.setOutputFileName(QString::fromStdString(file));
    }
    if (!Setup->Execute()) return false;
    if (PrintsToFile(printer)) {
        const std::string file = printer.outputFileName().toStdString();
        ShowPrintDestination(Label, FileEdit, true, file.empty() ? FileEdit->GetText() : file, PrinterWidth);
    } else {
        ShowPrintDestination(Label, FileEdit, false, printer.printerName().toStdString(), PrinterWidth);
    }
    return true;
}
