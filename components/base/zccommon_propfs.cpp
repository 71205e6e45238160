// A text or string-list property opened like a file, and the file system of one property.
#include "components/base/zccommon_propfs.h"

#include "components/base/vovadeviru_funcs.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_designer.h"
#include "platform/classes/sysutils.h"

#include <map>

// Presents one property's text as a stream, and that stream as the sole file of a file system.
// TPropFileSystem holds a component and a property name, and GetFileStream hands both to a new
// TPropStream, which loads the text when opened for reading and stores it when destroyed after
// opening for writing. The component can also be set by its name in a process-wide table that maps
// components and names both ways. The table and the file system both rely on free notifications to
// drop a component that goes away.
QOR_IMPLEMENT_CLASS(TPropStream, TMemoryStream, "Zccommon") {}
QOR_IMPLEMENT_CLASS(TPropFileSystem, TFileSystem, "Zccommon")
{
    b.Str("ComponentPtr", &TPropFileSystem::GetComponentPtr, &TPropFileSystem::SetComponentPtr);
    b.Str("PropName", &TPropFileSystem::GetPropName, &TPropFileSystem::SetPropName);
}

// ---- the table of live components ----------------------------------------------------------

namespace {

// Watches every component entered and forgets it when it is freed.
class TLiveComponents : public TComponent {
public:
    TLiveComponents() : TComponent(nullptr) {}

    std::string nameOf(TComponent* c)
    {
        const auto it = names_.find(c);
        if (it != names_.end()) return it->second;
        // The serial is raised first, so the first component becomes "$00000001". It never counts
        // back, so a freed component's name is not handed to another.
        const std::string name = "$" + IntToHex(++serial_, 8);
        names_[c] = name;
        components_[name] = c;
        // Without this link the table would keep a dangling pointer, since entries are erased only
        // in Notification.
        c->FreeNotification(this);
        return name;
    }

    TComponent* find(const std::string& name) const
    {
        const auto it = components_.find(name);
        return it == components_.end() ? nullptr : it->second;
    }

    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove) return;
        const auto it = names_.find(AComponent);
        if (it == names_.end()) return;
        // The name is read through the iterator, so this entry must go before names_.erase
        // invalidates it.
        components_.erase(it->second);
        names_.erase(it);
    }

private:
    uint64_t serial_ = 0;
    std::map<TComponent*, std::string> names_;
    std::map<std::string, TComponent*> components_;
};

// Never freed: components freed at the program's end still find it.
TLiveComponents& live()
{
    static auto* table = new TLiveComponents();
    return *table;
}

}  // namespace

std::string LiveComponentName(TComponent* Component)
{
    return Component ? live().nameOf(Component) : std::string();
}

TComponent* FindLiveComponent(const std::string& Name) { return live().find(Name); }

// ---- TPropStream ---------------------------------------------------------------------------

TPropStream::TPropStream(TPersistent* Instance, uint16_t Mode, const std::string& PropName)
    : instance_(Instance), propName_(PropName), mode_(Mode & 3)
{
    // Raises for an unsuitable property; the constructor has then not finished, so the destructor
    // does not run and nothing is written back.
    UpdatePropInfo();
    // Mode 1 starts empty, so a stream opened with it and freed untouched sets the property to an
    // empty text.
    if (mode_ == 0 || mode_ == 2) {
        const std::string text = GetPropValue();
        WriteBuffer(text.data(), int64_t(text.size()));
        SetPosition(0);
    }
}

TPropStream::~TPropStream()
{
    if (mode_ == 0) return;
    // An exception leaving a destructor would end the program.
    try {
        SetPropValue(std::string(data_.begin(), data_.end()));
    } catch (const std::exception&) {
        // The property vanished meanwhile; there is nothing to write back to.
    }
}

// Runs again before each read and write, because the string list behind the property may have been
// replaced since. The cached pointers are cleared first and propInfo_ is set last, so a failed
// check leaves it null.
void TPropStream::UpdatePropInfo()
{
    propInfo_ = nullptr;
    lines_ = nullptr;
    if (!instance_ || propName_.empty()) BadPropInfo();
    const TPropInfo* p = GetPropInfo(instance_, propName_);
    if (!p) BadPropInfo();
    if (p->Kind() == tkClass) {
        lines_ = dynamic_cast<TStrings*>(GetObjectProp(instance_, p));
        // A null object fails the cast too, so a property that holds no list is refused as well.
        if (!lines_) BadPropInfo();
    } else if (p->Kind() != tkString) {
        BadPropInfo();
    }
    propInfo_ = p;
}

std::string TPropStream::GetPropValue()
{
    UpdatePropInfo();
    return lines_ ? lines_->Text() : GetStrProp(instance_, propInfo_);
}

void TPropStream::SetPropValue(const std::string& Text)
{
    UpdatePropInfo();
    if (lines_)
        lines_->SetText(Text);
    else
        SetStrProp(instance_, propInfo_, Text);
    DesignerModified(instance_);
}

void TPropStream::BadPropInfo() { throw Exception("Error in property stream"); }

// ---- TPropFileSystem -----------------------------------------------------------------------

TPropFileSystem::TPropFileSystem(TComponent* AOwner) : TFileSystem(AOwner)
{
    // Any filer ID of this class comes from an instance: from then on it can be read back.
    static const bool registered = (SafeRegisterClass(TPropFileSystem::StaticClass()), true);
    (void)registered;
}

// Goes through SetComponent so that the component keeps no notification link to a destroyed file
// system.
TPropFileSystem::~TPropFileSystem() { SetComponent(nullptr); }

void TPropFileSystem::SetComponent(TComponent* Value)
{
    if (Value == component_) return;
    if (component_) component_->RemoveFreeNotification(this);
    component_ = Value;
    if (component_) component_->FreeNotification(this);
}

std::string TPropFileSystem::GetComponentPtr() const { return LiveComponentName(component_); }

void TPropFileSystem::SetComponentPtr(const std::string& Text) { SetComponent(FindLiveComponent(Text)); }

TStream* TPropFileSystem::GetFileStream(const std::string&, uint16_t Mode)
{
    if (!component_) Error("Component doesn't exist");
    return new TPropStream(component_, Mode, propName_);
}

bool TPropFileSystem::FileExists(const std::string&)
{
    // Makes the same checks as TPropStream::UpdatePropInfo, but answers false where that one
    // raises.
    if (!component_ || propName_.empty()) return false;
    const TPropInfo* p = GetPropInfo(component_, propName_);
    if (!p) return false;
    if (p->Kind() == tkString) return true;
    return p->Kind() == tkClass && dynamic_cast<TStrings*>(GetObjectProp(component_, p)) != nullptr;
}

void TPropFileSystem::Notification(TComponent* AComponent, TOperation Operation)
{
    TFileSystem::Notification(AComponent, Operation);
    // Only the component is forgotten: the references to this file system belong to those
    // who asked for it, and they release them.
    if (Operation == opRemove && AComponent == component_) component_ = nullptr;
}
