// The link to a form designer: telling the designer of an object that it changed.
#include "components/base/zcsystem_designer.h"

TObject* (*GetDesignerProc)(TPersistent* Instance) = nullptr;

void DesignerModified(TPersistent* Instance)
{
    TObject* designer = nullptr;
    if (GetDesignerProc) designer = GetDesignerProc(Instance);
    if (!designer) return;
    TMessage m;
    m.Msg = 2026;
    designer->Dispatch(m);
}

QOR_IMPLEMENT_CLASS(TZcSimpleScripter, TComponent, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TEditSource, TComponent, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(_TIDEObject, TComponent, "Zcsystem") {}
