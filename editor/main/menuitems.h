// Menu items the command groups bind by name: an item made by the menus is taken as it is,
// one they did not make is added under its parent menu.
#pragma once

#include "platform/classes/events.h"
#include "platform/visual/controls.h"

class TBarCustomItem;
class TQorQEForm;

// The item called Name, added under Parent when missing (nullptr when it is missing and there
// is no Parent). A new item gets Caption and Hint; an existing one is left as it is.
TBarCustomItem* ensureItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                           const char* Hint = "");

// The item called Name, made by the menus, now running Click; nullptr when there is none.
TBarCustomItem* bindItem(TQorQEForm* Form, const char* Name, TNotifyEvent Click);

// An item the command group declares itself: made under Parent with Caption, Key and Hint,
// running Click. An item the menus declare is only bound (bindItem), so that each item has its
// texts and keys in one place.
TBarCustomItem* commandItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const char* Caption,
                            TShortCut Key, const char* Hint, TNotifyEvent Click);
