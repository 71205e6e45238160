// Form designer support: the form designer object and the live designers, data-module wrapper
// forms, property editors by path, component context menus, notifiers and form-file conversion.
#include "components/design/zcdesigner.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_menus.h"
#include "components/base/zccommon_filer.h"
#include "components/base/zccommon_propfs.h"
#include "components/base/zcsystem_broadcast.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_designer.h"
#include "components/base/zcsystem_files.h"
#include "components/design/zcgen.h"
#include "components/design/zcpropeditors.h"
#include "foundation/pathprocessor.h"
#include "platform/classes/sysutils.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/menus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <set>

// Keeps a registry of live form designers and of the forms that stand in for data modules, and
// builds property editing, component popups and change notification on them. An object leads to
// its form, the form to a designer, and that designer goes to the property editors; where none
// exists, a temporary one is made. Designers announce selection, insertion, rename and
// modification through BroadCastToNotifiers, and a listener here passes the modification message
// on to registered callbacks. The registries are process-wide lists without locking.
// InitZcDesignUnit plugs these functions into the hooks of the base units. A separate part loads
// form files and rewrites the ones that reported read errors.
QOR_IMPLEMENT_CLASS(TFDesigner, TObject, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TActionEditor, TComponentEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TAppExceptionObject, TObject, "Zcgen") {}

namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The list is a local static, so it is built on first use and can be used by a constructor that
// runs during static initialisation. It holds bare pointers: the TFDesigner constructor adds them
// and the destructor takes them out.
std::vector<TFDesigner*>& designers()
{
    static std::vector<TFDesigner*> list;
    return list;
}

// Pairs a data module with the form that shows it. Neither side is owned here, so a pair has to be
// removed with RemoveDataModuleWrapper before one of its objects goes away.
std::vector<std::pair<TDataModule*, TCustomForm*>>& wrappers()
{
    static std::vector<std::pair<TDataModule*, TCustomForm*>> list;
    return list;
}

// The objects of a list as a list the notifications carry.
void toList(const std::vector<TPersistent*>& from, TList& to)
{
    for (TPersistent* p : from) to.Add(p);
}

}  // namespace

// ---- the designer ---------------------------------------------------------------------------------

TFDesigner::TFDesigner() { designers().push_back(this); }

// Drops this designer from the registry, so that GetFormDesigner and DesignerList do not hand out
// a dead pointer. The designers behind it move down one index, which matters to callers of
// GetDesignerAt.
TFDesigner::~TFDesigner()
{
    auto& d = designers();
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
}

TComponent* TFDesigner::GetOwnerControl() { return OwnerControl ? OwnerControl : form_; }

// Announces the selected objects as changed, or the root when nothing is selected. The list lives
// on this stack frame, so a listener has to copy what it wants to keep after the broadcast.
void TFDesigner::Modified()
{
    TList list;
    toList(selection_, list);
    if (list.Count() == 0 && GetRoot()) list.Add(GetRoot());
    BroadCastToNotifiers(this, 2026, WPARAM(&list), 0);
}

// Announces insertions that belong to this designer's root and ignores other operations.
void TFDesigner::Notification(TComponent* Component, TOperation Operation)
{
    if (Operation != opInsert || !Component || !GetRoot()) return;
    // Climbs to the outermost owner, so a component nested several owners deep is still recognised
    // as part of the root.
    TComponent* top = Component;
    while (top->GetOwnerComponent()) top = top->GetOwnerComponent();
    // The second test covers a root that has an owner itself: the climb then ends above the root,
    // yet a component owned directly by the root must still be announced.
    if (top == GetRoot() || Component->GetOwnerComponent() == GetRoot())
        BroadCastToNotifiers(this, 2031, WPARAM(Component), 0);
}

// Listeners get a pointer to a local copy of the new name, so whatever they write into it does not
// reach the caller. A null Component means that the root is being renamed.
void TFDesigner::ValidateRename(TComponent* Component, const std::string&, const std::string& NewName)
{
    std::string name = NewName;
    BroadCastToNotifiers(this, 2025, WPARAM(Component ? Component : GetRoot()), LPARAM(&name));
}

// The leading :: is required: without it the lookup would stop at this one-argument member and not
// reach the free function.
std::string TFDesigner::UniqueName(const std::string& BaseName) { return ::UniqueName(GetRoot(), BaseName); }

