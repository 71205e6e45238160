#ifndef QOR_FOUNDATION_STRSTORE_H
#define QOR_FOUNDATION_STRSTORE_H

// StrStore: the engine's one string class. An owned, growable buffer of 8-bit characters,
// always NUL-terminated and length-counted. Operations report by their integer result and
// never throw; memory exhaustion comes back as 0 (setStringLength: -1000000000) with the
// string left as it was.

#include <cstdio>

// Callback of decodeEntities: receives the bare name of an entity the built-in table does
// not know (the text between '&' and ';', both excluded) and answers non-zero when the caller
// accepts that name.
typedef int (*EntityTestFunction)(const char *name);

// One named character entity of the built-in table.
struct CharacterEntity {
  const char *name;  // matched case-sensitively; the last entry has an empty name
  int value;         // the byte value
};

// quot, amp, lt, gt, then the 96 ISO 8859-1 entities (values 160..255), then an entry with an
// empty name. 101 entries in all.
extern const CharacterEntity CharacterEntityTable[];

class StrStore {
 public:
  static const int DefaultCapacity = 32;

  StrStore();                          // empty, capacity 32
  StrStore(const char *text);          // capacity 32, then setString (null: empty)
  StrStore(int unused, int capacity);  // empty with the given capacity (below 1: 1)
  StrStore(const StrStore &other);     // capacity trimmed to length + 1 when the source's
                                       // capacity exceeds twice its length
  ~StrStore();

  // Access. Callers may write into the buffer directly and then call updateLength().
  char *getString() { return text; }
  const char *getString() const { return text; }
  int getStringLength() const { return length; }
  int getCapacity() const { return capacity; }

  // Assignment and append. The core forms return 1, or 0 when memory ran out.
  int setString(const char *text);
  // A StrStoreEx derives from StrStore, so these StrStore forms also serve it.
  StrStore &operator=(const char *text);
  StrStore &operator=(const StrStore &other);
  StrStore &operator=(int value);  // "%d"
  StrStore &operator=(char c);     // one character; NUL gives the empty text
  int setNumber(int value);        // "%d"

  int addString(const char *text, int count = -1);  // count < 0: up to the terminator
  StrStore &operator<<(char c);
  StrStore &operator<<(const char *text);
  StrStore &operator<<(int value);  // "%d"
  StrStore &operator<<(const StrStore &other);

  int assignRange(const char *first, const char *last);  // first..last, both included
  int clear();
  int setStringLength(int size, const char *fill = nullptr);
  int updateLength();

  // Comparison and access.
  int operator==(const char *other) const;
  int operator!=(const char *other) const;
  int operator!=(const StrStore &other) const;
  int isEqualNoCase(const char *other) const;
  char getChar(int index) const;
  int containsChar(char c) const;
  int hasUpperCase() const;
  // Flag 4: ignore case; flag 2: match only at the very end; flag 1: no effect of its own.
  // Position or -1; 0 for a null text.
  int findString(const char *search, int flags) const;

  // Editing in place.
  int replaceChar(char from, char to);
  int replaceAll(const char *search, const char *replacement, int caseFlag);
  int replaceSections(const char *startMarker, const char *endMarker, const char *replacement);
  int collapseWhitespace(int flags);
  int trim(int mode);  // 0 both ends, 1 start only, 2 end only
  int removeNonPrintable();
  int toLowerCase();
  int removeChars(int n, int flags);
  int removeEnding(const char *ending, int flags);
  int removeLastPathElement(int flags);  // flag 1: '\', flag 2: '/' (2 wins)
  int readFromFile(FILE *file);

  // New strings.
  static StrStore getExtension(const char *path, int flags);
  static StrStore subString(const char *source, int first, int last);

  // Entity and escape coding.
  int decodeEntities(EntityTestFunction test, int flags);
  static int decodeEntity(const char *text, int *used);
  static int matchEntityName(const char *name, int value, const char *text, int *used,
                             int *outValue);
  static StrStore escapeHTML(const StrStore &text, int flags);
  int processEscapes();
  static StrStore translateEscape(const char *text, int *used);

 private:
  int replaceBuffer(int newCapacity);  // fresh empty buffer; 0 when memory ran out
  void applyShrinkRule(int need);
  int takeText(char *buffer, int bufferLength, int bufferCapacity);

  char *text;
  int length;
  int capacity;
};

// Free functions.
int findNoCase(const char *text, const char *pattern);      // first occurrence or -1
int findLastNoCase(const char *text, const char *pattern);  // last occurrence or -1
int isZeroText(const char *text);                           // 1 for exactly "0"
StrStore plural(const char *word, int count);               // word + "s" unless count is 1
StrStore decodeBasicEntities(const char *text, int flags);  // 1 amp, 2 lt, 4 gt, 8 quot

#endif
