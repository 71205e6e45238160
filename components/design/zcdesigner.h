// Form designer support for an ordinary program: a minimal form designer object over our
// component model, the list of live designers, data-module wrapper forms, the lookup and
// calls of property editors by property path, component context menus built from
// component-editor verbs and registered actions, property-change notifiers, the inspector
// and palette request counts, and the conversion of form files.
//
// A designer belongs to a form (GetCustomForm); the designer of an object is the designer of
// the form that holds it, or of the wrapper form of its data module.
#pragma once

#include "components/design/zcpropedit.h"
#include "platform/classes/geometry.h"
#include "platform/classes/lists.h"
#include "platform/visual/forms.h"

#include <functional>
#include <string>
#include <vector>

class TMenuItem;
class TPopupMenu;

class TFDesigner : public TObject {
    QOR_CLASS(TFDesigner)
public:
    TFDesigner();
    ~TFDesigner() override;

    TCustomForm* GetCustomForm() const { return form_; }
    void SetCustomForm(TCustomForm* Form) { form_ = Form; }
    // The root component; the form when none is set.
    TComponent* OwnerControl = nullptr;

    virtual TComponent* GetOwnerControl();
    virtual bool InUpdate() { return false; }
    virtual bool CanBeSelected(TPersistent*) { return true; }
    virtual bool AllowEdit(TPersistent*) { return true; }
    virtual bool AllowPropShow(TPersistent*) { return true; }
    virtual TComponent* CreateComponent(TClass, TComponent*, int, int, int, int) { return nullptr; }
    virtual void CopySelection() {}
    virtual void CutSelection() {}
    virtual void PasteSelection() {}
    virtual void DeleteSelection() {}
    virtual void ClearSelection() {}

    // Broadcasts 2026 with the selection (the root when nothing is selected).
    void Modified();
    // A component inserted below the root: broadcast 2031.
    void Notification(TComponent* Component, TOperation Operation);
    // Broadcast 2025 with the component (the root for null) and the new name.
    void ValidateRename(TComponent* Component, const std::string& OldName, const std::string& NewName);
    std::string UniqueName(const std::string& BaseName);
    TComponent* GetRoot() { return GetOwnerControl(); }
    TCustomForm* GetContainerWindow() const { return form_; }
    // The root class's published method of that name bound to the root; empty when none.
    TMethod CreateMethod(const std::string& Name, const TTypeInfo* TypeData);
    std::string GetMethodName(const TMethod& Method);
    bool MethodExists(const std::string& Name);
    // The folder of the program file.
    std::string GetPrivateDirectory();
    void GetSelections(TList* List) const;
    void SetSelections(TList* List);
    void SelectComponent(TPersistent* Instance);
    void DeselectComponent(TPersistent* Instance);
    bool IsSelected(TPersistent* Instance) const;
    void GetComponentNames(const TTypeInfo* TypeData, const std::function<void(const std::string&)>& Proc);
    // "Form.Name" is looked up globally; the root's own name (any case) gives the root.
    TComponent* GetComponent(const std::string& Name);
    std::string GetComponentName(TComponent* Component);
    std::string GetObjectName(TPersistent* Instance);
    TPoint GetScrollRanges(const TPoint& ScrollPosition) { return ScrollPosition; }
    void Edit(TComponent* Component);
    bool CanPaste();
    std::string GetRootClassName();
    // Raises EPropertyError for a control that cannot hold controls; null is accepted.
    void SetLimitControl(TWinControl* Control);
    TWinControl* GetLimitControl() const { return limit_; }
    // Cleans the selection and broadcasts 2036 with it and the designer.
    void SelectionChanged();
    void Dispatch(TMessage& Message) override;

private:
    TCustomForm* form_ = nullptr;
    TWinControl* limit_ = nullptr;
    std::vector<TPersistent*> selection_;
};

// The live designers, in the order they were made.
const std::vector<TFDesigner*>& DesignerList();
TFDesigner* GetDesignerAt(int Index);
// The designer of the form that holds Instance, else of the wrapper form of its data module.
TFDesigner* GetFormDesigner(TPersistent* Instance);
TObject* GetDesigner(TPersistent* Instance);
bool IsFDesigner(TObject* Designer);