// Looks the name up among the methods of the root's class and binds the result to the root object;
// it adds no new method. The result is an empty TMethod when there is no root or the name is
// unknown, and the type information is not used.
TMethod TFDesigner::CreateMethod(const std::string& Name, const TTypeInfo*)
{
    TComponent* root = GetRoot();
    if (!root) return TMethod{};
    const TMethodEntry* e = root->ClassType()->FindMethod(Name);
    if (!e) return TMethod{};
    TMethod m = e->Method;
    // The table entry belongs to the class and not to one object, so the copy has to be pointed at
    // the root before it can be called on it.
    m.Data = root;
    m.Object = root;
    return m;
}

std::string TFDesigner::GetMethodName(const TMethod& Method)
{
    if (!Method.Object) return std::string();
    return Method.Object->ClassType()->MethodName(Method);
}

bool TFDesigner::MethodExists(const std::string& Name)
{
    return GetRoot() && GetRoot()->ClassType()->FindMethod(Name) != nullptr;
}

std::string TFDesigner::GetPrivateDirectory() { return qor::platform::installDir(); }

void TFDesigner::GetSelections(TList* List) const
{
    List->Clear();
    for (TPersistent* p : selection_) List->Add(p);
}

// Replaces the whole selection, then lets SelectionChanged tidy and announce it. The entries are
// cast without a check, so List must hold TPersistent pointers.
void TFDesigner::SetSelections(TList* List)
{
    selection_.clear();
    for (int i = 0; i < List->Count(); ++i) selection_.push_back(static_cast<TPersistent*>(List->Get(i)));
    SelectionChanged();
}

void TFDesigner::SelectComponent(TPersistent* Instance)
{
    selection_.clear();
    if (Instance) selection_.push_back(Instance);
    SelectionChanged();
}

void TFDesigner::DeselectComponent(TPersistent* Instance)
{
    selection_.erase(std::remove(selection_.begin(), selection_.end(), Instance), selection_.end());
    SelectionChanged();
}

bool TFDesigner::IsSelected(TPersistent* Instance) const
{
    return std::find(selection_.begin(), selection_.end(), Instance) != selection_.end();
}

// Brings the selection into its normal form and announces it; the methods that change the
// selection end here. While InUpdate() holds it returns at once, leaving the selection as set,
// neither tidied nor announced.
void TFDesigner::SelectionChanged()
{
    if (InUpdate()) return;
    selection_.erase(std::remove(selection_.begin(), selection_.end(), nullptr), selection_.end());
    // An empty selection falls back to the root, except when a limit control is set; then it may
    // stay empty.
    if (selection_.empty() && !limit_ && GetRoot()) selection_.push_back(GetRoot());
    // A form that wraps a data module is swapped for the module, so listeners see the module
    // itself. This comes after the fallback because the root added there may be such a wrapper.
    for (TPersistent*& p : selection_)
        if (auto* f = dynamic_cast<TCustomForm*>(p))
            if (TDataModule* m = DataModuleByWrapper(f)) p = m;
    TList list;
    toList(selection_, list);
    BroadCastToNotifiers(this, 2036, WPARAM(&list), LPARAM(this));
}

void TFDesigner::GetComponentNames(const TTypeInfo* TypeData, const std::function<void(const std::string&)>& Proc)
{
    if (GetRoot()) CompNamesToProc(GetRoot(), GetRoot(), TypeData, Proc);
}

// Resolves names of the kind GetComponentName produces: a dotted name is looked up globally, a
// plain one is compared with the root first and then searched among the root's components. Null
// when there is no root for a plain name.
TComponent* TFDesigner::GetComponent(const std::string& Name)
{
    if (Name.find('.') != std::string::npos) return GlobalFindObject(Name);
    TComponent* root = GetRoot();
    if (!root) return nullptr;
    if (upper(root->GetName()) == upper(Name)) return root;
    return root->FindComponent(Name);
}

// Qualifies the name when the owner is not the root: a component Edit1 owned by the root gives
// "Edit1", while Table1 owned by Module2 gives "Module2.Table1". Only one owner level is written.
std::string TFDesigner::GetComponentName(TComponent* Component)
{
    if (!Component) return std::string();
    TComponent* owner = Component->GetOwnerComponent();
    if (Component != GetRoot() && owner && owner != GetRoot()) return owner->GetName() + "." + Component->GetName();
    return Component->GetName();
}

std::string TFDesigner::GetObjectName(TPersistent* Instance)
{
    if (auto* c = dynamic_cast<TComponent*>(Instance)) return c->GetName();
    return Instance ? Instance->GetNamePath() : std::string();
}

// Only a null Component has an effect here: it brings up the form. For a real component the call
// does nothing.
void TFDesigner::Edit(TComponent* Component)
{
    if (!Component && form_) form_->Show();
}

bool TFDesigner::CanPaste() { return Clipboard()->HasFormat(CF_TEXT); }

