// The inserter toolbars on the main window: their items' clicks and highlights, their close
// buttons, the View items that show them, and the Options items that open and reload their
// configuration files.
#include <QTimer>

#include <string>

#include "editor/app/inserteritems.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/app/winhelpers.h"
#include "editor/main/mainform.h"
#include "editor/main/tagcmds.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarToolbar.h"

namespace {

// Set by the start-up once it has shown the inserters; the idle and activate passes keep them
// in step with their bits from then on.
bool started = false;

// Null while the program object or its vol is missing. The loops below test for that and then
// behave as if there were no inserters.
PointerArrayManager* inserterList() { return prg && prg->vol ? prg->vol->inserters : nullptr; }

// Returns a reference so that callers can change bits in place. An inserter's Kind is also its bit
// in this word, which says whether it is to be shown. Without interface settings the change lands
// in a spare variable and no setting is touched.
int& flags2()
{
    static int none = 0;
    return prg && prg->intf ? prg->intf->Flags2V45 : none;
}

// The inserter whose visible toolbar holds Item.
inserterclass* inserterShowing(TBarCustomItem* Item)
{
    PointerArrayManager* list = inserterList();
    for (int i = 0; list && Item && i < list->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
        // A hidden toolbar is passed over, so its items count as belonging to no inserter.
        if (inserter && inserter->toolbar && inserter->toolbar->GetVisible() &&
            inserter->toolbar->Items()->ContainsItem(Item))
            return inserter;
    }
    return nullptr;
}

// The handlers the inserters' toolbars and items call, and the menu commands; owned by the
// main window.
class TInserterCommands : public TComponent {
public:
    explicit TInserterCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}
    ~TInserterCommands() override
    {
        // The host holds handlers bound to this object and callbacks that keep the window's
        // address, so they must go when this object does. If another window has bound itself
        // since, its entries are left alone.
        if (InserterHost().Owner == form_) InserterHost() = InserterWindow{};
    }

    // A click hides the inserter, runs a file command or inserts the entry's text, tested in that
    // order. Items that are no TInserterItem, carry no entry or are separators end the click
    // early.
    void ItemClick(TObject* Sender)
    {
        auto* item = dynamic_cast<TBarCustomItem*>(Sender);
        inserterclass* inserter = inserterShowing(item);
        // ItemSelect may have put the item's hint into the caption; the click brings the
        // inserter's own caption back.
        if (inserter) inserter->toolbar->SetCaption(inserter->Caption.getString());
        if (shuttingDown() || !inserterList()) return;
        auto* entryItem = dynamic_cast<TInserterItem*>(item);
        ticlass* entry = entryItem ? entryItem->Entry : nullptr;
        if (!entry || !inserter || (entry->Flags & ticlass::Separator)) return;
        const int kind = inserter->Kind;
        if (entry->Flags & ticlass::HideInserter) {
            RunInserterCommand(form_, kind, InserterHideCommand);
            return;
        }
        if (entry->Command == ticlass::OpenFile || entry->Command == ticlass::Reload) {
            // Reloading frees the toolbar that holds the clicked item: the command runs once
            // the click has returned.
            TQorQEForm* form = form_;
            // Command and kind are copied by value, since the entry may be gone by the time the
            // timer fires.
            const int command = entry->Command;
            QTimer::singleShot(0, [form, kind, command] {
                // The window may have closed in the meantime. Its address is only compared here,
                // and is used only if it is still the main window or the owner of the host.
                if (QorQEForm == form || (form && InserterHost().Owner == form))
                    RunInserterCommand(form, kind, command);
            });
            return;
        }
        // Only entries with a command of 0 or below go on to insert text.
        if (entry->Command > 0) return;
        StrStore start, end;
        int flags = 0;
        // The entry picks its texts by the kind of document, judged at each click, so one item
        // serves both HTML and XHTML. From here the insertion keeps the rules of the Tags menu:
        // the read-only notice, the wrapped selection and the upper-case option.
        entry->GetInsertion(IsCurrentDocumentXHTML(form_), start, end, flags);
        InsertTagPair(form_, start.getString(), end.getString(), flags);
        FocusControl(form_);
    }

    // While an item is highlighted, the caption of its toolbar shows the item's hint; when the
    // highlight leaves, the inserter's caption returns. A null Sender finds no inserter, so Sender
    // can be used after that test.
    void ItemSelect(TBarCustomItem* Sender, TBarItemViewer*, bool Selecting)
    {
        if (shuttingDown()) return;
        inserterclass* inserter = inserterShowing(Sender);
        if (!inserter) return;
        inserter->toolbar->SetCaption(Selecting ? Sender->GetHint() : std::string(inserter->Caption.getString()));
    }

