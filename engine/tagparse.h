#pragma once

// Splitting the text of a tag token into the run's slots (parseTagText, declared with the
// other checks in engine/checks.h) and the pieces it is made of: the word reader, the
// quick-close test, the start-tag component and the "(ignore all)" lookup.
//
// Every word keeps the source location of each of its characters, so that a message about a
// name, a value, a quotation mark or an equal sign points at its place in the document.

#include "foundation/specificlocation.h"
#include "foundation/strstoreex.h"

class StructureStore;

// One word of a tag text, as readWord leaves it.
struct TagWord {
    TagWord();

    StrStoreEx text;  // the characters of the word (without quotation marks), located
    int quote;        // 0 none, 1 single, 2 double quotation marks
    int spacing;      // 1 when white space preceded the word, or followed "=" or the word
    int end;          // 1 when no word was left
    int report;       // input: 0 keeps the reader from emitting messages (default 1)
};

// Reads the next word of source from its cursor (value 0 of its cursor block) and moves the
// cursor behind it: "=" alone, a quoted text (the quotation marks dropped), or an unquoted
// run up to white space, '=' or the end. Reports a quotation mark without its partner (56),
// a quoted text directly followed by text (57) and a quotation mark inside an unquoted word
// (63). 0, or -1 at the end of the text (word.end 1, the word empty).
int readWord(TagWord& word, StrStoreEx& source);

// Under XML compatibility (word 1000 bit 0x10000) only: when the text ends in '/' (trailing
// white space aside), cuts it before the '/' and answers 1; note 109 when the '/' directly
// follows a character and the no-space warning is on, message 88 when nothing is left.
// 0 when there is no quick close.
int checkQuickClose(StrStoreEx& text);

// The location of the first character of a located text, its length the run of characters
// on that line (trailing white space excluded); the run's token start for a text without
// locations.
SpecificLocation locationOfText(const StrStoreEx& text);

// 1 when the text begins with one of the server-side words the run enables ("ASP", "PHP",
// "MIVA", "CxF"), the same test as isServerSideName (text, 2).
int beginsWithServerWord(const char* text);

// The start tags whose end tag is required and that are not closed yet: the closing-tag check
// asks for the latest one after a given component without walking back through the
// structure. The component index of the latest such start tag above `after`, else -1.
int findLastUnclosedRequiredTag(StructureStore* structure, int after);

// Every start tag whose end tag is required (end-tag rule 0) that the parser added to the run's
// structure and that was not yet found closed at the top of the list, in rising order of
// their component indexes (closed ones may be among them): *count of them. Null when the list
// cannot be vouched for (no such tag was added, the list started over in the middle of the
// run, it belongs to another run or structure), so that the caller looks at the structure
// itself.
class ValidateArgsClass;
const int* listedRequiredTags(const ValidateArgsClass* run, const StructureStore* structure, int* count);
