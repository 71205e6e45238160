// The verb dispatcher: registered verbs bound to menu items, speed buttons and buttons of a form.
#include "components/base/visual/zccommon_verbs.h"

#include "components/base/zcsystem_broadcast.h"
#include "components/base/zcsystem_procparam.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"

#include <algorithm>

// Connects named verbs to the components that trigger them. Setting an item's verb name or
// component looks up the verb's procedures and the assign procedure of the component's class;
// UpdateControl then asks for the state and lets the assign procedure write it, and the click
// handler, into the component. Broadcast messages reach the dispatcher through Dispatch and either
// refresh states or repeat the lookup. An item counts as bound only while its AssignProc is set,
// and removal notices clear pointers to components that are going away.
QOR_IMPLEMENT_CLASS(TVerbListItem, TZcNamedItem, "Zccommon")
{
    b.Str("VerbName", &TVerbListItem::GetVerbName, &TVerbListItem::SetVerbName);
    b.Obj("VerbComp", &TVerbListItem::GetVerbComp, &TVerbListItem::SetVerbComp, &TComponent::StaticClass);
}
QOR_IMPLEMENT_CLASS(TVerbList, TZcNamedItems, "Zccommon") {}
QOR_IMPLEMENT_CLASS(TVerbDispatcher, TComponent, "Zccommon")
{
    b.Obj("VerbList", &TVerbDispatcher::GetVerbList, &TVerbDispatcher::SetVerbList, &TVerbList::StaticClass);
}

namespace {

const char* const AssignVerbKey = "AssignVerb";
const char* const AssignVerbProcParam = "AssignVerb.VerbProc";
// Used as it stands by a verb without a state procedure. It also differs from the 0 a new item
// starts with, so the first update of such a verb reaches the control.
const TVerbStates DefaultVerbState = vsVisible | vsEnabled;

TNotifyEvent clickOf(TVerbListItem* Item)
{
    return Item->ClearHandler ? TNotifyEvent() : TNotifyEvent(Item, &TVerbListItem::VerbOnClick);
}

void assignMenuItem(TComponent* Component, TVerbListItem* Item)
{
    auto* m = static_cast<TMenuItem*>(Component);
    const TVerbStates s = Item->VerbStates;
    if (m->Visible != bool(s & vsVisible)) m->Visible = s & vsVisible;
    m->Enabled = s & vsEnabled;
    m->Checked = s & vsChecked;
    m->OnClick = clickOf(Item);
}

// Serves both speed buttons and buttons. vsChecked has no effect here; only the menu procedure
// passes it on.
void assignControl(TComponent* Component, TVerbListItem* Item)
{
    auto* c = static_cast<TControl*>(Component);
    const TVerbStates s = Item->VerbStates;
    c->SetVisible(s & vsVisible);
    c->SetEnabled(s & vsEnabled);
    c->OnClick = clickOf(Item);
}

// Shared by all dispatchers, so that only the first one constructed registers the assign
// procedures.
bool assignProcsRegistered = false;

}  // namespace

void RegisterAssignVerbProc(TClass AClass, TAssignVerbProc Proc)
{
    RegisterClassExt(AClass, {AssignVerbKey, AssignVerbProcParam}, {Variant(true), ParamFromProc(Proc)});
}

// ---- TVerbListItem -----------------------------------------------------------------------------

TVerbListItem::TVerbListItem(TCollection* Collection) : TZcNamedItem(Collection) {}

TVerbListItem::~TVerbListItem()
{
    VerbStates = 0;
    // Makes clickOf answer an empty event and makes UpdateControl skip its comparison of states,
    // so it must be set before the call below.
    ClearHandler = true;
    // The control keeps no click handler that points at a freed item.
    if (verbComp_ && !(verbComp_->ComponentState() & csDestroying)) UpdateControl();
    if (verbComp_)
        if (auto* owner = dynamic_cast<TComponent*>(OwnerObject())) verbComp_->RemoveFreeNotification(owner);
}

TPersistent* TVerbListItem::OwnerObject() { return GetCollection() ? GetCollection()->GetOwner() : nullptr; }

void TVerbListItem::SetVerbName(const std::string& Value)
{
    const size_t first = Value.find_first_not_of(" \t\r\n");
    const size_t last = Value.find_last_not_of(" \t\r\n");
    // A name of blanks only becomes empty, which unbinds the item. Trimming comes before the
    // comparison, so " Copy " over "Copy" causes no new lookup.
    const std::string trimmed =
        first == std::string::npos ? std::string() : Value.substr(first, last - first + 1);
    if (trimmed == verbName_) return;
    verbName_ = trimmed;
    UpdateVerbObject();
}

void TVerbListItem::SetVerbComp(TComponent* Value)
{
    if (Value == verbComp_) return;
    verbComp_ = Value;
    // The owner asks to be told when the component is freed; its Notification then clears
    // verbComp_, which would otherwise dangle.
    if (Value)
        if (auto* owner = dynamic_cast<TComponent*>(OwnerObject())) Value->FreeNotification(owner);
    UpdateVerbObject();
}