    // Carries the toolbar's present visibility over to its bit. With the bit left set, the next
    // KeepInsertersInStep would show a closed toolbar again.
    void ToolbarClose(TObject* Sender)
    {
        PointerArrayManager* list = inserterList();
        for (int i = 0; list && i < list->getCount(); ++i) {
            auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
            if (!inserter || !inserter->toolbar || inserter->toolbar != Sender) continue;
            if (inserter->toolbar->GetVisible())
                flags2() |= inserter->Kind;
            else
                flags2() &= ~inserter->Kind;
        }
        form_->UpdateViewChecks();
    }

private:
    TQorQEForm* form_;
};

enum class InserterAction { View, Edit, Reload };

// Ties one menu item to an inserter kind and an action. The window owns it, so it lasts as long as
// the window that is stored in it.
class TInserterBinding : public TComponent {
public:
    TInserterBinding(TQorQEForm* Form, int Kind, InserterAction Action)
        : TComponent(Form), form_(Form), kind_(Kind), action_(Action)
    {}
    void Click(TObject*)
    {
        switch (action_) {
            case InserterAction::View:
                if (shuttingDown()) return;
                // The exclusive or flips the bit of this kind alone. The toolbars are then brought
                // into line with the bits, and the check marks come after that so they show the
                // final flags.
                flags2() ^= kind_;
                UpdateFormInserters(InsertersShowByBit);
                form_->UpdateViewChecks();
                FocusControl(form_);
                break;
            // Both file actions go through the same function as the toolbar's own items, which
            // makes the shutdown check for them.
            case InserterAction::Edit: RunInserterCommand(form_, kind_, ticlass::OpenFile); break;
            case InserterAction::Reload: RunInserterCommand(form_, kind_, ticlass::Reload); break;
        }
    }

private:
    TQorQEForm* form_;
    int kind_;
    InserterAction action_;
};

// A missing menu item is skipped, so callers can pass the result of Form->Item directly.
void bindItem(TQorQEForm* Form, TBarCustomItem* Item, int Kind, InserterAction Action)
{
    if (!Item) return;
    auto* binding = new TInserterBinding(Form, Kind, Action);
    Item->OnClick = TNotifyEvent(binding, &TInserterBinding::Click);
}

TBarCustomItem* addItem(TQorQEForm* Form, TBarCustomItem* Parent, const std::string& Name, const char* Caption)
{
    auto* item = new TBarItem(Form);
    item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
}

// The Options menu's submenus of the three inserters, each with its Edit and Reload items.
void addOptionsItems(TQorQEForm* Form)
{
    TBarCustomItem* options = Form->Item("OptionsMenu");
    if (!options) return;
    struct Row {
        const char* name;  // "OptionsTagInserter": its items add "Edit" and "Reload"
        const char* caption;
        int kind;
    };
    const Row rows[] = {{"OptionsTagInserter", "&Tag Inserter", interfaceclass::TagInserter},
                        {"OptionsCSSInserter", "CSS &Inserter", interfaceclass::CSSInserter},
                        {"OptionsUserInserter", "&User Inserter", interfaceclass::UserInserter}};
    // The new items go behind those already in the menu and nothing is cleared first, so a second
    // call would add a second set.
    options->Add(new TBarSeparatorItem(Form));
    for (const Row& r : rows) {
        auto* sub = new TBarSubmenuItem(Form);
        sub->SetName(r.name);
        sub->SetCaption(r.caption);
        options->Add(sub);
        TBarCustomItem* edit = addItem(Form, sub, std::string(r.name) + "Edit", "&Edit Configuration");
        TBarCustomItem* reload = addItem(Form, sub, std::string(r.name) + "Reload", "&Reload Configuration");
        bindItem(Form, edit, r.kind, InserterAction::Edit);
        bindItem(Form, reload, r.kind, InserterAction::Reload);
        if (r.kind == interfaceclass::TagInserter) {
            edit->SetHint("Edit the configuration file to make your own changes to the Tag Inserter.");
            reload->SetHint("Delete the Tag Inserter and recreate it to reread its configuration.");
        }
    }
}

}  // namespace

// Returns 0 without doing anything while the program object or its vol is missing.
int UpdateFormInserters(int Flags)
{
    if (!prg || !prg->vol) return 0;
    return UpdateInserters(prg->vol->inserters, Flags, prg->vol->InstallDir);
}

