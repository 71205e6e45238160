#include "components/base/visual/zccommon_printfile.h"

#include "platform/classes/sysutils.h"
#include "platform/controltext.h"
#include "platform/heldfolder.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_edits.h"
#include "platform/visual/stdctrls_label.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

namespace {

// Whether another user's entry at the leaf is one this user may not replace: in a sticky folder
// (a shared /tmp, an upload folder) only the entry's owner, the folder's owner or the superuser
// may. Asking whether to replace it would offer a Yes that cannot work.
bool ownerOnly(const HeldName& At, const struct stat& st)
{
    const uid_t me = ::geteuid();
    struct stat folder;
    return me != 0 && st.st_uid != me && ::fstat(At.folder.fd(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
           folder.st_uid != me;
}

// Why the name cannot be printed to at all, in a sentence; empty when it can.
std::string printFileProblem(const std::string& Path, const HeldName& At)
{
    if (!At.ok()) {
        if (writeError(Path) != 0) return CannotPrintToFileText(Path);
        return "Cannot print to the file " + quotedName(Path) + ": it " + At.refusal + ".";
    }
    struct stat st;
    if (!statLeaf(At, &st)) return std::string();
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return "Cannot print to the file " + quotedName(Path) + ": it is " + entryInWords(At, st) +
               ", not a regular file.";
    if (ownerOnly(At, st))
        return "Cannot print to the file " + quotedName(Path) + ": it cannot be replaced (what stands there is " +
               entryInWords(At, st) + ", and only its owner may replace it in this folder).";
    return std::string();
}

}  // namespace

bool MayReplacePrintFile(const std::string& Path)
{
    const HeldName at = holdName(Path);
    if (const std::string problem = printFileProblem(Path, at); !problem.empty()) {
        uiService().messageBox(0, "Print", problem, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    struct stat st;
    if (!statLeaf(at, &st)) return true;
    if (!at.link.foreign) {
        // The person's own links were followed: the name is the file they lead to.
        const WriteTarget link = inspectWriteTarget(Path);
        return uiService().messageBox(0, "Print",
                                      "The file " + quotedName(Path) + " already exists" +
                                          (link.link ? ": it is " + linkDescription(link) : std::string()) +
                                          ". Do you want to replace it?",
                                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    // Another user's link: Yes puts a file of the person's own in the link's place; the file
    // it names is never written.
    return uiService().messageBox(0, "Print",
                                  "The file " + quotedName(Path) + " already exists: it is " +
                                      linkDescription(at.link) +
                                      ", which that user put there. Do you want to replace it? Your file takes "
                                      "the link's place; " +
                                      (at.link.target.empty() ? std::string("nothing it points to")
                                                              : quotedName(at.link.target)) +
                                      " is not changed.",
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

std::string AcceptedPrintFile(const std::string& Typed)
{
    const std::string file = TypedPrintFile(Typed);
    std::string problem;
    if (file.empty())
        problem = "Enter the name of the file to print to.";
    else if (QFileInfo(QString::fromStdString(file)).isDir())
        problem = "\"" + file + "\" is a folder. Enter the name of the file to print to.";
    // What stands at the name, and whose, comes before the system's bare reason: another
    // user's pipe the person may not write is told as that, not as "Permission denied".
    else if (problem = printFileProblem(file, holdName(file)); problem.empty() && writeError(file) != 0)
        problem = CannotPrintToFileText(file);
    if (!problem.empty()) {
        uiService().messageBox(0, "Print", problem, MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    return MayReplacePrintFile(file) ? file : std::string();
}

void ShowPrintFailure(const std::string& Why) { uiService().messageBox(0, "Print", Why, MB_OK | MB_ICONEXCLAMATION); }

std::string CannotPrintToFileText(const std::string& Path)
{
    const int err = writeError(Path);
    return "Cannot print to the file \"" + Path +
           "\": " + (err ? std::strerror(err) : "the file could not be written") + ".";
}

TScopedPrintFile::TScopedPrintFile(QPrinter& Printer, const std::string& Name)
    : printer_(Printer), old_(Printer.outputFileName())
{
    path_ = !Name.empty() ? Name : PrintsToFile(Printer) ? old_.toStdString() : std::string();
    if (path_.empty()) return;
    at_ = holdName(path_);
    if (const std::string problem = printFileProblem(path_, at_); !problem.empty()) throw Exception(problem);
    const char* tmp = ::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/qor-print-XXXXXX";
    if (!::mkdtemp(folder.data()))
        throw Exception("Cannot print to the file \"" + path_ + "\": no private folder to print in (" +
                        std::strerror(errno) + ").");
    private_ = folder;
    printer_.setOutputFileName(QString::fromStdString(private_ + "/print.pdf"));
}

TScopedPrintFile::~TScopedPrintFile()
{
    printer_.setOutputFileName(old_);
    if (private_.empty()) return;
    ::unlink((private_ + "/print.pdf").c_str());
    ::rmdir(private_.c_str());
}

void TScopedPrintFile::Finish()
{
    if (private_.empty()) return;
    // The printer closed its file when the job ended.
    const int printed = ::open((private_ + "/print.pdf").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (printed < 0 && errno == ENOENT) return;  // nothing was printed: the name stays as it was
    if (printed < 0)
        throw Exception("Cannot print to the file \"" + path_ + "\": the printed pages are gone (" +
                        std::strerror(errno) + ").");
    HeldWrite file;
    const bool done = file.create(at_, 0666) && file.copyFrom(printed) && file.commit();
    ::close(printed);
    if (!done) throw Exception("Cannot print to the file \"" + path_ + "\": it " + file.words() + ".");
}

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
