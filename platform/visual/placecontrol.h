// Placing a control made in code: the forms that lay out their controls without a stored form
// description build each one with this.
#pragma once

#include "platform/visual/controls.h"

#include <string>

// A new control of class C owned by Owner, named Name, on Parent at (L, T, W, H), with
// Caption when one is given.
template <class C>
C* PlaceControl(TComponent* Owner, TWinControl* Parent, const std::string& Name, int L, int T, int W, int H,
                const std::string& Caption = std::string())
{
    auto* c = new C(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(L, T, W, H);
    if (!Caption.empty()) c->SetCaption(Caption);
    return c;
}