void StartInserters()
{
    // Until this is set KeepInsertersInStep does nothing, so an early idle pass cannot bring up
    // toolbars before the start-up reaches this step.
    started = true;
    UpdateFormInserters(InsertersShowByBit);
}

void StopInserters() { started = false; }

void KeepInsertersInStep()
{
    if (started && !shuttingDown()) UpdateFormInserters(InsertersShowByBit);
}

// The flags are tested one by one, so a call may carry several; they take effect in the order
// open, reload, hide.
void RunInserterCommand(TQorQEForm* Form, int Kind, int Flags)
{
    if (shuttingDown() || !Form) return;
    inserterclass* inserter = FindInserterByKind(inserterList(), Kind);
    if (!inserter) return;
    if (Flags & ticlass::OpenFile) {
        std::string why;
        // The document opened is the file named here, which may be a copy in the user's own folder
        // and not the configured file. An empty name means failure. If why then holds "disk full",
        // the notice ends in ": disk full."; if it is empty, the notice ends in a plain full stop.
        const std::string file = EditableInserterFile(*inserter, &why);
        if (file.empty())
            Form->ShowNotice(std::string("The configuration file \"") + inserter->ConfigFile.getString() +
                                 "\" cannot be changed, and no copy of it could be made in your own folder" +
                                 (why.empty() ? std::string(".") : ": " + why + "."),
                             "ZEVE Rezevazev: Configuration Cannot Be Changed", NoticeError);
        else
            Form->AddNewFileTab(nullptr, file.c_str(), 0);
    }
    if (Flags & ticlass::Reload) {
        // The old toolbar has to go before the new one is made. The second call follows the bit of
        // this kind, so reloading does not alter the choice of whether the inserter is shown.
        inserter->UpdateToolbar(inserterclass::Destroy);
        inserter->UpdateToolbar(inserterclass::ShowByBit);
    }
    if (Flags & InserterHideCommand) {
        // The bit is cleared together with hiding the toolbar; otherwise the next pass that goes
        // by the bits would show the inserter again.
        flags2() &= ~Kind;
        inserter->UpdateToolbar(inserterclass::Hide);
        Form->UpdateViewChecks();
        FocusControl(Form);
    }
}

// Fills the host record through which the inserters find the window, its dock and its skin, and
// call back into it. StartInserters makes the toolbars, so the record must be filled by then.
void BindInserterCommands(TQorQEForm* Form)
{
    auto* commands = new TInserterCommands(Form);
    InserterWindow& host = InserterHost();
    host.Owner = Form;
    host.Dock = Form->EditorToolbarDock;
    host.Skin = Form->BarSkin;
    host.ItemClick = TNotifyEvent(commands, &TInserterCommands::ItemClick);
    host.ItemSelect = TBarSelectEvent(commands, &TInserterCommands::ItemSelect);
    host.ToolbarClose = TNotifyEvent(commands, &TInserterCommands::ToolbarClose);
    // This callback and the two below keep the window's address. They are dropped when the
    // TInserterCommands object, which the window owns, empties the host in its destructor.
    host.SavePlaces = [Form] {
        try {
            TBRegSavePositions(Form, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
        } catch (...) {
            // A place that cannot be saved is only a place: the toolbar is made all the same.
        }
    };
    // A failed load is swallowed like a failed save, so no exception reaches the code that asked
    // for the places.
    host.LoadPlaces = [Form] {
        try {
            TBRegLoadPositions(Form, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
        } catch (...) {
        }
    };
    host.LoadFailed = [Form](const char* FileName, int Result) {
        using namespace qor::platform;
        const std::string text =
            std::string("Failed to load inserter configuration file \"") + FileName +
            "\". Make sure that the file exists and that it is in the correct format.\n\n" +
            InserterLoadReason(Result);
        // The box is opened directly and not through ShowNotice, so the status bar keeps its text.
        uiService().messageBox(GetMainWindowHandle(1), "ZEVE Rezevazev: Failed to Load Inserter Configuration", text,
                               MB_ICONERROR | MB_SETFOREGROUND);
        // Read again so that the View menu shows the flags as they stand after the failed load.
        Form->UpdateViewChecks();
    };

    // The kind given here must be the bit that UpdateViewChecks tests for the same item, or the
    // click and the check mark would speak of different inserters.
    bindItem(Form, Form->Item("ViewTagInserter"), interfaceclass::TagInserter, InserterAction::View);
    bindItem(Form, Form->Item("ViewCSSInserter"), interfaceclass::CSSInserter, InserterAction::View);
    bindItem(Form, Form->Item("ViewUserInserter"), interfaceclass::UserInserter, InserterAction::View);
    addOptionsItems(Form);
}