std::string TFDesigner::GetRootClassName() { return GetRoot() ? GetRoot()->ClassName() : std::string(); }

// Accepts null to lift the limit. A control without csAcceptsControls raises EPropertyError before
// the assignment, so the earlier limit stays in force.
void TFDesigner::SetLimitControl(TWinControl* Control)
{
    if (Control && !(Control->ControlStyle & csAcceptsControls)) throw EPropertyError("Invalid property value");
    limit_ = Control;
}

// Turns message 2026 sent to the designer into a Modified call, so the sender need not build the
// list of changed objects. Other messages take the inherited route.
void TFDesigner::Dispatch(TMessage& Message)
{
    if (Message.Msg == 2026) {
        Modified();
        return;
    }
    TObject::Dispatch(Message);
}

const std::vector<TFDesigner*>& DesignerList() { return designers(); }

TFDesigner* GetDesignerAt(int Index)
{
    return Index >= 0 && Index < int(designers().size()) ? designers()[size_t(Index)] : nullptr;
}

// Finds the designer through the form of the instance. When there is no form, it climbs the owners
// to the nearest data module and uses that module's wrapper; the climb stops there even if the
// module has no wrapper, and the result is then null.
TFDesigner* GetFormDesigner(TPersistent* Instance)
{
    TCustomForm* form = GetPForm(Instance);
    if (!form) {
        for (auto* c = dynamic_cast<TComponent*>(Instance); c; c = c->GetOwnerComponent())
            if (auto* m = dynamic_cast<TDataModule*>(c)) {
                form = GetDataModuleWrapper(m);
                break;
            }
    }
    if (!form) return nullptr;
    for (TFDesigner* d : designers())
        if (d->GetCustomForm() == form) return d;
    return nullptr;
}

TObject* GetDesigner(TPersistent* Instance) { return GetFormDesigner(Instance); }

bool IsFDesigner(TObject* Designer) { return dynamic_cast<TFDesigner*>(Designer) != nullptr; }

void ZcSetDesignerForm(TFDesigner* Designer, TCustomForm* Form)
{
    if (Designer) Designer->SetCustomForm(Form);
}

TCustomForm* ZcGetDesignerForm(TFDesigner* Designer) { return Designer ? Designer->GetCustomForm() : nullptr; }

std::string DelphiTypeToString(TFDesigner*, int TypeCode) { return ConvertDelphiTypeToString(TypeCode); }

// To is emptied before From is read, so the two must be different lists.
void CompListToList(TList* From, TList* To)
{
    To->Clear();
    for (int i = 0; i < From->Count(); ++i) To->Add(From->Get(i));
}

void ListToCompList(TList* From, TList* To) { CompListToList(From, To); }

int ZcRegisteringStdProps = 0;

// ---- data-module wrappers ---------------------------------------------------------------------------

void AddDataModuleWrapper(TDataModule* Module, TCustomForm* Wrapper) { wrappers().push_back({Module, Wrapper}); }

// Removes each pair of this module, also when it was added more than once. Until then the lookups
// answer with the pair added first.
void RemoveDataModuleWrapper(TDataModule* Module)
{
    auto& w = wrappers();
    w.erase(std::remove_if(w.begin(), w.end(), [&](const auto& p) { return p.first == Module; }), w.end());
}

TDataModule* DataModuleByWrapper(TCustomForm* Wrapper)
{
    for (auto& [m, f] : wrappers())
        if (f == Wrapper) return m;
    return nullptr;
}

TCustomForm* GetDataModuleWrapper(TDataModule* Module)
{
    for (auto& [m, f] : wrappers())
        if (m == Module) return f;
    return nullptr;
}

// The InheritsFrom test is what makes the static_cast valid; a null class or one of another family
// gives null instead of an object.
TDataModule* CreateDataModule(TClass ModuleClass)
{
    if (!ModuleClass || !ModuleClass->InheritsFrom(TDataModule::StaticClass())) return nullptr;
    return static_cast<TDataModule*>(ModuleClass->Create(nullptr));
}

// ---- property editors by path ------------------------------------------------------------------------

