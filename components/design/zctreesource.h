// Tree sources: the data behind an object tree (an inspector's component tree, a menu
// editor), registered per object class and edit method so that a tree view can find the
// source for what it shows; and the one list of windows that tree notifications are posted to.
#pragma once

#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"
#include "platform/visual/controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCustomImageList;

// One node of a tree source, as GetItems reports it.
struct TTreeSourceNode {
    intptr_t Id = 0;
    std::string Caption;
    int ImageIndex = -1;
    int StateIndex = -1;
    bool HasChildren = false;
};
using TTreeSourceItemProc = std::function<void(const TTreeSourceNode& Node)>;

class TTreeSource : public TComponent {
    QOR_CLASS(TTreeSource)
public:
    explicit TTreeSource(TComponent* AOwner) : TComponent(AOwner) {}
    virtual void SetSelectedObject(intptr_t Id) = 0;
    virtual void SetTreeLink(TObject* Object) = 0;
    virtual void ObjectInserted(intptr_t Id) = 0;
    virtual TCustomImageList* GetLargeImages() = 0;
    virtual TCustomImageList* GetSmallImages() = 0;
    virtual TCustomImageList* GetStateImages() = 0;
    virtual void SetLargeImages(TCustomImageList* Images) = 0;
    virtual void SetSmallImages(TCustomImageList* Images) = 0;
    virtual void SetStateImages(TCustomImageList* Images) = 0;
    virtual intptr_t GetSelectedObject() = 0;
    virtual TObject* GetTreeLink() = 0;
    virtual void GetItems(intptr_t ParentId, const TTreeSourceItemProc& Proc) = 0;
    virtual void SetCaption(intptr_t Id, const std::string& Text) = 0;
    virtual intptr_t Add(intptr_t Id, const std::string& Text, int AttachMode) = 0;
    virtual void Clear() = 0;
    virtual void Delete(intptr_t Id) = 0;
    virtual bool CanMove(intptr_t Id, intptr_t TargetId, int AttachMode) = 0;
    virtual void MoveTo(intptr_t Id, intptr_t TargetId, int AttachMode) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual TWinControl* GetInspectorControl(intptr_t Id) = 0;
    virtual bool ActionAllowed(intptr_t Id, int Action) = 0;
    virtual std::string GetDisplayName(intptr_t Id) = 0;
    virtual int GetAttrCount() = 0;
    virtual std::string GetAttrName(int Index) = 0;
    virtual std::string GetAttrValue(intptr_t Id, int Index) = 0;
    virtual std::string GetStatusLine(intptr_t Id) = 0;
    virtual bool ValidSource() = 0;
    virtual void Edit(intptr_t Id) = 0;
    virtual int GetSortType() = 0;
    virtual bool HasChild(intptr_t Id) = 0;
    virtual intptr_t GetParentId(intptr_t Id) = 0;
};

// Registers SourceClass as the tree source of ObjectClass for EditMethod.
void RegisterTreeSource(TClass ObjectClass, TClass SourceClass, const std::string& EditMethod);
// The same, and also for the empty edit method.
void RegisterDefaultTreeSource(TClass ObjectClass, TClass SourceClass, const std::string& EditMethod);
// The source of ObjectClass (or its nearest registered ancestor) for EditMethod; null when none.
TClass GetRegisteredTreeSource(TClass ObjectClass, const std::string& EditMethod);

// Windows that hear about tree changes.
class TNotifierListEx : public TObject {
    QOR_CLASS(TNotifierListEx)
public:
    TNotifierListEx() = default;
    void Add(TWinControl* Control);
    void Remove(TWinControl* Control);
    int Count() const { return int(controls_.size()); }
    // Posts the message to every listed window, the last first.
    void PostMessage(uint32_t Message, WPARAM WParam, LPARAM LParam);

private:
    std::vector<TWinControl*> controls_;
};

// The one process-wide list, made on first use.
TNotifierListEx* GetTreeNotifiers();
