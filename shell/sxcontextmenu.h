// The item context menu of the shell controls, its commands by verb, the Send To submenu and
// the file clipboard.
//
// Commands sit in the popup from identifier 1000, so that a chosen identifier minus 1000 is the
// command's offset; offset 18 is rename, which the controls do by editing the label. The Send
// To submenu is listed from the Send To folder each time it opens, with identifiers 1 to n.
// Cut and copy put "text/uri-list" and "x-special/gnome-copied-files" on the clipboard, which
// desktop file managers read, and paste reads both back.
#pragma once

#include "shell/sxnamespace.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

inline constexpr int SxFirstShellCommand = 1000;
inline constexpr int SxLastShellCommand = 0x7FFF;
inline constexpr int SxRenameOffset = 18;
// Query flags of a menu: 4 for every menu, 16 when renaming is allowed.
inline constexpr uint32_t SxCmfExplore = 4;
inline constexpr uint32_t SxCmfCanRename = 16;

// The offsets of the menu's commands.
enum TSxShellCommand {
    sxcmdOpen = 0,
    sxcmdExplore = 1,
    sxcmdCut = 8,
    sxcmdCopy = 9,
    sxcmdPaste = 10,
    sxcmdLink = 16,
    sxcmdDelete = 17,
    sxcmdRename = SxRenameOffset,
    sxcmdProperties = 19
};

// The context-menu object of some items of one folder, or of the folder itself (no items).
class TSxContextMenu {
public:
    TSxContextMenu(IShellFolderPtr Folder, std::vector<PItemIDList> Items);

    // Fills Menu with the commands from identifier First (and the Send To submenu for items);
    // answers the number of identifiers used.
    int QueryContextMenu(QMenu* Menu, int First, uint32_t Flags);
    // The verb ("open", "copy", ...) or the help text of the command at an offset.
    bool GetCommandString(int Offset, bool Help, std::string& Text) const;
    HRESULT InvokeCommand(int Offset);
    int DefaultCommand() const { return sxcmdOpen; }

    const std::vector<std::string>& Paths() const { return paths_; }
    // Where paste and a new link go: the one folder item, else the folder itself.
    std::string PasteFolder() const;
    // A folder to open goes here (the control navigates); without it the desktop opens it.
    std::function<void(const std::string& Path)> OnOpenFolder;

private:
    IShellFolderPtr folder_;
    std::vector<PItemIDList> items_;
    std::vector<std::string> paths_;
    bool allFolders_ = false;
};

// Asks Folder for the items' menu and fills a new popup from identifier First; E_FAIL (and
// nothing made) when an item has no file-system path.
HRESULT CreateItemContextMenu(const IShellFolderPtr& Folder, const std::vector<PItemIDList>& Items,
                              uint32_t Flags, int First, std::unique_ptr<TSxContextMenu>& Menu,
                              std::unique_ptr<QMenu>& Popup);
// Runs the command with the verb (compared ignoring case); S_FALSE when the menu has none.
HRESULT DoContextMenuCommand(TSxContextMenu& Menu, const std::string& Verb);
HRESULT DoContextMenuCommand(TSxContextMenu& Menu, int Offset);

// Shows a popup at a screen point and answers the chosen identifier (0 when dismissed).
// Tests replace it to look at the menu and choose.
extern std::function<int(QMenu* Popup, QPoint Screen)> SxTrackPopup;
// The help text of a highlighted menu identifier ("" for Send To items, submenus and none).
std::string SxMenuHint(const TSxContextMenu& Menu, int Identifier);

// ---- Send To ----

// The entries of the Send To folder, listed again now: no hidden entries and no real folders
// (links to folders count), sorted. They are also kept for SxSendToItemAt. A Send To folder
// that does not exist yet is made, with a link to the desktop folder in it.
const std::vector<std::string>& SxListSendTo();
// The Send To submenu's items for the entries just listed: identifiers 1 to n, the names
// without their extensions.
void SxFillSendToMenu(QMenu* Sub);
// A letter typed in the Send To submenu: the index of the entry after the highlighted one
// (wrapping round) whose name starts with it, ignoring case, with code 3 (select) when several
// entries start with it and 2 (execute) when one does; code 1 (close) and index -1 for none.
struct TSxMenuCharAnswer {
    int Index = -1;
    int Code = 1;
};
TSxMenuCharAnswer SxSendToMenuChar(const std::vector<std::string>& Names, int Highlighted, char32_t Ch);
// Sends files to a Send To entry: a link to a folder, or a desktop entry of the link type
// whose address is a local folder, copies them there; a .desktop application or an executable
// runs with the paths as arguments. Raises EOleError, having done nothing, when the entry is
// gone, leads nowhere or is no program.
void SxSendToItem(const std::string& Name, const std::vector<std::string>& Paths);
// Starts a ".desktop" application (its Exec line, the file codes replaced by the paths) or an
// executable with the paths as arguments; raises EOleError for anything else.
void SxOpenWithApplication(const std::string& Entry, const std::vector<std::string>& Paths);
// The entry of the last listing at an index (from 0); "" when there is none.
std::string SxSendToItemAt(int Index);

// ---- the clipboard ----

// The files as "text/uri-list", "x-special/gnome-copied-files" and plain text.
QMimeData* SxFilesMimeData(const std::vector<std::string>& Paths, bool Cut);
// The local files in data another program offered; false when there are none.
bool SxFilesFromMimeData(const QMimeData* Data, std::vector<std::string>& Paths, bool& Cut);
void SxSetClipboardFiles(const std::vector<std::string>& Paths, bool Cut);
bool SxClipboardFiles(std::vector<std::string>& Paths, bool& Cut);

// ---- properties ----

// Shows the properties of the items; tests replace it.
extern std::function<void(const std::vector<std::string>& Paths)> SxShowProperties;
