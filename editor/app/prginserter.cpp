// The inserter records and the toolbars built from their items.
#include "editor/app/prginserter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <unordered_map>

#include "editor/app/inserteritems.h"
#include "editor/app/prgclass.h"
#include "editor/app/winhelpers.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "toolbars/BarToolbar.h"

// clang-format off
const InserterDefaults InserterTable[3] = {
    {0x400000,  100, 10, 300, "TagInserter",  "Tag Inserter",  "TagInserterMenu",  "taginsertercfg.txt"},
    {0x4000000, 150, 20, 300, "CSSInserter",  "CSS Inserter",  "CSSInserterMenu",  "cssinsertercfg.txt"},
    {0x80,      200, 30, 300, "UserInserter", "User Inserter", "UserInserterMenu", "userinsertercfg.txt"},
};
// clang-format on

inserterclass::~inserterclass()
{
    if (toolbar) {
        TBarToolbar* bar = toolbar;
        toolbar = nullptr;
        bar->Free();
    }
    delete watch_;
    delete items;
    items = nullptr;
}

void inserterclass::Setup(const InserterDefaults& defaults, PointerArrayManager* list)
{
    Kind = defaults.kind;
    Top = defaults.top;
    Left = defaults.left;
    Width = defaults.width;
    BaseName = defaults.baseName;
    Caption = defaults.caption;
    ToolbarName = defaults.toolbarName;
    DefaultFile = defaults.defaultFile;
    owner = list;
}

int deleteInserter(void* item)
{
    delete static_cast<inserterclass*>(item);
    return 1;
}

namespace {

// Clears an inserter's toolbar pointer when something else (its owner, the main window) frees
// the toolbar first.
class ToolbarWatch : public TComponent {
public:
    explicit ToolbarWatch(inserterclass* Inserter) : TComponent(nullptr), inserter_(Inserter) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == inserter_->toolbar) inserter_->toolbar = nullptr;
    }

    // The dock's popup offers to hide the main toolbar; a right click on an inserter ends here
    // instead of reaching it (the inserter's own items and close button hide the inserter).
    void KeepDockPopup(TObject*, TPoint, bool& Handled) { Handled = true; }

private:
    inserterclass* inserter_;
};

int& visibilityFlags()
{
    static int none = 0;
    return prg && prg->intf ? prg->intf->Flags2V45 : none;
}

}  // namespace

InserterWindow& InserterHost()
{
    static InserterWindow host;
    return host;
}

int inserterclass::UpdateToolbar(int Flags)
{
    InserterWindow& host = InserterHost();
    if (Flags & ShowByBit) {
        if (!(visibilityFlags() & Kind)) return UpdateToolbar(Hide);
        if (!toolbar) {
            if (!host.Owner) return -1;
            WindowControl busy(WindowControl::RestoreScreenCursor, dynamic_cast<TCustomForm*>(host.Owner), nullptr);
            busy.SetCursor(crHourGlass);
            if (const int result = LoadInserterConfiguration(items, ConfigFile.getString()); result < 0) {
                // The cleared bit keeps the idle pass from trying again until the person asks.
                visibilityFlags() &= ~Kind;
                // The items read before the failing line are not kept: the toolbar is not made.
                if (items) items->clear(1, 0);
                if (host.LoadFailed) host.LoadFailed(ConfigFile.getString(), result);
                return 0;
            }
            if (host.SavePlaces) host.SavePlaces();
            if (host.Dock) host.Dock->BeginUpdate();
            auto* bar = new (std::nothrow) TBarToolbar(host.Owner);
            if (!bar) {
                if (host.Dock) host.Dock->EndUpdate();
                return -1;
            }
            toolbar = bar;
            if (!watch_) watch_ = new ToolbarWatch(this);
            bar->FreeNotification(watch_);
            bar->OnContextPopup =
                TContextPopupEvent(static_cast<ToolbarWatch*>(watch_), &ToolbarWatch::KeepDockPopup);
            bar->SetName(ToolbarName.getString());
            bar->SetMenuBar(false);
            bar->SetDefaultDock(host.Dock);
            bar->SetCurrentDock(host.Dock);
            bar->SetDockableTo(DockableToAll);
            // A row of its own until the person places it (the saved places, loaded below,
            // win): three inserters on one row would hide most of their menus.
            if (owner) bar->SetDockRow(owner->getPointerIndex(this));
            if (host.Skin) bar->SetSkin(host.Skin);
            bar->OnClose = host.ToolbarClose;
            bar->SetCloseButton(true);
            bar->SetFullSize(false);
            bar->SetProcessShortCuts(false);
            bar->SetHideWhenInactive(true);
            bar->SetCaption(Caption.getString());
            BuildInserterItems(bar, items);
            if (host.LoadPlaces) host.LoadPlaces();
            if (host.Dock) host.Dock->EndUpdate();
        }
        toolbar->SetVisible(true);
        return 0;
    }
    if (Flags & Destroy) {
        if (!toolbar) return 0;
        const int saved = visibilityFlags();
        UpdateToolbar(SavePlaces);
        TBarToolbar* bar = toolbar;
        toolbar = nullptr;
        bar->Free();
        visibilityFlags() = saved;
        return 0;
    }
    if (Flags & SavePlaces) {
        if (host.SavePlaces) host.SavePlaces();
        return 0;
    }
    if ((Flags & Hide) && toolbar) toolbar->SetVisible(false);
    return 0;
}

inserterclass* FindInserterByKind(PointerArrayManager* list, int Kind)
{
    for (int i = 0; list && i < list->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
        if (inserter && inserter->Kind == Kind) return inserter;
    }
    return nullptr;
}

