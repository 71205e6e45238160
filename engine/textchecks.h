#pragma once

// Characters and entities in the document text. The run's entry points (checkEntityInText,
// checkEntityName, isNumericReference, builtinEntityLookup, isKnownEntity, reportEntityCase,
// checkHighAscii) are declared with the other checks in engine/checks.h; this header adds
// the data behind them.
//
// An entity reference is accepted when it is a valid numeric reference ("#" and decimal
// digits, "#x" and hexadecimal digits, within the code points below), one of the built-in
// names of the three HTML 4.01 character entity sets (exact case), or an entity of the tag
// database whose category is active and whose letter case matches.

#include "engine/checks.h"

class StructureStore;

// checkEntityInText for a caller that knows more of the line: lineEnd is its terminator (the
// first NUL after lineText), document the document it belongs to and structure the current
// run's structure (each may be null: then it is measured or asked for as checkEntityInText
// does). Same answers, messages and components as checkEntityInText.
const char* checkEntityInLine(const char* lineText, const char* lineEnd, const char* ampersand,
                              const void* document, StructureStore* structure);

// Entity names are shown in messages cut to this many characters, a cut one followed by the
// mark.
const int EntityShownNameLength = 20;
const char* const EntityCutMark = "...";

// The three built-in entity sets, searched in this order: the Latin-1 set with "amp", "gt",
// "lt" and "quot" (100 names), the symbols, mathematical symbols and Greek letters (124),
// and the special set (32).
const int BuiltinEntitySetCount = 3;
// The number of names of a set (0-2), -1 outside.
int builtinEntitySetSize(int set);
// A name of a set, null outside.
const char* builtinEntityName(int set, int index);

// 1 when the code point lies in one of the inclusive ranges of code points that the engine
// treats as assigned Unicode characters (from 32-126, 160-544, 546-563, 592-685 ... to
// 917505-917505 and 917536-917631), else 0.
int isAssignedCodePoint(long long codePoint);
// The number of those ranges.
int assignedCodePointRangeCount();
