// The base class of the source-code designers, which the class registry finds by file
// extension (RegisterUnitCodeDesigner, GetUnitCodeDesignerClass). The designers' own
// operations come with the design-time abstractions.
#pragma once

#include "platform/classes/persistent.h"

class TCodeDesigner : public TComponent {
    QOR_CLASS(TCodeDesigner)
public:
    explicit TCodeDesigner(TComponent* AOwner) : TComponent(AOwner) {}
};
