// Menu items the command groups bind by name, added when the menus did not make them.
#include "editor/main/menuitems.h"

#include "editor/main/mainform.h"
#include "toolbars/BarItem.h"

// Looks the name up before anything else, so a second call with the same name returns the first
// item and adds no duplicate. A new item has no OnClick yet, so the caller still has to set one.
TBarCustomItem* ensureItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                           const char* Hint)
{
    if (TBarCustomItem* existing = Form->Item(Name)) return existing;
    if (!Parent) return nullptr;
    auto* item = new TBarItem(Form);
    item->SetName(Name);
    item->SetCaption(Caption);
    // Hint is dereferenced here, so no hint is passed as "" and not as nullptr.
    if (*Hint) item->SetHint(Hint);
    Parent->Add(item);
    return item;
}

// Replaces whatever OnClick the item had.
TBarCustomItem* bindItem(TQorQEForm* Form, const char* Name, TNotifyEvent Click)
{
    TBarCustomItem* item = Form->Item(Name);
    if (item) item->OnClick = Click;
    return item;
}

TBarCustomItem* commandItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                            TShortCut Key, const char* Hint, TNotifyEvent Click)
{
    // Parent, Caption, Key and Hint go unused on this path, so Parent may be nullptr for an item
    // the menus made.
    if (Form->Item(Name)) return bindItem(Form, Name, Click);
    if (!Parent) return nullptr;
    auto* item = new TBarItem(Form);
    item->SetName(Name);
    item->SetCaption(Caption);
    // A Key of 0 means no shortcut.
    if (Key) item->SetShortCut(Key);
    if (*Hint) item->SetHint(Hint);
    item->OnClick = Click;
    Parent->Add(item);
    return item;
}