namespace {

// The designer to hand the editors: the instance's own, else a new one over its top owner.
struct DesignerFor {
    // A temporary designer enters the global registry as soon as it is constructed. Once its form
    // is set, GetFormDesigner finds it for other objects on that form too, until it is destroyed.
    explicit DesignerFor(TPersistent* Instance)
    {
        designer = GetFormDesigner(Instance);
        if (designer) return;
        own = std::make_unique<TFDesigner>();
        own->SetCustomForm(GetPForm(Instance));
        own->OwnerControl = GetTopOwner(Instance);
        designer = own.get();
    }
    TFDesigner* designer;
    std::unique_ptr<TFDesigner> own;
};

// Follows a dotted path one name at a time, ignoring case. For "Font.Color" it finds the editor
// FONT, collects its sub-editors and calls itself with "Color". The first editor whose name
// matches decides the result; later ones of the same name are not tried. It takes the editors by
// value, so those not moved out are destroyed with the list.
std::unique_ptr<TPropertyEditor> walk(std::vector<std::unique_ptr<TPropertyEditor>> editors, const std::string& path,
                                      std::unique_ptr<TPropertyEditor>* setEditor)
{
    const auto dot = path.find('.');
    const std::string first = upper(path.substr(0, dot));
    for (auto& e : editors) {
        if (!e || upper(e->GetName()) != first) continue;
        if (dot == std::string::npos) return std::move(e);
        std::vector<std::unique_ptr<TPropertyEditor>> subs;
        e->GetProperties([&](std::unique_ptr<TPropertyEditor> s) { subs.push_back(std::move(s)); });
        auto found = walk(std::move(subs), path.substr(dot + 1), setEditor);
        // When the path leads into a set, the set's own editor is handed out beside the element's
        // editor; otherwise it would be destroyed with the list on return.
        if (found && setEditor && dynamic_cast<TSetProperty*>(e.get())) *setEditor = std::move(e);
        return found;
    }
    return nullptr;
}

}  // namespace

// Returns the editor for a path such as "Font.Color", or null for a null instance, an empty path
// or a name that is not found. SetEditor may be null; if given, it receives the enclosing set
// editor when the path runs through one.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TPersistent* Instance, const std::string& Path,
                                                   std::unique_ptr<TPropertyEditor>* SetEditor)
{
    if (!Instance || Path.empty()) return nullptr;
    DesignerFor d(Instance);
    std::vector<std::unique_ptr<TPropertyEditor>> editors;
    GetComponentProperties(Instance, d.designer, [&](std::unique_ptr<TPropertyEditor> e) {
        editors.push_back(std::move(e));
    });
    auto found = walk(std::move(editors), Path, SetEditor);
    // A designer made for the lookup lives as long as the editors that use it.
    if (d.own) {
        // Both returned editors may need the same temporary designer, so ownership becomes shared
        // and the last holder frees it. If no editor was found, it is freed at the end of this
        // block.
        std::shared_ptr<TFDesigner> shared(std::move(d.own));
        if (found) found->HoldDesigner(shared);
        if (SetEditor && *SetEditor) (*SetEditor)->HoldDesigner(shared);
    }
    return found;
}

// Opens the editor of a direct property; dotted names and objects that are not TPersistent are
// ignored.
void CallPropertyEditor(TObject* Instance, const std::string& PropertyName)
{
    auto* p = dynamic_cast<TPersistent*>(Instance);
    if (!p || PropertyName.find('.') != std::string::npos) return;
    // Declared before the editor on purpose of order: locals are destroyed in reverse, so the
    // editor goes before a temporary designer it may refer to.
    DesignerFor d(p);
    std::unique_ptr<TPropertyEditor> editor;
    GetComponentProperties(p, d.designer, [&](std::unique_ptr<TPropertyEditor> e) {
        // Keeps the first match; the other editors are destroyed as each callback ends.
        if (!editor && upper(e->GetName()) == upper(PropertyName)) editor = std::move(e);
    });
    if (editor) editor->Edit();
}

// ---- actions and component popups --------------------------------------------------------------------

