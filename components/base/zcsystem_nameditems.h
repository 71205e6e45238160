// The named collection with file and stream persistence: the collection is stored as an object
// image (binary component-stream form), held as the one published property of a holder
// component.
#pragma once

#include "components/base/vovadeviru_nameditems.h"

#include <string>

class TStream;

class TZcNamedItems : public TCustomZcNamedItems {
    QOR_CLASS(TZcNamedItems)
public:
    TZcNamedItems(TComponent* AOwner, TZcNamedItemClass ItemClass) : TCustomZcNamedItems(AOwner, ItemClass) {}

    // Reading replaces the items by those of the image. Errors of the class library (a file
    // that cannot be opened or created, a bad image) propagate.
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);
};
