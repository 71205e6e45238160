// A text or string-list published property opened like a file: TPropStream holds the
// property's text while it is open and writes it back when it is freed; TPropFileSystem is a
// file system whose one "file" is one property of one component.
//
// Components are never addressed by their memory address: ComponentPtr is the name ("$" and
// eight hexadecimal digits) under which the component stands in a table of live components,
// and a component leaves that table when it is freed.
#pragma once

#include "components/base/zcsystem_filesystems.h"
#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"

#include <string>

class TPropStream : public TMemoryStream {
    QOR_CLASS(TPropStream)
public:
    // Mode's low two bits: 0 read, 1 write, 2 read and write. For 0 and 2 the stream starts
    // with the property's text. Raises "Error in property stream" for a missing instance or
    // property, or a property that is neither a text nor a string list. The instance must
    // outlive the stream.
    TPropStream(TPersistent* Instance, uint16_t Mode, const std::string& PropName);
    // For 1 and 2 the whole content becomes the property's value. A property that can no
    // longer be set then is left as it was (a destructor cannot raise).
    ~TPropStream() override;

    TPersistent* Instance() const { return instance_; }
    const std::string& PropName() const { return propName_; }
    int Mode() const { return mode_; }

    void UpdatePropInfo();
    std::string GetPropValue();
    void SetPropValue(const std::string& Text);
    [[noreturn]] void BadPropInfo();

private:
    TPersistent* instance_;
    std::string propName_;
    int mode_;
    const TPropInfo* propInfo_ = nullptr;
    TStrings* lines_ = nullptr;
};

class TPropFileSystem : public TFileSystem {
    QOR_CLASS(TPropFileSystem)
public:
    explicit TPropFileSystem(TComponent* AOwner);
    ~TPropFileSystem() override;

    TComponent* GetComponent() const { return component_; }
    void SetComponent(TComponent* Value);
    const std::string& GetPropName() const { return propName_; }
    void SetPropName(const std::string& Value) { propName_ = Value; }
    // The component's name in the table of live components ("" without a component); setting
    // an unknown name clears the component.
    std::string GetComponentPtr() const;
    void SetComponentPtr(const std::string& Text);

    // A new TPropStream over the component's property (the file name is not used); raises
    // "Component doesn't exist" without a component.
    TStream* GetFileStream(const std::string& FileName, uint16_t Mode) override;
    // True when the component has the property and it is a text or a string list.
    bool FileExists(const std::string& FileName) override;
    TFileSystemLevel GetFileSystemLevel() override { return flOnlyGetStream; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* component_ = nullptr;
    std::string propName_;
};

// The table of live components: the name a component stands under (entered on first use) and
// the component of a name (null when unknown or freed).
std::string LiveComponentName(TComponent* Component);
TComponent* FindLiveComponent(const std::string& Name);
