#pragma once

// A piece of text as the tokenizer gives it: one place, its text flag (0 or 1) in a room of
// three.

#include <string>

#include "foundation/specificlocation.h"
#include "foundation/strstoreex.h"

inline StrStoreEx piece(const std::string& text, int line, int column, int flag = 1)
{
    SpecificLocation at;
    at.set(column, line, line);
    StrStoreEx made;
    made.appendWithLoc(text.data(), static_cast<int>(text.size()), at);
    made.getFlags().reserve(3, 1);
    made.getFlags().setValue(0, flag, 1, 0);
    return made;
}

// A located text of the caller's own whose first character is at line/column.
inline StrStoreEx* located(const char* text, int line, int column)
{
    SpecificLocation location;
    location.set(column, line, line);
    auto* result = new StrStoreEx();
    result->addTextWithLoc(text, &location);
    return result;
}