namespace {

// One registered verb. Depending on kind, either propName or proc is filled and the other is left
// empty. A null cls makes the action fit whatever instance is asked about.
struct ActionItem {
    std::string verb;
    TClass cls;
    TComponentActionProc proc;
    std::string propName;
    int kind;  // 0 visual property, 1 component action
};

std::vector<ActionItem>& actions()
{
    static std::vector<ActionItem> list;
    return list;
}

// Filters the registry in order of registration; verb numbers are positions in this result. With
// actions for class A, for null and for class B, an instance of B that is no A gets the last two
// as verbs 0 and 1. The pointers reach into the registry vector, so they hold only until an action
// is registered or removed.
std::vector<const ActionItem*> matching(TPersistent* Instance)
{
    std::vector<const ActionItem*> out;
    for (const ActionItem& a : actions())
        if (!a.cls || (Instance && Instance->InheritsFrom(a.cls))) out.push_back(&a);
    return out;
}

// The shared click handler of component popups: runs the verb the item's tag names.
struct FakeClick : TObject {
    TComponentEditor* editor = nullptr;
    std::unique_ptr<TActionEditor> actionEditor;
    // The tag tells which editor a verb belongs to: 2003 runs action verb 3 and 1005 runs
    // component editor verb 5. Tags below 1000, such as the separator's 0, do nothing. The scheme
    // leaves room for 1000 component editor verbs before they run into the action range.
    void Click(TObject* Sender)
    {
        auto* item = dynamic_cast<TMenuItem*>(Sender);
        if (!item) return;
        int tag = item->GetTag();
        if (tag >= 2000 && actionEditor) actionEditor->ExecuteVerb(tag - 2000);
        else if (tag >= 1000 && editor) editor->ExecuteVerb(tag - 1000);
    }
};

// A single handler serves the popups, so the latest MakeComponentPopup call with an editor decides
// what a click runs. The component editor is not owned and must outlive the use of the menu.
FakeClick& fakeClick()
{
    static FakeClick f;
    return f;
}

// Copies a menu level and then, by recursion, the submenus below it. Each new item gets the same
// owner, the target menu, whatever its depth. OnClick is copied as well, so a copy runs the
// handler of its original.
void copyItems(TMenuItem* from, TMenuItem* to, TComponent* owner)
{
    for (int i = 0; i < from->Count(); ++i) {
        TMenuItem* s = from->Items(i);
        auto* d = new TMenuItem(owner);
        d->SetCaption(s->GetCaption());
        d->ShortCut = s->ShortCut;
        d->Checked = s->Checked;
        d->Enabled = s->Enabled;
        d->Visible = s->Visible;
        d->RadioItem = s->RadioItem;
        d->Default = s->Default;
        d->GroupIndex = s->GroupIndex;
        d->ImageIndex = s->ImageIndex;
        d->Hint = s->Hint;
        d->SetTag(s->GetTag());
        d->OnClick = s->OnClick;
        to->Add(d);
        copyItems(s, d, owner);
    }
}

}  // namespace

void RegisterVisualProperty(const std::string& Verb, TClass Class, const std::string& PropertyName)
{
    actions().push_back({Verb, Class, nullptr, PropertyName, 0});
}

void RegisterComponentAction(const std::string& Verb, TClass Class, TComponentActionProc Proc)
{
    actions().push_back({Verb, Class, Proc, std::string(), 1});
}

// Compares for the exact class: actions of derived classes stay, and null removes the ones
// registered without a class.
void UnRegisterActions(TClass Class)
{
    auto& a = actions();
    a.erase(std::remove_if(a.begin(), a.end(), [&](const ActionItem& i) { return i.cls == Class; }), a.end());
}

int TActionEditor::GetVerbCount() { return int(matching(component_).size()); }

std::string TActionEditor::GetVerb(int Index)
{
    auto m = matching(component_);
    return Index >= 0 && Index < int(m.size()) ? m[size_t(Index)]->verb : std::string();
}

// The list is filtered anew on each call, so an index is valid only while the registrations are
// the same as when GetVerb was asked. An index out of range is ignored.
void TActionEditor::ExecuteVerb(int Index)
{
    auto m = matching(component_);
    if (Index < 0 || Index >= int(m.size())) return;
    const ActionItem* a = m[size_t(Index)];
    if (a->kind == 0)
        CallPropertyEdit(component_, a->propName);
    else if (a->proc)
        a->proc(component_);
}

// A null Source leaves the target empty. The target is cleared before the source is read, so the
// two must be different menus.
void CopyPopupMenu(TPopupMenu* Source, TPopupMenu* Target)
{
    if (!Target) return;
    Target->GetItems()->Clear();
    if (!Source) return;
    Target->Images = Source->Images;
    copyItems(Source->GetItems(), Target->GetItems(), Target);
}

// Puts the verbs ahead of the items copied from Source. Two actions and three editor verbs take
// positions 0 to 4 with the tags 2000, 2001, 1000, 1001 and 1002, and a separator follows at
// position 5. Without an Editor the result is a plain copy and the shared click handler keeps its
// state.
void MakeComponentPopup(TPopupMenu* Source, TPopupMenu* Target, TComponentEditor* Editor)
{
    CopyPopupMenu(Source, Target);
    if (!Target) return;
    Target->OnPopup = TNotifyEvent();
    if (!Editor) return;
    FakeClick& f = fakeClick();
    f.editor = Editor;
    f.actionEditor = std::make_unique<TActionEditor>(Editor->GetComponent(), Editor->Designer());
    TMenuItem* root = Target->GetItems();
    int at = 0;
    auto add = [&](const std::string& caption, int tag) {
        auto* item = new TMenuItem(Target);
        item->SetCaption(caption);
        item->SetTag(tag);
        item->OnClick.Bind(&f, &FakeClick::Click);
        // Counting the position up keeps the verbs in order; inserting at 0 each time would
        // reverse them.
        root->Insert(at++, item);
    };
    for (int i = 0; i < f.actionEditor->GetVerbCount(); ++i) add(f.actionEditor->GetVerb(i), 2000 + i);
    for (int i = 0; i < Editor->GetVerbCount(); ++i) add(Editor->GetVerb(i), 1000 + i);
    if (at > 0) add("-", 0);
    RemoveExtraMenuSeparators(root);
}

