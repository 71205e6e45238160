// The item context menu of the shell controls, its commands, the Send To submenu and the file
// clipboard.
#include "shell/sxcontextmenu.h"

#include "platform/heldfolder.h"
#include "platform/smallfile.h"
#include "platform/uiservice.h"
#include "shell/sxfileops_ui.h"
#include "shell/sxshellutils.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <sstream>

namespace {

// One row of the menu table. The offset is both what InvokeCommand switches on and, added to the
// caller's first number, the data of the menu action. The verb names the command to programs, the
// help text is the hint that SxMenuHint hands out.
struct Command {
    int offset;
    const char* verb;
    const char* caption;
    const char* help;
};

// In menu order; a null verb is a separator.
const Command Commands[] = {
    {sxcmdOpen, "open", "&Open", "Opens the selected items."},
    {sxcmdExplore, "explore", "E&xplore", "Shows the selected folder."},
    {-1, nullptr, nullptr, nullptr},
    {sxcmdCut, "cut", "Cu&t", "Moves the selected items to the clipboard."},
    {sxcmdCopy, "copy", "&Copy", "Copies the selected items to the clipboard."},
    {sxcmdPaste, "paste", "&Paste", "Puts the files on the clipboard here."},
    {-1, nullptr, nullptr, nullptr},
    {sxcmdLink, "link", "Create &Link", "Makes a link to the selected items."},
    {sxcmdDelete, "delete", "Mo&ve to Trash", "Moves the selected items to the trash."},
    {sxcmdRename, "rename", "Rena&me", "Renames the selected item."},
    {-1, nullptr, nullptr, nullptr},
    {sxcmdProperties, "properties", "P&roperties", "Shows the properties of the selected items."},
};

// Separator rows are passed over by the verb test, so asking for -1 answers null and not the first
// separator.
const Command* commandAt(int offset)
{
    for (const Command& c : Commands)
        if (c.verb && c.offset == offset) return &c;
    return nullptr;
}

// Adds a slash only where one is needed: "/a" and "b" give "/a/b", "/" and "b" give "/b", and an
// empty folder gives the bare name.
std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isDir(const std::string& path) { return ShellIsFolder(path); }

// The folder at Path, each missing folder on the way made (as the user-folder tools make them),
// walked and held through the door: another user's link on the way makes and holds nothing.
qor::platform::HeldFolder makeFolders(const std::string& path)
{
    // The walk starts at the root whatever the path begins with, so a caller has to make sure the
    // path is absolute before it calls.
    qor::platform::HeldFolder at = qor::platform::holdFolder("/");
    size_t from = 0;
    // For "/home/u/x" the parts are "", "home", "u" and "x"; the empty one is skipped. After the
    // last part from lies past the end and the loop stops. It also stops as soon as a step could
    // not be held, and the caller then receives a folder that is not held.
    while (at.held() && from < path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part.empty() || part == ".") continue;
        // The name is made relative to the folder already held, not by its full path, so a folder
        // swapped further up cannot redirect it. EEXIST is the normal case of a folder that is
        // there already; ".." is only stepped into, never made.
        if (part != ".." && ::mkdirat(at.fd(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return qor::platform::HeldFolder();
        at = qor::platform::holdFolderIn(at, part);
    }
    return at;
}

// The comparison is case-sensitive and goes by the name alone; whether the file really holds a
// desktop entry shows only when desktopEntryKeys reads it.
bool isDesktopEntry(const std::string& path)
{
    return path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0;
}

// The keys of a desktop entry's main group. The entry is read once, without blocking, and only
// when it is a regular file of a desktop entry's size: raises EOleError with the reason else.
std::map<std::string, std::string> desktopEntryKeys(const std::string& path)
{
    std::map<std::string, std::string> keys;
    const qor::platform::SmallFile file =
        qor::platform::readSmallFile(path, qor::platform::DesktopFileMaxBytes);
    if (!file.ok) throw EOleError("\"" + path + "\" cannot be used: it " + file.reason + ".");
    std::istringstream in(file.text);
    std::string line;
    bool main = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each group header switches main on or off, so keys of other groups, such as an action's
        // own Exec, do not overwrite those of the main group.
        if (!line.empty() && line[0] == '[') main = line == "[Desktop Entry]";
        const auto eq = line.find('=');
        if (!main || line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        auto trim = [](std::string t) {
            const auto b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        };
        // Only the first "=" splits the line: "Exec = env A=1 view" gives the key "Exec" and the
        // value "env A=1 view". A key that occurs twice keeps its last value.
        keys[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return keys;
}

// A link's address as a local path: a file URL or an absolute path; "" for anything else.
std::string localPathOfUrl(const std::string& url)
{
    if (!url.empty() && url[0] == '/') return url;
    const QUrl u(QString::fromStdString(url));
    return u.isLocalFile() ? u.toLocalFile().toStdString() : std::string();
}

// Cuts at the last dot only, so "a.tar.gz" becomes "a.tar". A name whose only dot comes first,
// like ".x", is kept whole and never becomes empty.
std::string withoutExtension(const std::string& name)
{
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The one list behind the Send To functions: SxListSendTo refills it and SxSendToItemAt reads it
// by index. An index is therefore good only until the next listing.
std::vector<std::string>& sendToItems()
{
    static std::vector<std::string> items;
    return items;
}

char32_t upper(char32_t c)
{
    return c < 128 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : QChar::toUpper(c);
}

// Goes through UCS-4 so that a character outside the basic plane counts as one and not as half a
// surrogate pair. An empty name gives 0.
char32_t firstChar(const std::string& name)
{
    const QString s = QString::fromStdString(name);
    return s.isEmpty() ? 0 : s.toUcs4().front();
}

// Answers letters typed in the Send To submenu: select or run the matching entry.
class SendToKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the key from QMenu, which would otherwise apply its own letter handling
    // on top. Returning false leaves the key to the menu.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Arrows, Escape, Return and the space bar carry no visible text and must reach the menu,
        // or it could not be used from the keyboard.
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;
        std::vector<std::string> names;
        const QList<QAction*> actions = menu->actions();
        // SxFillSendToMenu doubled each "&" for display; that is undone here so that the real
        // first character is compared. Names and actions run in parallel, so the index in the
        // answer fits both.
        for (QAction* a : actions) names.push_back(a->text().replace("&&", "&").toStdString());
        // With nothing highlighted indexOf gives -1, which is raised to 0.
        const int highlighted = std::max<int>(0, static_cast<int>(actions.indexOf(menu->activeAction())));
        const TSxMenuCharAnswer answer = SxSendToMenuChar(names, highlighted, text.toUcs4().front());
        if (answer.Code == 1) {
            menu->close();
            return true;
        }
        menu->setActiveAction(actions[answer.Index]);
        if (answer.Code == 2) {
            // The Return key passes through this same filter again. It is built without text, so
            // the test above lets it through to the menu, which then triggers the entry just made
            // active.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        }
        return true;
    }
};

}  // namespace

// ---- the menu object ----

TSxContextMenu::TSxContextMenu(IShellFolderPtr Folder, std::vector<PItemIDList> Items)
    : folder_(std::move(Folder)), items_(std::move(Items))
{
    // The items are identified relative to the folder, so each needs the folder's absolute list in
    // front before it can be turned into a path.
    const PItemIDList base = folder_ ? folder_->AbsoluteIdList() : PItemIDList();
    // Stays true when there are no items at all, which is why QueryContextMenu tests for the
    // background as well before it offers Explore.
    allFolders_ = true;
    for (const PItemIDList& item : items_) {
        paths_.push_back(ShellPathOfIdList(ConcatIdLists(base, item)));
        allFolders_ = allFolders_ && isDir(paths_.back());
    }
    // With no items the menu is the folder's background menu and the folder's own path stands in,
    // so that Open and Properties have something to work on. Hence paths_ can hold one entry while
    // items_ is empty; commands that must not touch the folder itself test items_.
    if (items_.empty() && folder_) paths_.push_back(folder_->Path());
}

// A single selected folder receives the files inside itself; with a file or several items selected
// they go into the folder being shown. Without a folder object the answer may be empty, and
// pasting is then not offered.
std::string TSxContextMenu::PasteFolder() const
{
    if (paths_.size() == 1 && isDir(paths_[0])) return paths_[0];
    return folder_ ? folder_->Path() : std::string();
}

// Walks the table and adds the commands that fit the selection, the clipboard and Flags. The
// number returned is the same whatever was left out.
int TSxContextMenu::QueryContextMenu(QMenu* Menu, int First, uint32_t Flags)
{
    std::vector<std::string> clip;
    bool cut = false;
    const bool canPaste = SxClipboardFiles(clip, cut) && !PasteFolder().empty();
    const bool background = items_.empty();
    bool separator = false;
    for (const Command& c : Commands) {
        if (!c.verb) {
            separator = true;
            // A separator is only remembered here and drawn before the next command that is really
            // added. On the background Link, Delete and Rename are skipped, so the separators on
            // either side of them yield one line, and none can end up first or last.
            continue;
        }
        if (c.offset == sxcmdExplore && (!allFolders_ || background)) continue;
        if (background && c.offset != sxcmdPaste && c.offset != sxcmdOpen && c.offset != sxcmdProperties)
            continue;
        // Rename needs the caller's word that it can edit a label, and exactly one path, since a
        // label edit concerns one item.
        if (c.offset == sxcmdRename && (!(Flags & SxCmfCanRename) || paths_.size() != 1)) continue;
        if (separator && !Menu->isEmpty()) Menu->addSeparator();
        separator = false;
        QAction* a = Menu->addAction(QString::fromUtf8(c.caption));
        // The number stored is what SxTrackPopup returns; take First off again before passing it
        // to InvokeCommand or GetCommandString.
        a->setData(First + c.offset);
        if (c.offset == sxcmdPaste) a->setEnabled(canPaste);
        if (c.offset == DefaultCommand()) {
            QFont bold = a->font();
            bold.setBold(true);
            a->setFont(bold);
            Menu->setDefaultAction(a);
        }
        if (c.offset == sxcmdOpen && !background) {
            // The Send To submenu follows the open commands; it is listed when it opens.
            QMenu* sub = Menu->addMenu("Se&nd To");
            // Stands in until the submenu is first shown; SxFillSendToMenu clears it along with
            // the rest on each opening.
            QAction* placeholder = sub->addAction("(empty)");
            placeholder->setEnabled(false);
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub] { SxFillSendToMenu(sub); });
            // The filter is a child of the submenu and is deleted with it.
            sub->installEventFilter(new SendToKeys(sub));
        }
    }
    return sxcmdProperties + 1;
}

// For an unknown offset the answer is false and Text keeps what it held.
bool TSxContextMenu::GetCommandString(int Offset, bool Help, std::string& Text) const
{
    const Command* c = commandAt(Offset);
    if (!c) return false;
    Text = Help ? c->help : c->verb;
    return true;
}

// Works on the paths gathered when the object was made. S_FALSE means there was nothing to do or
// the control has to act itself, E_FAIL that a file operation did not succeed, and E_INVALIDARG
// that the offset is no command.
HRESULT TSxContextMenu::InvokeCommand(int Offset)
{
    switch (Offset) {
        case sxcmdOpen:
        case sxcmdExplore:
            for (const std::string& p : paths_) {
                // A folder goes to the control's own handler when one is set, so that it opens in
                // place. Files, and folders without a handler, go to the desktop's opener.
                if (isDir(p) && OnOpenFolder)
                    OnOpenFolder(p);
                else
                    qor::platform::uiService().openDocument(p);
            }
            return S_OK;
        case sxcmdCut:
        case sxcmdCopy:
            // Tests items_ and not paths_: on the background paths_ holds the shown folder, which
            // would otherwise be put on the clipboard itself.
            if (items_.empty()) return S_FALSE;
            SxSetClipboardFiles(paths_, Offset == sxcmdCut);
            return S_OK;
        case sxcmdPaste: {
            std::vector<std::string> files;
            bool cut = false;
            // The clipboard is read afresh because it can have changed since the menu was built,
            // and because a caller may come here without any menu.
            if (!SxClipboardFiles(files, cut) || PasteFolder().empty()) return S_FALSE;
            TSxFileOperation op;
            op.Kind = cut ? sxfoMove : sxfoCopy;
            op.Sources = files;
            op.TargetFolder = PasteFolder();
            const TSxFileOpReport r = SxRunFileOperation(op);
            // What was cut is now here: the clipboard no longer offers it.
            if (cut && r.Ok()) QGuiApplication::clipboard()->clear();
            return r.Ok() ? S_OK : E_FAIL;
        }
        case sxcmdLink:
        case sxcmdDelete: {
            if (items_.empty()) return S_FALSE;
            TSxFileOperation op;
            op.Kind = Offset == sxcmdLink ? sxfoLink : sxfoTrash;
            op.Sources = paths_;
            // For a link this is where the new links are put: the folder being shown, even when
            // the selected item is itself a folder.
            op.TargetFolder = folder_ ? folder_->Path() : std::string();
            return SxRunFileOperation(op).Ok() ? S_OK : E_FAIL;
        }
        case sxcmdRename: return S_FALSE;  // the control edits the label
        case sxcmdProperties: SxShowProperties(paths_); return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CreateItemContextMenu(const IShellFolderPtr& Folder, const std::vector<PItemIDList>& Items,
                              uint32_t Flags, int First, std::unique_ptr<TSxContextMenu>& Menu,
                              std::unique_ptr<QMenu>& Popup)
{
    // Both results are emptied first and set only at the very end, so a caller never sees one
    // without the other after a failure.
    Menu.reset();
    Popup.reset();
    if (!Folder) return E_FAIL;
    auto menu = std::make_unique<TSxContextMenu>(Folder, Items);
    for (const std::string& p : menu->Paths())
        if (p.empty()) return E_FAIL;  // a virtual item has no file commands
    auto popup = std::make_unique<QMenu>();
    menu->QueryContextMenu(popup.get(), First, Flags);
    Menu = std::move(menu);
    Popup = std::move(popup);
    return S_OK;
}

// Runs a command by its verb, ignoring case. A throwaway menu is built so that the rules of
// QueryContextMenu decide what is on offer: "cut" on a background is not in it and answers
// S_FALSE. A disabled Paste is still found, and InvokeCommand then checks the clipboard itself.
HRESULT DoContextMenuCommand(TSxContextMenu& Menu, const std::string& Verb)
{
    QMenu popup;
    Menu.QueryContextMenu(&popup, SxFirstShellCommand, SxCmfExplore);
    const QString wanted = QString::fromStdString(Verb);
    for (QAction* a : popup.actions()) {
        const int id = a->data().toInt();
        std::string verb;
        if (id < SxFirstShellCommand || !Menu.GetCommandString(id - SxFirstShellCommand, false, verb))
            continue;
        if (QString::fromStdString(verb).compare(wanted, Qt::CaseInsensitive) == 0)
            return DoContextMenuCommand(Menu, id - SxFirstShellCommand);
    }
    return S_FALSE;
}

HRESULT DoContextMenuCommand(TSxContextMenu& Menu, int Offset) { return Menu.InvokeCommand(Offset); }

// Held in a variable so that it can be replaced, for instance where no popup can be run. The call
// blocks until the menu closes; 0 means nothing was chosen.
std::function<int(QMenu*, QPoint)> SxTrackPopup = [](QMenu* Popup, QPoint Screen) {
    QAction* chosen = Popup->exec(Screen);
    return chosen ? chosen->data().toInt() : 0;
};

std::string SxMenuHint(const TSxContextMenu& Menu, int Identifier)
{
    std::string help;
    if (Identifier < SxFirstShellCommand ||
        !Menu.GetCommandString(Identifier - SxFirstShellCommand, true, help))
        return "";
    return help;
}

// ---- Send To ----

static void prepareSendToFolder()
{
    const std::string folder = ShellSpecialFolderPlace(csidlSendTo);
    struct stat st;
    // Goes on only when nothing at all is there, so a Send To folder the user has emptied is not
    // filled again. errno belongs to the failed ShellLookAt just before it; no other call may come
    // between the two.
    if (folder.empty() || folder[0] != '/' || ShellLookAt(folder, st, false) || errno != ENOENT) return;
    const qor::platform::HeldFolder sendTo = makeFolders(folder);
    if (!sendTo.held()) return;
    // A new account starts with one target that works: the desktop folder (made when missing,
    // as the user-folder tools do), under its own name.
    const std::string home = ShellHomeDirectory();
    const std::string desktop = ShellXdgUserDir("DESKTOP");
    if (desktop.empty() || desktop[0] != '/' || !makeFolders(desktop).held()) return;
    // "/home/u/Desktop" gives an entry called "Desktop". When the desktop is the home folder
    // itself, the last part would be the account's name, so "Home" is used instead.
    const std::string name = desktop == home ? "Home" : desktop.substr(desktop.rfind('/') + 1);
    if (!name.empty()) ::symlinkat(desktop.c_str(), sendTo.fd(), name.c_str());
}

// Reads the folder anew on each call and returns a reference to the shared list, whose contents
// change with the next call. Copy it to keep it. A folder that cannot be held or opened gives an
// empty list.
const std::vector<std::string>& SxListSendTo()
{
    std::vector<std::string>& items = sendToItems();
    items.clear();
    prepareSendToFolder();
    const std::string folder = ShellGetSpecialFolderPath(0, csidlSendTo);
    const qor::platform::HeldFolder held = qor::platform::holdFolder(folder);
    // Opens a second descriptor on the held folder, because fdopendir takes over the one it is
    // given and closedir closes it; the held one must stay untouched.
    const int fd = held.held() ? ::openat(held.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fd >= 0 ? ::fdopendir(fd) : nullptr, ::closedir);
    // When fdopendir fails it has not taken the descriptor, so it is closed here.
    if (!dir && fd >= 0) ::close(fd);
    while (dirent* e = dir ? ::readdir(dir.get()) : nullptr) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        // A folder of its own is no entry; a link to one is.
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        items.push_back(name);
    }
    // readdir returns names in no useful order. Menu numbers and indexes both follow this sorting.
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return items;
}

void SxFillSendToMenu(QMenu* Sub)
{
    Sub->clear();
    const std::string folder = ShellGetSpecialFolderPath(0, csidlSendTo);
    // Numbers start at 1 so that 0 can go on meaning that nothing was chosen: number 1 is index 0
    // for SxSendToItemAt. A count still at 1 after the loop means there were no entries.
    int id = 1;
    for (const std::string& name : SxListSendTo()) {
        PItemIDList list;
        QIcon icon;
        if (SUCCEEDED(ShellIdListOfPath(join(folder, name), list)))
            icon = QIcon::fromTheme(QString::fromStdString(ShellIconNameOfIdList(list, false)));
        QAction* a = Sub->addAction(icon, QString::fromStdString(withoutExtension(name)).replace("&", "&&"));
        a->setData(id++);
    }
    if (id == 1) Sub->addAction("(empty)")->setEnabled(false);
}

// Finds the next entry after the highlighted one that begins with the letter, wrapping round. With
// "Desktop", "Docs" and "Mail" and the first highlighted, "d" counts two matches and answers index
// 1 with code 3, select only; "d" once more wraps to index 0. "m" has one match and answers index
// 2 with code 2, select and run.
TSxMenuCharAnswer SxSendToMenuChar(const std::vector<std::string>& Names, int Highlighted, char32_t Ch)
{
    const int n = static_cast<int>(Names.size());
    const char32_t want = upper(Ch);
    int count = 0;
    for (const std::string& name : Names)
        if (upper(firstChar(name)) == want) ++count;
    if (!count || n == 0) return {};
    const int start = (Highlighted >= 0 && Highlighted < n) ? Highlighted : 0;
    // Runs up to n inclusive, so the highlighted entry is tried last. Without that final step a
    // letter matching only that entry would find nothing.
    for (int step = 1; step <= n; ++step) {
        const int i = (start + step) % n;
        if (upper(firstChar(Names[i])) == want) return {i, count > 1 ? 3 : 2};
    }
    return {};
}

namespace {
// Starts a Send To entry's program: the keys of a desktop entry already read, else (null) an
// executable, which must be the file `Looked` describes when that is given.
void openWithApplication(const std::string& Entry, const std::map<std::string, std::string>* Keys,
                         const std::vector<std::string>& Paths, const struct stat* Looked = nullptr);
}  // namespace

void SxSendToItem(const std::string& Name, const std::vector<std::string>& Paths)
{
    const std::string folder = ShellGetSpecialFolderPath(0, csidlSendTo);
    const std::string entry = join(folder, Name);
    struct stat st;
    // This first look does not follow a link, so it tells a missing entry from a link whose target
    // is missing. A slash in the name is refused, since it would lead to a place other than the
    // Send To folder itself.
    if (folder.empty() || Name.empty() || Name.find('/') != std::string::npos ||
        !ShellLookAt(entry, st, false))
        throw EOleError("The Send To entry \"" + Name + "\" is not there any more.");
    // The second look follows the link, so from here on st describes what the entry leads to. A
    // link to a folder therefore counts as a folder below.
    if (!ShellLookAt(entry, st, true)) {
        const std::string refused = SxTakeLookRefusal();
        if (!refused.empty())
            throw EOleError("The Send To entry \"" + Name + "\" is not followed: " + refused + ".");
        throw EOleError("The Send To entry \"" + Name + "\" leads nowhere.");
    }
    std::string target;
    std::map<std::string, std::string> keys;
    if (S_ISDIR(st.st_mode)) {
        target = entry;
    } else if (isDesktopEntry(entry)) {
        keys = desktopEntryKeys(entry);
        // An entry of type Link is a copy target and must lead to a local folder. Entries of other
        // types leave target empty and are started as programs with the keys already read.
        auto type = keys.find("Type");
        if (type != keys.end() && type->second == "Link") {
            auto url = keys.find("URL");
            target = url == keys.end() ? std::string() : localPathOfUrl(url->second);
            if (target.empty() || !isDir(target))
                throw EOleError("\"" + entry + "\" is no link to a folder.");
        }
    }
    if (!target.empty()) {
        TSxFileOperation op;
        op.Kind = sxfoCopy;
        op.Sources = Paths;
        op.TargetFolder = target;
        SxRunFileOperation(op);
        return;
    }
    // The entry read above is the one started: it is not read a second time, and a program
    // started is the file looked at.
    openWithApplication(entry, isDesktopEntry(entry) ? &keys : nullptr, Paths, &st);
}

void SxOpenWithApplication(const std::string& Entry, const std::vector<std::string>& Paths)
{
    std::map<std::string, std::string> keys;
    if (isDesktopEntry(Entry)) keys = desktopEntryKeys(Entry);
    // Nobody has looked at the file beforehand, so no stat is passed and holdProgram has nothing
    // to compare with.
    openWithApplication(Entry, isDesktopEntry(Entry) ? &keys : nullptr, Paths);
}

namespace {

void openWithApplication(const std::string& Entry, const std::map<std::string, std::string>* Keys,
                         const std::vector<std::string>& Paths, const struct stat* Looked)
{
    std::string program = Entry;
    std::vector<std::string> args;
    // Tells whether the Exec line said where the files go. If it did not, or there is no Exec
    // line, they are added after the other arguments.
    bool filesPlaced = false;
    if (Keys) {
        // The Exec line of the desktop entry, with the file codes replaced by the paths.
        const std::map<std::string, std::string>& keys = *Keys;
        auto found = keys.find("Exec");
        const std::string exec = found == keys.end() ? std::string() : found->second;
        if (exec.empty()) throw EOleError("\"" + Entry + "\" names no program.");
        std::istringstream words(exec);
        std::string word;
        std::vector<std::string> argv;
        // "view --new %F" with the paths /a and /b starts view with "--new", "/a", "/b"; plain
        // "view" gets "/a", "/b" by the rule further down.
        while (words >> word) {
            if (word == "%f" || word == "%u") {
                // Without paths the code simply disappears, so the program is not handed an empty
                // argument.
                if (!Paths.empty()) argv.push_back(Paths.front());
                filesPlaced = true;
            } else if (word == "%F" || word == "%U") {
                argv.insert(argv.end(), Paths.begin(), Paths.end());
                filesPlaced = true;
            } else if (word.size() == 2 && word[0] == '%') {
                // "%%" stands for a percent sign. Other two-character codes are dropped, so that
                // the program does not receive them as text.
                if (word[1] == '%') argv.push_back("%");
            } else {
                argv.push_back(word);
            }
        }
        // A line made up only of dropped codes is not empty as text but leaves no words, and
        // front() below needs at least one.
        if (argv.empty()) throw EOleError("\"" + Entry + "\" names no program.");
        program = argv.front();
        args.assign(argv.begin() + 1, argv.end());
        Looked = nullptr;  // the look was the entry's, not its program's
    }
    if (!filesPlaced) args.insert(args.end(), Paths.begin(), Paths.end());
    // A program named by its path is held through the door as it is checked, and that file is
    // the one started: another user who swaps the name or a folder on the way after the check
    // does not choose what runs as the person. A bare name is the system's, found along PATH.
    if (!Keys || program.find('/') != std::string::npos) {
        std::string why;
        const qor::platform::HeldProgram held = qor::platform::holdProgram(program, &why, Looked);
        if (!held.held()) {
            const std::string named =
                Keys ? "The program \"" + program + "\" of \"" + Entry + "\"" : "\"" + Entry + "\"";
            if (why == "is not a program") throw EOleError(named + " is not a program.");
            throw EOleError(named + " is not started: it " + why + ".");
        }
        // The held program is passed on, not its path, so the file checked is the file started.
        if (!qor::platform::uiService().startProgram(held, args))
            throw EOleError("The program of \"" + Entry + "\" could not be started.");
        return;
    }
    if (!qor::platform::uiService().startProgram(program, args))
        throw EOleError("The program of \"" + Entry + "\" could not be started.");
}

}  // namespace

// Index counts from 0 in the list as SxListSendTo last filled it; anything outside it gives an
// empty name, which SxSendToItem reports as an entry no longer there.
std::string SxSendToItemAt(int Index)
{
    const std::vector<std::string>& items = sendToItems();
    return Index >= 0 && Index < static_cast<int>(items.size()) ? items[static_cast<size_t>(Index)] : "";
}

// ---- the clipboard ----

QMimeData* SxFilesMimeData(const std::vector<std::string>& Paths, bool Cut)
{
    // The caller receives ownership; SxSetClipboardFiles passes it straight on to the clipboard.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = Cut ? "cut" : "copy";
    QString text;
    for (const std::string& p : Paths) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(p));
        urls.push_back(url);
        gnome += "\n" + url.toEncoded();
        if (!text.isEmpty()) text += "\n";
        text += QString::fromStdString(p);
    }
    data->setUrls(urls);
    data->setData("x-special/gnome-copied-files", gnome);
    data->setText(text);
    return data;
}

bool SxFilesFromMimeData(const QMimeData* Data, std::vector<std::string>& Paths, bool& Cut)
{
    Paths.clear();
    Cut = false;
    if (!Data) return false;
    QList<QUrl> urls;
    // This format is asked first because it alone tells a cut from a copy. Files that arrive only
    // as a URL list are taken as copied.
    if (Data->hasFormat("x-special/gnome-copied-files")) {
        const QList<QByteArray> lines = Data->data("x-special/gnome-copied-files").split('\n');
        Cut = !lines.isEmpty() && lines.front().trimmed() == "cut";
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) urls.push_back(QUrl::fromEncoded(lines[i].trimmed()));
    } else if (Data->hasUrls()) {
        urls = Data->urls();
    }
    for (const QUrl& u : urls)
        if (u.isLocalFile()) Paths.push_back(u.toLocalFile().toStdString());
    // URLs that are not local files were left out above, so a clipboard holding only web addresses
    // answers false. Cut may still be true then and means nothing.
    return !Paths.empty();
}

void SxSetClipboardFiles(const std::vector<std::string>& Paths, bool Cut)
{
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(SxFilesMimeData(Paths, Cut));
}

bool SxClipboardFiles(std::vector<std::string>& Paths, bool& Cut)
{
    return SxFilesFromMimeData(QGuiApplication::clipboard()->mimeData(), Paths, Cut);
}
