// The folder browser (TZcPathDialog, QueryDir) over the folder chooser the window library installs.
#include "components/base/zcapi_pathdialog.h"

#include "platform/classes/typinfo.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <unistd.h>

#include <climits>

namespace {

// Lets the user pick a folder through a chooser that other code installs, and keeps the choice in
// the dialog object. SetFolderChooser must have supplied a chooser before Execute can succeed.
// Execute takes the selected item or else the root folder as the start, marks the dialog as shown
// during the call, and stores the result through SetSelectedItem. QueryDir wraps this in a single
// call. The pointer is shared by all dialogs and is not deleted here.
TZcFolderChooser* chooser = nullptr;

const TTypeInfo TypeInfoPathDialogFlag =
    MakeEnumType("TZcPathDialogFlag", {"pdfBrowseForComputer", "pdfBrowseForPrinter", "pdfDontGoBelowDomain",
                                       "pdfReturnfsAncestors", "pdfReturnOnlyFSDirs"});
// Refers to the flag type above, which must be initialised first; objects in one file are built in
// the order they are written.
const TTypeInfo TypeInfoPathDialogFlags = MakeSetType("TZcPathDialogFlags", &TypeInfoPathDialogFlag);
const TTypeInfo TypeInfoPathDialogRoot =
    MakeEnumType("TZcPathDialogRoot",
                 {"pdrNone", "pdrBitBucket", "pdrControls", "pdrDesktop", "pdrDesktopDirectory", "pdrDrives",
                  "pdrFonts", "pdrNetHood", "pdrNetwork", "pdrPersonal", "pdrPrinters", "pdrPrograms",
                  "pdrRecent", "pdrSendto", "pdrStartmenu", "pdrStartup", "pdrTemplates"});

std::string location(QStandardPaths::StandardLocation Where)
{
    const QString path = QStandardPaths::writableLocation(Where);
    // Qt gives an empty path when it cannot determine the location; the home folder then takes its
    // place.
    return path.isEmpty() ? QDir::homePath().toStdString() : path.toStdString();
}

}  // namespace

QOR_IMPLEMENT_CLASS(TZcPathDialog, TComponent, "Zcapi")
{
    b.Set("Flags", &TypeInfoPathDialogFlags, &TZcPathDialog::GetFlags, &TZcPathDialog::SetFlags)
        .Default(1 << pdfReturnOnlyFSDirs);
    b.Str("Title", &TZcPathDialog::GetTitle, &TZcPathDialog::SetTitle);
    b.Str("SelectedItem", &TZcPathDialog::GetSelectedItem, &TZcPathDialog::SetSelectedItem);
    b.Enum("Root", &TypeInfoPathDialogRoot, &TZcPathDialog::GetRoot, &TZcPathDialog::SetRoot)
        .Default(pdrNone);
}

// Returns the chooser it replaces so that the caller can put it back; null uninstalls the current
// one.
TZcFolderChooser* SetFolderChooser(TZcFolderChooser* Chooser)
{
    TZcFolderChooser* previous = chooser;
    chooser = Chooser;
    return previous;
}

TZcFolderChooser* FolderChooser() { return chooser; }

TZcPathDialog::TZcPathDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TZcPathDialog::SetSelectedItem(const std::string& Value)
{
    // An empty value means the current working folder, and the item stays empty only if that
    // cannot be read.
    if (Value.empty()) {
        char cwd[PATH_MAX];
        selectedItem_ = ::getcwd(cwd, sizeof cwd) ? cwd : std::string();
    } else if (Value.size() > 1 && Value.back() == '/') {
        selectedItem_ = Value.substr(0, Value.size() - 1);
    } else {
        selectedItem_ = Value;
    }
    // While the dialog is open, a change of the item also moves the selection the user sees.
    if (shown_ && chooser) chooser->Select(selectedItem_);
}

std::string TZcPathDialog::RootFolder(TZcPathDialogRoot Root)
{
    switch (Root) {
        case pdrNone:
        case pdrDesktop:
        case pdrDesktopDirectory: return location(QStandardPaths::DesktopLocation);
        case pdrDrives: return "/";
        case pdrPersonal: return location(QStandardPaths::DocumentsLocation);
        case pdrFonts: return location(QStandardPaths::FontsLocation);
        case pdrPrograms:
        case pdrStartmenu:
        case pdrStartup: return location(QStandardPaths::ApplicationsLocation);
        case pdrRecent:
        case pdrSendto:
        case pdrTemplates: return QDir::homePath().toStdString();
        default: return std::string();  // network, printers, control panel, recycle bin
    }
}

bool TZcPathDialog::Execute()
{
    // The shown_ test refuses a second Execute on the same dialog from within the first.
    if (!chooser || shown_) return false;
    if (flags_ & (1 << pdfBrowseForComputer | 1 << pdfBrowseForPrinter)) return false;
    const std::string root = RootFolder(root_);
    // A root without a folder refuses the dialog even when a selected item would give a starting
    // point.
    if (root.empty()) return false;
    std::string folder;
    shown_ = true;
    bool chosen = false;
    try {
        chosen = chooser->Choose(this, selectedItem_.empty() ? root : selectedItem_, folder);
    } catch (...) {
        // Without this reset, an exception from the chooser would make every later Execute return
        // false.
        shown_ = false;
        throw;
    }
    // Cleared before the result is stored, so SetSelectedItem does not send the choice back to the
    // chooser.
    shown_ = false;
    if (!chosen || folder.empty()) return false;
    SetSelectedItem(folder);
    return true;
}

// Folder is both the starting point and the result, and is changed only on success. An empty
// Folder starts at the current working folder, because SetSelectedItem fills it in.
bool QueryDir(const std::string& Caption, std::string& Folder, uint32_t ParentWnd)
{
    TZcPathDialog dialog(nullptr);
    dialog.SetSelectedItem(Folder);
    dialog.SetTitle(Caption);
    dialog.ParentWnd = ParentWnd;
    if (!dialog.Execute()) return false;
    Folder = dialog.GetSelectedItem();
    return true;
}