// ---- property-change notifiers ----------------------------------------------------------------------

namespace {

struct PCNotifier {
    TObject* object;
    TPropChangesProc proc;
};

std::vector<PCNotifier>& pcNotifiers()
{
    static std::vector<PCNotifier> list;
    return list;
}

// Hears the designers' "modified" broadcast and tells the notifiers of the changed objects.
class TPCMessageAnswer : public TMessageAnswer {
public:
    void Dispatch(TMessage& M) override
    {
        if (M.Msg != 2026 || !M.WParam) return;
        auto* changed = reinterpret_cast<TList*>(M.WParam);
        std::vector<PCNotifier> called;
        // Runs over a copy of the registry, because a callback may register or unregister
        // notifiers and so invalidate the iterators. Such changes count from the next broadcast
        // on.
        for (const PCNotifier& n : std::vector<PCNotifier>(pcNotifiers())) {
            if (changed->IndexOf(n.object) < 0) continue;
            // A pair of object and callback that was registered twice is called once per
            // broadcast.
            bool seen = std::any_of(called.begin(), called.end(),
                                    [&](const PCNotifier& c) { return c.object == n.object && c.proc == n.proc; });
            if (seen) continue;
            called.push_back(n);
            n.proc(changed);
        }
    }
};

}  // namespace

void RegisterPropChangesNotifier(TObject* Object, TPropChangesProc Proc)
{
    // Created at the first registration and not deleted afterwards; later registrations share it,
    // so one broadcast is not handled several times.
    static TPCMessageAnswer* listener = new TPCMessageAnswer;
    (void)listener;
    pcNotifiers().push_back({Object, Proc});
}

// Removes one registration only, so a pair registered twice has to be unregistered twice. An
// unknown pair is ignored.
void UnRegisterPropChangesNotifier(TObject* Object, TPropChangesProc Proc)
{
    auto& n = pcNotifiers();
    auto it = std::find_if(n.begin(), n.end(), [&](const PCNotifier& p) { return p.object == Object && p.proc == Proc; });
    if (it != n.end()) n.erase(it);
}

// ---- inspector and palettes ---------------------------------------------------------------------------

namespace {

// Counts of outstanding show requests. After two Show calls the first Hide only lowers the count
// to 1 and the second one really hides. The test for a count above 0 keeps a surplus Hide from
// going negative, which would upset the next pair.
int inspectorRequests = 0, paletteRequests = 0, alignRequests = 0;

// Shows one window and brings the form that was active back to the front.
template <class F>
void showKeepingFront(F show)
{
    // Has to be read before show runs, since showing a window can change which form is active.
    TCustomForm* active = Screen->ActiveForm();
    show();
    if (active && active->HandleAllocated()) active->BringToFront();
}

}  // namespace

void ShowObjectInspector()
{
    ++inspectorRequests;
    showKeepingFront([] { ShowInspectorEx(true); });
}

void HideObjectInspector()
{
    if (inspectorRequests > 0 && --inspectorRequests == 0) HideInspector();
}

void ShowComponentPalette()
{
    ++paletteRequests;
    showKeepingFront([] { BroadCastToNotifiers(nullptr, 2063, 1, 0); });
}

void HideComponentPalette()
{
    if (paletteRequests > 0 && --paletteRequests == 0) BroadCastToNotifiers(nullptr, 2064, 0, 0);
}

void ShowAlignPalette()
{
    ++alignRequests;
    showKeepingFront([] { BroadCastToNotifiers(nullptr, 2065, 1, 0); });
}

void HideAlignPalette()
{
    if (alignRequests > 0 && --alignRequests == 0) BroadCastToNotifiers(nullptr, 2066, 0, 0);
}

int ObjectInspectorRequests() { return inspectorRequests; }
int ComponentPaletteRequests() { return paletteRequests; }
int AlignPaletteRequests() { return alignRequests; }

// ---- form files ---------------------------------------------------------------------------------------

