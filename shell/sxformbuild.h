// Building the shell dialogs' forms in code.
#pragma once

#include "platform/visual/controls.h"

namespace sxform {

// A new control of class C owned by Owner, named, on Parent and at its designed place.
template <class C>
C* place(TComponent* Owner, TWinControl* Parent, const char* Name, int L, int T, int W, int H)
{
    auto* c = new C(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(L, T, W, H);
    return c;
}

}  // namespace sxform