void TVerbListItem::UpdateVerbObject()
{
    // While the dispatcher is being designed, name and component are stored but nothing is looked
    // up.
    if (auto* owner = dynamic_cast<TComponent*>(OwnerObject());
        owner && (owner->ComponentState() & csDesigning))
        return;
    // Cleared before the lookup, so that a verb or class no longer found leaves no pointer to its
    // old procedures. UpdateControl and VerbOnClick return at once on null. DesignGroup keeps its
    // value from the last successful lookup.
    StateProc = nullptr;
    ExecuteProc = nullptr;
    AssignProc = nullptr;
    if (verbName_.empty() || !verbComp_) return;
    TObjectParamListItem* assign = GetItemInherited(verbComp_->ClassType(), {AssignVerbKey}, {Variant(true)});
    TGetVerbStateProc state = nullptr;
    TExecuteVerbProc execute = nullptr;
    TObjectParamListItem* verb = GetVerbProcAddr(verbName_, state, execute);
    // Both halves are needed. The procedures wait in locals until then, so an item is never left
    // half bound.
    if (!assign || !verb) return;
    StateProc = state;
    ExecuteProc = execute;
    DesignGroup = verb->Group;
    AssignProc = ProcFromParam<TAssignVerbProc>(assign->GetParamByName(AssignVerbProcParam));
    UpdateControl();
}

void TVerbListItem::UpdateControl()
{
    if (!AssignProc) return;
    TVerbStates state = DefaultVerbState;
    if (StateProc) StateProc(state);
    // While the item is destroyed the control is always reached, so that it loses its click
    // handler whatever state the verb answers.
    if (state == VerbStates && !ClearHandler) return;
    // Must be stored before the call below, because the assign procedures read the state from the
    // item.
    VerbStates = state;
    if (verbComp_) AssignProc(verbComp_, this);
}

void TVerbListItem::VerbOnClick(TObject*)
{
    if (!ExecuteProc) return;
    IDEBeginUpdate();
    try {
        // The bracket is closed on an exception too; left open, it would keep UpdateControls from
        // doing anything.
        ExecuteProc();
    } catch (...) {
        IDEEndUpdate();
        throw;
    }
    IDEEndUpdate();
}

std::string TVerbListItem::GetDisplayName()
{
    std::string name = verbComp_ ? verbComp_->GetName() + " - " + verbName_ : verbName_;
    // Gives "Button1 - Copy" for a bound item; the inherited name serves only when both component
    // and verb name are missing.
    return name.empty() ? TZcNamedItem::GetDisplayName() : name;
}

// ---- TVerbList, TVerbDispatcher ----------------------------------------------------------------

TVerbList::TVerbList(TComponent* AOwner) : TZcNamedItems(AOwner, TVerbListItem::StaticClass()) {}

TVerbDispatcher::TVerbDispatcher(TComponent* AOwner) : TComponent(AOwner), verbList_(nullptr)
{
    if (!assignProcsRegistered) {
        assignProcsRegistered = true;
        RegisterAssignVerbProc(TMenuItem::StaticClass(), assignMenuItem);
        RegisterAssignVerbProc(TSpeedButton::StaticClass(), assignControl);
        RegisterAssignVerbProc(TButton::StaticClass(), assignControl);
    }
    // The list must exist before the dispatcher is registered, since a broadcast walks it at once.
    verbList_ = new TVerbList(this);
    RegisterNotifier(this);
    InitIDENotifier();
}

TVerbDispatcher::~TVerbDispatcher()
{
    // Comes before the list is deleted, so that no broadcast can walk freed items.
    UnregisterNotifier(this);
    delete verbList_;
}

void TVerbDispatcher::UpdateControls()
{
    if (IDEUpdateCount > 0) return;
    if (ComponentState() & (csLoading | csReading | csDestroying | csDesigning)) return;
    for (int i = 0; i < verbList_->Count(); ++i) verbList_->GetItem(i)->UpdateControl();
}

void TVerbDispatcher::UpdateVerbObjects(int Group)
{
    for (int i = 0; i < verbList_->Count(); ++i) {
        TVerbListItem* item = verbList_->GetItem(i);
        // A negative Group also reaches items whose earlier lookup failed, which is how a newly
        // loaded package gets its verbs bound.
        if (Group < 0 || item->DesignGroup == Group) item->UpdateVerbObject();
    }
}

void TVerbDispatcher::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The constructor starts with a null list, so a notice arriving before the list is built is
    // ignored.
    if (Operation != opRemove || !verbList_) return;
    for (int i = 0; i < verbList_->Count(); ++i) {
        TVerbListItem* item = verbList_->GetItem(i);
        // Several items may name the same component, so the loop runs on after a match.
        if (item->GetVerbComp() == AComponent) item->SetVerbComp(nullptr);
    }
}

void TVerbDispatcher::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
        case CM_PROPCHANGED:
        case CM_IDECHANGED: UpdateControls(); return;
        case CM_PACKAGELOADED: UpdateVerbObjects(-1); return;
        case CM_FREEEDITGROUP: UpdateVerbObjects(int(Message.WParam)); return;
        default: TComponent::Dispatch(Message); return;
    }
}