namespace {

// The length test demands a name before the extension: "a.dfm" passes, ".dfm" does not. Case is
// ignored.
bool isFormFile(const std::string& name)
{
    return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".DFM";
}

using qor::platform::HeldFolder;
using qor::platform::HeldName;

void logForeign(const HeldName& entry)
{
    WriteToLog(Variant("  " + entry.path + " is " + qor::platform::linkDescription(entry.link) +
                       ", and no form is read through another user's link"));
}

// Converts the form files of the held folder, or the one file `single` in it. The folders are
// held through the door: the person's own links are followed, another user's link is passed by
// with a line in the log; a folder reached twice (a link back up) is converted once.
void convertFolder(const HeldFolder& folder, const HeldName* single, bool recursive,
                   std::set<std::pair<dev_t, ino_t>>& seen)
{
    // The folder is entered in the set before any work, identified by device and inode, so
    // different paths to the same folder count as one.
    if (!seen.insert({folder.device(), folder.inode()}).second) return;
    std::vector<std::string> names;
    if (single) {
        names.push_back(single->path);
    } else {
        std::vector<std::string> entries;
        qor::platform::entryNames(folder, entries);
        HeldName in;
        in.folder = folder;
        for (const std::string& n : entries) {
            if (!isFormFile(n)) continue;
            const HeldName entry = qor::platform::besideName(in, n);
            struct stat st;
            if (entry.link.foreign)
                logForeign(entry);
            else if (entry.ok() && qor::platform::statLeaf(entry, &st) && S_ISREG(st.st_mode))
                names.push_back(entry.path);
        }
    }
    // The filer is kept next to its form because the same one writes the form back later on.
    struct Loaded {
        std::string file;
        TComponent* form = nullptr;
        bool changed = false;
        std::unique_ptr<TCompFiler> filer;
    };
    std::vector<Loaded> loaded;
    // The loads run with the form's folder as the current one, for the relative names the forms
    // refer to; the folder of the program's start is held to come back to.
    const HeldFolder start = qor::platform::holdFolder(".");
    if (::fchdir(folder.fd()) != 0) {
        // The relative names the form refers to are read from where the program stands.
    }
    for (const std::string& name : names) {
        Loaded l;
        l.file = name;
        l.filer = std::make_unique<TCompFiler>();
        bool* changed = &l.changed;
        // Logs a read error and reports it as handled. It also sets the mark that makes the file
        // be written anew.
        struct ErrorSink : TObject {
            bool* changed;
            void OnError(TReader*, const std::string& Message, bool& Handled)
            {
                WriteToLog(Variant("  " + Message));
                Handled = true;
                *changed = true;
            }
        } sink;
        sink.changed = changed;
        l.filer->OnError.Bind(&sink, &ErrorSink::OnError);
        // A load that throws is logged and leaves the form null, so that file is not rewritten and
        // the remaining ones still get their turn.
        try {
            l.form = l.filer->CreateFromFile(l.file, TForm::StaticClass(), true);
        } catch (const std::exception& e) {
            WriteToLog(Variant(std::string("  ") + e.what()));
            l.form = nullptr;
        }
        // The handler must be detached here: the sink ends with this loop pass, and its pointer
        // refers to the local record that is moved into the list next.
        l.filer->OnError = TCompFilerErrorEvent();
        WriteToLog(Variant(l.file));
        loaded.push_back(std::move(l));
    }
    if (start.held() && ::fchdir(start.fd()) != 0) {
        // The folder of the program's start is gone; the process stays where it is.
    }
    for (Loaded& l : loaded) {
        // Files that loaded without a reported error are left untouched on disk.
        if (l.changed && l.form) {
            // RenameToBak comes before the save because both work on the same file name.
            RenameToBak(l.file);
            try {
                l.filer->SaveToFile(l.file, l.form);
                WriteToLog(Variant("Form " + l.file + " converted"));
            } catch (const std::exception& e) {
                WriteToLog(Variant(std::string("  ") + e.what()));
            }
        }
        delete l.form;
    }
    if (!recursive || single) return;
    std::vector<std::string> entries;
    qor::platform::entryNames(folder, entries);
    std::vector<HeldFolder> subs;
    for (const std::string& n : entries) {
        // Skips "." and ".." along with hidden folders.
        if (n[0] == '.') continue;
        std::string why;
        HeldFolder sub = qor::platform::holdFolderIn(folder, n, &why);
        // Opened relative to the held parent. Entries that cannot be held as folders, ordinary
        // files among them, are passed over silently unless errno is EPERM; no call that may
        // change errno should come between this one and that test.
        if (sub.held())
            subs.push_back(std::move(sub));
        else if (errno == EPERM)
            WriteToLog(Variant("  " + folder.path() + "/" + n + " " + why));
    }
    for (const HeldFolder& sub : subs) convertFolder(sub, nullptr, true, seen);
}

}  // namespace

