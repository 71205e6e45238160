// Menu items the command groups bind by name: an item made by the menus is taken as it is,
// one they did not make is added under its parent menu, so a group works on either.
#pragma once

#include "platform/classes/events.h"
#include "platform/visual/controls.h"

class TBarCustomItem;
class TQorQEForm;

// The item called Name, added under Parent when missing (nullptr when it is missing and there
// is no Parent). A new item gets Caption and Hint; an existing one is left as it is.
TBarCustomItem* ensureItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                           const char* Hint = "");

// As ensureItem, and the item runs Click. A non-empty Caption or Hint and a non-zero Key replace
// what the item had, so the menus' own texts stay where the command brings none.
TBarCustomItem* commandItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                            TShortCut Key, const char* Hint, TNotifyEvent Click);
