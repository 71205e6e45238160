// The folder browser: TZcPathDialog and QueryDir over the desktop's folder chooser.
//
// The chooser itself is a window, so it lives with the window library, which installs it
// (InstallFolderChooser in zccommon_pathdialog.h); the program does so at start-up. Without a
// chooser (no window system) Execute answers false. Browsing for computers or printers, and
// roots that are no folder here (network, printers, control panel, recycle bin), have no
// counterpart: Execute answers false and shows nothing.
#pragma once

#include "platform/classes/persistent.h"

#include <cstdint>
#include <string>

// clang-format off
enum TZcPathDialogFlag : uint8_t {
    pdfBrowseForComputer, pdfBrowseForPrinter, pdfDontGoBelowDomain, pdfReturnfsAncestors, pdfReturnOnlyFSDirs
};
using TZcPathDialogFlags = uint8_t;  // a set: bit (1 << flag)
enum TZcPathDialogRoot : uint8_t {
    pdrNone, pdrBitBucket, pdrControls, pdrDesktop, pdrDesktopDirectory, pdrDrives, pdrFonts, pdrNetHood,
    pdrNetwork, pdrPersonal, pdrPrinters, pdrPrograms, pdrRecent, pdrSendto, pdrStartmenu, pdrStartup,
    pdrTemplates
};
// clang-format on

class TZcPathDialog;

// What shows a path dialog: a window of the window library, or a script in tests.
class TZcFolderChooser {
public:
    virtual ~TZcFolderChooser() = default;
    // Shows the chooser for Dialog (its Title and ParentWnd), starting at Start; answers true
    // with the chosen folder.
    virtual bool Choose(TZcPathDialog* Dialog, const std::string& Start, std::string& Folder) = 0;
    // Selects Folder in the chooser while it is shown.
    virtual void Select(const std::string& Folder) { (void)Folder; }
};

// The chooser in force (null: none); the caller keeps ownership. Answers the previous one.
TZcFolderChooser* SetFolderChooser(TZcFolderChooser* Chooser);
TZcFolderChooser* FolderChooser();

class TZcPathDialog : public TComponent {
    QOR_CLASS(TZcPathDialog)
public:
    explicit TZcPathDialog(TComponent* AOwner);

    TZcPathDialogFlags GetFlags() const { return flags_; }
    void SetFlags(TZcPathDialogFlags v) { flags_ = v; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& v) { title_ = v; }
    const std::string& GetSelectedItem() const { return selectedItem_; }
    // Stored without one trailing '/' (the root folder stays "/"); an empty value stands for
    // the current folder. While the chooser is shown, it selects the folder there.
    void SetSelectedItem(const std::string& Value);
    TZcPathDialogRoot GetRoot() const { return root_; }
    void SetRoot(TZcPathDialogRoot v) { root_ = v; }

    // The folder a root stands for; empty for a root that is no folder here.
    static std::string RootFolder(TZcPathDialogRoot Root);

    // Shows the chooser, starting at SelectedItem (or the root's folder when it is empty);
    // true with SelectedItem the chosen folder.
    bool Execute();

    uint32_t ParentWnd = 0;
    bool IsShown() const { return shown_; }

private:
    TZcPathDialogFlags flags_ = 1 << pdfReturnOnlyFSDirs;
    std::string title_, selectedItem_;
    TZcPathDialogRoot root_ = pdrNone;
    bool shown_ = false;
};

// A path dialog with Caption as its title, starting at Folder; true with Folder the chosen one.
bool QueryDir(const std::string& Caption, std::string& Folder, uint32_t ParentWnd);
