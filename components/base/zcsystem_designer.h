// The link to a form designer: the design-time components install GetDesignerProc, and the
// property editors tell the designer of an object that it changed. Also the abstract hosts
// the design environment plugs its implementations into: the script host, the text source of
// an editor popup, and the marker class of the environment's own objects.
#pragma once

#include "platform/classes/persistent.h"

#include <string>

// Installed by the design-time components: the designer of an object (null when none).
extern TObject* (*GetDesignerProc)(TPersistent* Instance);
// The designer's Modified notification (a designer object answering message 2026 here).
void DesignerModified(TPersistent* Instance);

// A script host the form designer drives while a form is designed: it is told when design
// starts and ends, and keeps the script's event handlers in step with the designer's.
class TZcSimpleScripter : public TComponent {
    QOR_CLASS(TZcSimpleScripter)
public:
    explicit TZcSimpleScripter(TComponent* AOwner) : TComponent(AOwner) {}
    virtual void BeginDesign() = 0;
    virtual void EndDesign() = 0;
    // Binds the event EventName of Component to the handler HandlerName; what Flag asks for is
    // up to the host.
    virtual void CreateEvent(TComponent* Component, const std::string& EventName,
                             const std::string& HandlerName, bool Flag) = 0;
    virtual void RenameEvent(const std::string& OldName, const std::string& NewName) = 0;
    virtual void EventDeleted() = 0;
};

// The text an editor popup edits: the edit control commits through SetValue and reads the
// value back through GetValue; StartEdit runs before an edit key is handled.
class TEditSource : public TComponent {
    QOR_CLASS(TEditSource)
public:
    explicit TEditSource(TComponent* AOwner) : TComponent(AOwner) {}
    virtual std::string GetValue() = 0;
    virtual void SetValue(const std::string& Text) = 0;
    void StartEdit() {}
};

// Marks the objects that belong to the design environment itself.
class _TIDEObject : public TComponent {
    QOR_CLASS(_TIDEObject)
public:
    explicit _TIDEObject(TComponent* AOwner) : TComponent(AOwner) {}
};