int BuildInserterItems(TBarToolbar* Toolbar, PointerArrayManager* Items)
{
    if (!Toolbar || !Items) return -1;
    InserterWindow& host = InserterHost();
    TBarCustomItem* root = Toolbar->Items();
    root->Clear();
    // The submenus are found by their caption, and the items have no owner component: the
    // submenu that holds an item frees it. Every component an owner takes tells all the owner's
    // others, which made a menu of N items cost N^2.
    std::unordered_map<std::string, TBarCustomItem*> submenus;
    for (int i = 0; i < Items->getCount(); ++i) {
        auto* entry = static_cast<ticlass*>(Items->getPointer(i));
        if (!entry) continue;
        TBarCustomItem*& submenu = submenus[entry->Menu.getString()];
        if (!submenu) {
            auto* made = new (std::nothrow) TBarSubmenuItem(nullptr);
            if (!made) return -2;
            made->SetCaption(entry->Menu.getString());
            root->Add(made);
            submenu = made;
        }
        if (entry->Flags & ticlass::Separator) {
            auto* separator = new (std::nothrow) TBarSeparatorItem(nullptr);
            if (!separator) return -2;
            submenu->Add(separator);
            continue;
        }
        auto* item = new (std::nothrow) TInserterItem(nullptr);
        if (!item) return -2;
        item->SetCaption(entry->Caption.getString());
        item->SetHint(entry->Hint.getString());
        item->OnClick = host.ItemClick;
        item->OnSelect = host.ItemSelect;
        item->Entry = entry;
        submenu->Add(item);
    }
    return 0;
}

namespace {
// The user's own copy of an inserter's file, made by Edit when the program's copy could not be
// written; empty when the user's data folder cannot be had.
std::string userCopyOf(const inserterclass& inserter)
{
    const std::string folder = qor::platform::userDataDir();
    return folder.empty() ? std::string() : folder + "/" + inserter.DefaultFile.getString();
}

// Whether this user may write the entry `leaf` of the held folder ("." for the folder itself).
bool writableAt(const qor::platform::HeldFolder& folder, const std::string& leaf)
{
    return ::faccessat(folder.fd(), leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// Copies the file at `from` to the new file `to` (which must not exist), with the source's
// mode and the owner's reading and writing added. False with *why.
bool copyNew(const qor::platform::HeldName& from, const qor::platform::HeldName& to, std::string& why)
{
    const int in = qor::platform::openLeaf(from, O_RDONLY, nullptr, &why);
    if (in < 0) {
        why = "\"" + from.path + "\" " + why;
        return false;
    }
    struct stat st;
    qor::platform::HeldWrite copy;
    const bool done = ::fstat(in, &st) == 0 && copy.create(to, 0600) &&
                      ::fchmod(copy.fd(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0 && copy.copyFrom(in) &&
                      copy.commit();
    ::close(in);
    if (!done) {
        why = "\"" + to.path + "\" " + (copy.words().empty() ? std::string("cannot be written") : copy.words());
        copy.discard();
    }
    return done;
}
}  // namespace

std::string EditableInserterFile(inserterclass& inserter, std::string* why)
{
    const std::string current = inserter.ConfigFile.getString();
    const qor::platform::HeldName at = qor::platform::holdName(current);
    // Saving writes a new file beside the old one, so the folder must take it too. Another
    // user's link at the name is no file of the person's to edit.
    if (at.ok() && !at.link.foreign && writableAt(at.folder, at.leaf) && writableAt(at.folder, ".")) return current;
    const std::string copy = userCopyOf(inserter);
    if (copy.empty() || copy == current) return {};
    // A copy made before stands in whatever became of the file it was made from.
    const qor::platform::HeldName to = qor::platform::holdName(copy);
    struct stat st;
    const bool there = to.ok() && qor::platform::statLeaf(to, &st);
    std::string words;
    bool ready = there;
    if (!to.ok())
        words = "\"" + copy + "\" " + to.refusal;
    else if (!there && !at.ok())
        words = "\"" + current + "\" " + at.refusal;
    else if (!there)
        ready = copyNew(at, to, words);
    if (!ready) {
        if (why) *why = words;
        return {};
    }
    // A copy made before keeps the person's changes; it is made theirs to write again.
    if (there && S_ISREG(st.st_mode) && (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        (void)::fchmodat(to.folder.fd(), to.leaf.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR, 0);
    inserter.ConfigFile.setString(copy.c_str());
    return copy;
}

int UpdateInserters(PointerArrayManager* list, int flags, const StrStore& installDir)
{
    if (!list) return 0;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
        if (!inserter) continue;
        if (flags & InsertersFillFileNames) {
            if (inserter->ConfigFile.getStringLength() == 0 || inserter->ConfigFile == "/") {
                // A copy the user edited before stands in for the program's file.
                const std::string copy = userCopyOf(*inserter);
                struct stat st;
                if (!copy.empty() && qor::platform::statLeaf(qor::platform::holdName(copy), &st) &&
                    S_ISREG(st.st_mode)) {
                    inserter->ConfigFile.setString(copy.c_str());
                } else {
                    inserter->ConfigFile = installDir;
                    inserter->ConfigFile << "/" << inserter->DefaultFile;
                }
            }
        }
    }
    if (flags & InsertersSavePlaces) {
        if (InserterHost().SavePlaces) InserterHost().SavePlaces();
        return 0;
    }
    for (int i = 0; i < list->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
        if (!inserter) continue;
        if (flags & InsertersShowByBit)
            inserter->UpdateToolbar(inserterclass::ShowByBit);
        else if (flags & InsertersHide)
            inserter->UpdateToolbar(inserterclass::Hide);
    }
    return 0;
}
