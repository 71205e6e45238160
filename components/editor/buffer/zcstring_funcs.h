// String functions of the text buffer's unit: tab expansion of whole texts, blank trimming and
// line justification. Blanks here are characters with codes below 33.
#pragma once

#include "components/editor/buffer/zcstring_types.h"

// Every tab replaced by exactly N blanks (no tab stops).
TMemoString ExpandTabs(const TMemoString& S, int32_t N);
TMemoLines ExpandTabsInStrings(const TMemoLines& Source, int32_t N);
// Trailing characters below 33 removed; with StopAtTab a trailing tab stops the trimming.
TMemoString TrimRightBlanks(const TMemoString& S, bool StopAtTab = false);
TMemoString TrimLeftBlanks(const TMemoString& S);
// A justified copy of S, Width characters wide where it has inner blanks to widen.
TMemoString ExpandString(const TMemoString& S, int32_t Width);
TMemoLines ExpandStrings(const TMemoLines& Strings, int32_t Width);
