#pragma once

// Attribute values by value type. The run's entry points (checkAttributeValue, checkQuoting,
// valueTypeDescription) are declared with the other checks in engine/checks.h; this header
// adds the value types and the checkers behind them, which the start-tag check and the tests
// reach directly.
//
// A value entry of the tag database (table 2) is either a literal value (kind 0, matched by
// name ignoring case) or one of the built-in typed entries (kinds 1-21) that stand for a
// whole class of values. Every checker takes the value with its character references
// decoded and answers 1 (accepted) or 0.

#include "engine/checks.h"

// Kinds of the attribute-value entries.
enum AttributeValueType {
    ValueTypeLiteral = 0,
    ValueTypePositiveInteger = 1,      // "(pos integer)"
    ValueTypeNegativeInteger = 2,      // "(neg integer)"
    ValueTypeZero = 3,                 // "(zero)"
    ValueTypeString = 4,               // "(string)", "(string 2)", "(string 3)", "(string 4)"
    ValueTypeSixDigitHex = 5,          // "(six digit HEX)"
    ValueTypeIntegerOffset = 6,        // "(integer offset)"
    ValueTypePercent = 7,              // "(percent)"
    ValueTypeNoValue = 8,              // "(no value)"
    ValueTypeIgnoreValue = 9,          // "(ignore value)"
    ValueTypeNullString = 10,          // "(null string)"
    ValueTypeAlphanumericString = 11,  // "(alphanum string)"
    ValueTypeBasicColorName = 12,      // "(16 color names)"
    ValueTypeX11ColorName = 13,        // "(Netscape color names)"
    ValueTypeOneToSeven = 14,          // "(integers 1 to 7)"
    ValueTypeOffsetSixRange = 15,      // "(int offset -6 to +6)"
    ValueTypeCfSixDigitHex = 16,       // "(CF six digit HEX)"
    ValueTypeColdFusionVariable = 17,  // "(Cold Fusion variable)"
    ValueTypeSingleCharacter = 18,     // "(single character)"
    ValueTypeSingleAlphanumeric = 19,  // "(single alphanum char)"
    ValueTypeRelativeWidth = 20,       // "(relative width)"
    ValueTypeUIColorName = 21,         // "(UI color names)"
    ValueTypeLast = 21
};

// Quoting rules of the value entries (property 0) that ask for something; the others (3-7)
// accept any quoting.
enum AttributeQuotingRule {
    QuotingDouble = 0,     // double quotation marks (else message 82)
    QuotingNotSingle = 1,  // double or none (else 301)
    QuotingNone = 2,       // no quotation marks (else 83)
    QuotingAny = 7,
    QuotingSingle = 8,         // single quotation marks (else 300)
    QuotingSingleOrDouble = 9  // single or double (else 302)
};

// The case rule (property 1) of a literal value that must also match in letter case.
const int ValueCaseSensitive = 5;

// Specific verdicts of the six-digit-hex checker.
const int HexMissingHashMessage = 319;  // six hexadecimal digits without the '#'
const int HexLetterOMessage = 320;      // the letter 'O' where a zero belongs

// ---- The checkers, one per value type --------------------------------------------------------

int isPositiveIntegerValue(const char* value);  // 1
int isNegativeIntegerValue(const char* value);  // 2
int isZeroValue(const char* value);             // 3
int isStringValue(const char* value);           // 4
// 5; *specificMessage (may be null) gets HexMissingHashMessage, HexLetterOMessage or 0.
int isSixDigitHexValue(const char* value, int* specificMessage);
int isIntegerOffsetValue(const char* value);       // 6
int isPercentValue(const char* value);             // 7
int isNullStringValue(const char* value);          // 10
int isAlphanumericStringValue(const char* value);  // 11
int isBasicColorNameValue(const char* value);      // 12
int isX11ColorNameValue(const char* value);        // 13
int isOneToSevenValue(const char* value);          // 14
int isOffsetSixRangeValue(const char* value);      // 15
int isCfSixDigitHexValue(const char* value);       // 16
// 17; cfml: the document is CFML (word 1000 bit 0x200000), where "#...#" sections have been
// collapsed to "CxF".
int isColdFusionVariableValue(const char* value, int cfml);
int isSingleCharacterValue(const char* value);     // 18
int isSingleAlphanumericValue(const char* value);  // 19
int isRelativeWidthValue(const char* value);       // 20
int isUIColorNameValue(const char* value);         // 21

// checkAttributeValue for the start tag being checked in run, right after its identification
// (checkTagNesting), which brought the run's state of the tag database up to date.
int checkAttributeValueOfTag(ValidateArgsClass* run, int slotIndex, int attributeId);

// The value entries a slot was judged against whose ids have not been put into its valueIds
// yet: on a valid page the list is never read, so it is only written when a report needs it.
// A slot's record is emptied (count 0) before its first check of a tag.
struct PendingValueIds {
    static constexpr int Room = 2;
    int count;
    int attributeIds[Room];  // the attribute entries, in the order they were checked
    int walked[Room];        // how many of each one's kept value entries were looked at
};

// checkAttributeValueOfTag that leaves the ids of the value entries out of the slot's
// valueIds and notes the attribute in pending instead, when that can be put right later
// without a side effect (no entry of an undefined category, room in pending); else the ids
// noted before and these are added as usual. The list of a value that was taken is never
// read (only the report of a rejected value reads it): such a value may leave no note.
int checkAttributeValueOfTag(ValidateArgsClass* run, int slotIndex, int attributeId,
                             PendingValueIds& pending);

// Adds to the slot's valueIds what checkAttributeValueOfTag left out and empties pending. 1.
int addPendingValueIds(ValidateArgsClass* run, int slotIndex, PendingValueIds& pending);

// Runs the checker of a type (1-21, not 8 and 9, which need no text) on a value, with the
// retry that the numeric, hexadecimal and colour-name types make on a copy without the
// enabled server-side words. 1 accepted, 0 not, -1 for a type without a checker.
// *specificMessage (may be null) gets the six-digit-hex checker's verdict or 0.
int checkValueOfType(int type, const char* value, int* specificMessage);

// The description of a value type as listed in message 86 ("a positive integer", ...);
// null for the literal type and the types that are never listed (9, 16, 17).
const char* valueTypeDescriptionText(int type);