// Tries the path as a folder first and as a single form file after that. Recursive has no effect
// for a single file, and a path that is neither is ignored without a log line.
void CorrectFormFiles(const std::string& Path, bool Recursive)
{
    if (Path.empty()) return;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::string why;
    const HeldFolder folder = qor::platform::holdFolder(Path, &why);
    if (folder.held()) {
        convertFolder(folder, nullptr, Recursive, seen);
        return;
    }
    // Another user's link on the way: said in the log, nothing read through it.
    if (errno == EPERM) {
        WriteToLog(Variant("  " + Path + " " + why));
        return;
    }
    if (!isFormFile(Path)) return;
    const HeldName file = qor::platform::holdName(Path);
    if (file.link.foreign)
        logForeign(file);
    else if (!file.ok())
        WriteToLog(Variant("  " + Path + " " + file.refusal));
    else
        convertFolder(file.folder, &file, false, seen);
}

// ---- used modules and exceptions ----------------------------------------------------------------------

namespace {

// Looks at the class-typed properties of one component and adds the form, data module or outermost
// owner that each referenced object belongs to. Components being destroyed are skipped, and a
// module already in the list is not added again.
void addUsed(TComponent* c, TList* List)
{
    if (!c || (c->ComponentState() & csDestroying)) return;
    for (const TPropInfo* p : GetPropList(c, 1u << tkClass)) {
        auto* ref = dynamic_cast<TPersistent*>(GetObjectProp(c, p));
        if (!ref || ref == c) continue;
        TComponent* top = GetTopOwner(ref);
        if (!top) top = dynamic_cast<TComponent*>(ref);
        // The climb stops at the nearest form or data module, even if that has an owner of its
        // own.
        while (top && top->GetOwnerComponent() && !dynamic_cast<TCustomForm*>(top) && !dynamic_cast<TDataModule*>(top))
            top = top->GetOwnerComponent();
        if (top && top != c && List->IndexOf(top) < 0) List->Add(top);
    }
}

}  // namespace

// Covers the root and the components it owns directly; what those own in turn is not searched.
void GetUsedModules(TComponent* Root, TList* List)
{
    List->Clear();
    if (!Root) return;
    addUsed(Root, List);
    for (int i = 0; i < Root->ComponentCount(); ++i) addUsed(Root->Components(i), List);
}

TAppExceptionObject::TAppExceptionObject() { Application->OnException.Bind(this, &TAppExceptionObject::Show); }

TAppExceptionObject::~TAppExceptionObject()
{
    // Clears the handler only if it is still this object's, so one installed later by somebody
    // else survives.
    if (Application->OnException.Object == this) Application->OnException = TExceptionEvent();
}

void TAppExceptionObject::Show(TObject*, const std::exception& E) { Application->ShowException(E); }

// ---- the unit's start ---------------------------------------------------------------------------------

namespace {

// Builds the caption of an object, with a given Name taking precedence over the component's own. A
// form that is being designed is shown with a class named after it, "Form1: TForm1"; other objects
// show their real class, as in "Button1: TButton". Without a name the result is empty.
std::string buildCompName(TPersistent* Obj, const std::string& Name)
{
    auto* c = dynamic_cast<TComponent*>(Obj);
    std::string name = Name.empty() && c ? c->GetName() : Name;
    if (name.empty()) return std::string();
    if (auto* f = dynamic_cast<TCustomForm*>(Obj); f && GetFormDesigner(f) && GetFormDesigner(f)->GetCustomForm() == f)
        return name + ": T" + name;
    return name + ": " + (Obj ? Obj->ClassName() : std::string());
}

}  // namespace

void InitZcDesignUnit()
{
    // The initialiser of a local static runs once, so repeated calls do not register the editors
    // again.
    static const bool done = [] {
        ZcObjectIsControl = [](TObject* Obj) { return dynamic_cast<TControl*>(Obj) != nullptr; };
        ZcObjectIsWinControl = [](TObject* Obj) { return dynamic_cast<TWinControl*>(Obj) != nullptr; };
        // An editor group is made current before the registrations below if there is none yet.
        if (CurrentGroup < 0) NewEditorGroup();
        FreeEditorGroupProc = &FreeEditorGroupRegistrations;
        // The standard editors of every property kind are built in (CreatePropertyEditor), so
        // only the component set's own are registered here.
        ++ZcRegisteringStdProps;
        RegisterStandardZcPropertyEditors();
        --ZcRegisteringStdProps;
        SafeRegisterClass(TPropFileSystem::StaticClass());
        BuildCompNameFunc = &buildCompName;
        GetDesignerProc = &GetDesigner;
        CallPropEditProc = &CallPropertyEditor;
        return true;
    }();
    (void)done;
}
