// Tree sources registered per object class and edit method, and the windows tree notifications
// are posted to.
#include "components/design/zctreesource.h"

#include "components/base/zcsystem_classreg.h"

#include <algorithm>

// Keeps tree source classes as registry parameters of an object class, and the list of windows
// that tree messages go to. The source class travels as an integer inside a Variant, so
// registration and lookup have to agree on the parameter names and on kTreeSourceIdent. The window
// list holds plain pointers and owns none of them.
QOR_IMPLEMENT_CLASS(TTreeSource, TComponent, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TNotifierListEx, TObject, "Zcgen") {}

namespace {

constexpr int kTreeSourceIdent = 12;

}  // namespace

void RegisterTreeSource(TClass ObjectClass, TClass SourceClass, const std::string& EditMethod)
{
    RegisterClassExt(ObjectClass, {"Source.ObjClass", "Source.EditMethod", "Source.Ident"},
                     {Variant(int64_t(reinterpret_cast<intptr_t>(SourceClass))), Variant(EditMethod),
                      Variant(kTreeSourceIdent)});
}

void RegisterDefaultTreeSource(TClass ObjectClass, TClass SourceClass, const std::string& EditMethod)
{
    // An empty EditMethod skips this call, as the next one registers exactly that.
    if (!EditMethod.empty()) RegisterTreeSource(ObjectClass, SourceClass, EditMethod);
    RegisterTreeSource(ObjectClass, SourceClass, std::string());
}

TClass GetRegisteredTreeSource(TClass ObjectClass, const std::string& EditMethod)
{
    TObjectParamListItem* item = GetItemInherited(ObjectClass, {"Source.EditMethod", "Source.Ident"},
                                                  {Variant(EditMethod), Variant(kTreeSourceIdent)});
    if (!item) return nullptr;
    Variant v = item->GetParamByName("Source.ObjClass");
    return v.IsOrdinal() ? reinterpret_cast<TClass>(intptr_t(v.AsInt64())) : nullptr;
}

void TNotifierListEx::Add(TWinControl* Control)
{
    // Null and repeated controls are dropped, so a window gets each posted message once.
    if (Control && std::find(controls_.begin(), controls_.end(), Control) == controls_.end())
        controls_.push_back(Control);
}

void TNotifierListEx::Remove(TWinControl* Control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), Control), controls_.end());
}

void TNotifierListEx::PostMessage(uint32_t Message, WPARAM WParam, LPARAM LParam)
{
    // If four windows shrink to two during the first post, i is cut from 3 to 2 and the decrement
    // then picks index 1, the last one left.
    for (int i = int(controls_.size()) - 1; i >= 0; --i) {
        ::PostMessage(controls_[size_t(i)]->GetHandle(), Message, WParam, LParam);
        // A post may change the list: the index is clamped to what is left.
        i = std::min(i, int(controls_.size()));
    }
}

TNotifierListEx* GetTreeNotifiers()
{
    static TNotifierListEx list;
    return &list;
}
