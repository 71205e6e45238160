// The verb dispatcher: binds registered verbs (zcsystem_classreg.h) to menu items, speed
// buttons and buttons of a form. Each entry of its list names a verb and a control; the
// dispatcher keeps the control's visibility, enabled state and check mark in step with the
// verb's state and makes a click on the control execute the verb.
#pragma once

#include "components/base/vovadeviru_nameditems.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_nameditems.h"

#include <string>

class TVerbListItem;

// Applies a verb state to a component of one class (and binds its click to the item).
using TAssignVerbProc = void (*)(TComponent* Component, TVerbListItem* Item);
// Registers the assign procedure of a component class (found for its descendants too).
void RegisterAssignVerbProc(TClass AClass, TAssignVerbProc Proc);

// Broadcast messages the dispatcher answers.
const uint32_t CM_PROPCHANGED = 2026;    // a property changed: update the controls
const uint32_t CM_PACKAGELOADED = 2040;  // a package was loaded: re-bind every verb
const uint32_t CM_IDECHANGED = 2045;     // the design environment changed: update the controls
const uint32_t CM_FREEEDITGROUP = 2058;  // a design group is freed (WParam): re-bind its verbs

class TVerbListItem : public TZcNamedItem {
    QOR_CLASS(TVerbListItem)
public:
    explicit TVerbListItem(TCollection* Collection);
    ~TVerbListItem() override;

    const std::string& GetVerbName() const { return verbName_; }
    // Stored without surrounding blanks; a change re-binds the verb.
    void SetVerbName(const std::string& Value);
    TComponent* GetVerbComp() const { return verbComp_; }
    void SetVerbComp(TComponent* Value);
    // The owner of the item's collection: the dispatcher.
    TPersistent* OwnerObject();

    // Looks the verb and the component class's assign procedure up again and updates the
    // control.
    void UpdateVerbObject();
    // Asks the verb for its state (visible and enabled unless it says otherwise) and applies a
    // changed state to the control.
    void UpdateControl();
    // The bound control's click: runs the verb inside a design-update bracket.
    void VerbOnClick(TObject* Sender);
    std::string GetDisplayName() override;

    TGetVerbStateProc StateProc = nullptr;
    TExecuteVerbProc ExecuteProc = nullptr;
    TAssignVerbProc AssignProc = nullptr;
    int32_t DesignGroup = 0;
    TVerbStates VerbStates = 0;  // the state last applied to the control
    bool ClearHandler = false;   // set while the item is destroyed: the click handler goes

private:
    std::string verbName_;
    TComponent* verbComp_ = nullptr;
};

class TVerbList : public TZcNamedItems {
    QOR_CLASS(TVerbList)
public:
    explicit TVerbList(TComponent* AOwner);
    TVerbListItem* GetItem(int Index) const { return static_cast<TVerbListItem*>(Items(Index)); }
    void SetItem(int Index, TVerbListItem* Value) { GetItem(Index)->Assign(Value); }
};

class TVerbDispatcher : public TComponent {
    QOR_CLASS(TVerbDispatcher)
public:
    explicit TVerbDispatcher(TComponent* AOwner);
    ~TVerbDispatcher() override;

    TVerbList* GetVerbList() const { return verbList_; }
    void SetVerbList(TVerbList* Value) { verbList_->Assign(Value); }
    std::string Version;  // never stored

    // Updates every bound control, unless a design-update bracket is open or the dispatcher is
    // loading, reading, destroyed or designing.
    void UpdateControls();
    // Re-binds the verbs of a design group (all for a negative group).
    void UpdateVerbObjects(int Group);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(TMessage& Message) override;

private:
    TVerbList* verbList_;
};