// The designer's form.
void ZcSetDesignerForm(TFDesigner* Designer, TCustomForm* Form);
TCustomForm* ZcGetDesignerForm(TFDesigner* Designer);
// The type name of a variant type code.
std::string DelphiTypeToString(TFDesigner* Designer, int TypeCode);
// Selections as plain lists and back, in order.
void CompListToList(TList* From, TList* To);
void ListToCompList(TList* From, TList* To);
// The argument as a property editor.
inline TPropertyEditor* ZcDsgnPropToPropEdit(TPropertyEditor* Editor) { return Editor; }
// Raised while the standard editors are being registered.
extern int ZcRegisteringStdProps;

// ---- data-module wrappers -----------------------------------------------------------------------

void AddDataModuleWrapper(TDataModule* Module, TCustomForm* Wrapper);
void RemoveDataModuleWrapper(TDataModule* Module);
TDataModule* DataModuleByWrapper(TCustomForm* Wrapper);
TCustomForm* GetDataModuleWrapper(TDataModule* Module);
// A data module without owner.
TDataModule* CreateDataModule(TClass ModuleClass);

// ---- property editors by path -------------------------------------------------------------------

// The editor of a property path ("Font.Name"), null when the path does not exist. An
// intermediate set editor is handed back through SetEditor.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TPersistent* Instance, const std::string& Path,
                                                   std::unique_ptr<TPropertyEditor>* SetEditor = nullptr);
// Runs the Edit of the named property's editor; nothing for null or an unknown name.
void CallPropertyEditor(TObject* Instance, const std::string& PropertyName);

// ---- actions and component popups ---------------------------------------------------------------

using TComponentActionProc = void (*)(TPersistent* Instance);
// A verb that opens the property editor of PropertyName on objects of Class (null: any).
void RegisterVisualProperty(const std::string& Verb, TClass Class, const std::string& PropertyName);
// A verb that calls Proc with the object.
void RegisterComponentAction(const std::string& Verb, TClass Class, TComponentActionProc Proc);
// Removes the actions registered for Class.
void UnRegisterActions(TClass Class);

// The verbs of the registered actions that match a component.
class TActionEditor : public TComponentEditor {
    QOR_CLASS(TActionEditor)
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() override;
    std::string GetVerb(int Index) override;
    void ExecuteVerb(int Index) override;
};

// Copies Source's items into Target (without names), after freeing Target's own.
void CopyPopupMenu(TPopupMenu* Source, TPopupMenu* Target);
// Target becomes a copy of Source; with an editor, the action verbs (tags 2000 + n) and the
// editor's verbs (tags 1000 + n) come first, then a separator.
void MakeComponentPopup(TPopupMenu* Source, TPopupMenu* Target, TComponentEditor* Editor);

// ---- property-change notifiers ------------------------------------------------------------------

using TPropChangesProc = void (*)(TList* ChangedObjects);
void RegisterPropChangesNotifier(TObject* Object, TPropChangesProc Proc);
void UnRegisterPropChangesNotifier(TObject* Object, TPropChangesProc Proc);

// ---- inspector and palettes ---------------------------------------------------------------------

void ShowObjectInspector();
void HideObjectInspector();
void ShowComponentPalette();
void HideComponentPalette();
void ShowAlignPalette();
void HideAlignPalette();
// The open requests of each.
int ObjectInspectorRequests();
int ComponentPaletteRequests();
int AlignPaletteRequests();

// ---- form files ---------------------------------------------------------------------------------

// Reads every form file of Path (a ".dfm" file, or a folder) and writes back those that had
// read errors, after keeping the old file as its backup; every step goes to the log.
void CorrectFormFiles(const std::string& Path, bool Recursive);

// Clears List and adds, for Root and each component it owns (not those being destroyed), the
// top owner of every object that one of their published object properties refers to, other
// than the component itself; each module once.
void GetUsedModules(TComponent* Root, TList* List);

// While it lives, the application's exceptions are shown with the standard display.
class TAppExceptionObject : public TObject {
    QOR_CLASS(TAppExceptionObject)
public:
    TAppExceptionObject();
    ~TAppExceptionObject() override;
    void Show(TObject* Sender, const std::exception& E);
};

// The unit's start: the component base's hooks, an editor group, the standard editors.
void InitZcDesignUnit();
