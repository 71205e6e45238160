#pragma once

// The engine's small expression language and its symbol store.
//
// An expression line is a string literal, a call of the built-in FileContents(name), or
// several of these joined by "+"; its value is a text. The template tool evaluates the
// right-hand side of its "name := expression" symbol lines with it, and the tokenizer also
// serves other short texts (the language picker of the message store).
//
// Evaluation state lives in the line (a StrStoreEx): cursor block [0] the cursor, [1] the
// start of the token read last; flag [1] "at end": 1 when only white space remains after the
// last token. Errors go into the caller's ErrorStore; every operation does nothing and yields
// an empty text when that store already holds an error.

#include <cstdio>
#include <functional>
#include <utility>

#include "foundation/intstore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

class ErrorStore;

// Error numbers of the interpreter.
const int InterpreterErrorUnknownFunction = 98012901;
const int InterpreterErrorOpenParenthesis = 98012902;
const int InterpreterErrorCloseParenthesis = 98012903;
const int InterpreterErrorMissingQuote = 98012904;
const int InterpreterErrorTokenType = 98012905;
const int InterpreterErrorOpenFile = 98013001;
const int InterpreterErrorReadFile = 98013003;
const int InterpreterErrorValueTooLong = 98013004;
const int InterpreterErrorFileRefused = 98013005;  // the file gate refused the file
const int InterpreterErrorTextAtEnd = 98013102;
const int InterpreterErrorCommentEnd = 98081601;

// Flag indexes of a token and of a line.
const int TokenFlagStringLiteral = 0;  // token: 1 for a string literal
const int TokenFlagAtEnd = 1;          // token and line: only white space remains

// Reads the next token of the line into the token (see the token table in interpreter.cpp).
// With flag bit 1, "+" and "-" are operators ("++", "--" when doubled); without it they start
// a signed number. 1 when a token was read (the empty token at the end of the text included),
// 0 after an error.
int getExpressionToken(StrStoreEx* token, StrStoreEx* line, ErrorStore* errors, int flags);
// Puts the cursor back to the start of the token read last; when that moves it, "at end"
// becomes 0. 1.
int ungetExpressionToken(StrStoreEx* line);
// 1 when the next non-white character is "(" (or ")") and moves past it; otherwise records
// the misplaced-token error (98012902 or 98012903) naming the token found, the context and
// the place, and answers 0.
int expectOpenParenthesis(StrStoreEx* line, ErrorStore* errors, const char* context);
int expectCloseParenthesis(StrStoreEx* line, ErrorStore* errors, const char* context);
// The bytes of an open file, read to its end whatever size it told, as a new NUL-terminated
// text (delete[] it), or null when seeking, telling the size or reading fails. An empty file
// gives an empty text.
char* readWholeFile(FILE* file);

// One symbol: a name and a list of value texts addressed by index.
class SymbolValueClass {
public:
    SymbolValueClass();
    ~SymbolValueClass();
    SymbolValueClass(const SymbolValueClass&) = delete;
    SymbolValueClass& operator=(const SymbolValueClass&) = delete;

    // Stores an owned text at the index (replacing and deleting what was there) and raises
    // the value count to index + 1 when it was lower. 1, or 0 (the text is then deleted).
    int setValue(int index, StrStore* value);
    // The text at the index, or null.
    const char* getValue(int index) const;

    int getKeepMark() const { return flagBlock.getValue(0); }
    void setKeepMark(int keep) { flagBlock[0] = keep & 1; }
    const char* getName() const { return name.getString(); }
    int getValueCount() const { return valueCount; }

    IntStore flagBlock;  // [0] keep mark (0 or 1), -1 at construction
    StrStore name;

private:
    PointerArrayManager values;  // owned StrStores, slot mode
    int valueCount;              // one more than the highest index stored
};

// Symbols kept sorted by name, compared without regard to case; names are unique in that sense.
class SymbolValueStore {
public:
    SymbolValueStore();
    // Deletes every symbol with its name and values.
    ~SymbolValueStore();
    SymbolValueStore(const SymbolValueStore&) = delete;
    SymbolValueStore& operator=(const SymbolValueStore&) = delete;

    // Stores a value of the named symbol, making the symbol when it is new. The value text is
    // owned by the store from then on (null counts as empty); a value index of -1 appends
    // (index 0 for a new symbol). The symbol's keep mark becomes bit 0 of keep. 1, or 0 after
    // a failure (bad name or index, no memory), which deletes the value text.
    int addSymbol(const char* name, StrStore* value, int valueIndex, int keep);
    int addSymbol(const char* name, const char* value, int valueIndex, int keep);
    // The same with the name given by its first and its last character (both included).
    int addSymbolN(const char* first, const char* last, StrStore* value, int valueIndex, int keep);

    int findSymbol(const char* name) const;                       // index or -1
    int getValueCount(int symbolIndex) const;                     // count or -1
    const char* getValue(int symbolIndex, int valueIndex) const;  // text or null
    const char* getValueByName(const char* name, int valueIndex) const;
    const char* getSymbolName(int symbolIndex) const;  // name or null
    int getNumberOfSymbols() const;

    // Deletes the symbols whose keep mark is not 1; the kept ones stay in their order.
    int deleteSymbols();

private:
    SymbolValueClass* symbolAt(int index) const;
    // Index of the symbol or, when absent, minus one minus its insertion position.
    int locate(const char* name) const;

    PointerArrayManager symbols;
};

class Interpreter {
public:
    Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Trims the line at both ends, evaluates one expression and answers its text; when no
    // error occurred and text is left after it, records 98013102.
    StrStore evaluateLine(StrStoreEx* line, ErrorStore* errors);
    StrStore evaluateLine(const char* line, ErrorStore* errors);
    // One expression from the line's cursor.
    StrStore evaluateExpression(StrStoreEx* line, ErrorStore* errors);
    // The built-in FileContents, after its name has been read: "(" expression ")". The file
    // is only read, never written or run.
    StrStore fileContents(StrStoreEx* line, ErrorStore* errors);

    // The document whose folder a relative FileContents name is resolved against; null or a
    // name without a folder leaves relative names as they stand.
    void setDocumentName(const char* name);
    const char* getDocumentFolder() const { return documentFolder.getString(); }

    // Asked with the open file and its resolved name before FileContents reads it: false
    // refuses it (the line's error is then InterpreterErrorFileRefused). None: every file is
    // read. The caller that sets one takes it away again. A name the door refuses (another
    // user's link at it or on the way) is not opened: the gate is told with fd -1, so that the
    // host says why in its own words, and the line's error is InterpreterErrorFileRefused;
    // without a gate the line's error names the link.
    using FileGate = std::function<bool(int fd, const char* path)>;
    void setFileGate(FileGate gate) { fileGate = std::move(gate); }

    // The longest value an expression may make, in bytes (0: no limit but memory); a longer
    // one, or one there is no memory for, is an error (98013004) instead of a value.
    void setValueLimit(long long bytes) { valueLimit = bytes > 0 ? bytes : 0; }
    long long getValueLimit() const { return valueLimit; }

    // Programs run (counter 0); nothing runs programs, so it stays 0.
    int getProgramsRun() const { return counters.getValue(0); }

    SymbolValueStore& getSymbols() { return symbols; }
    const SymbolValueStore& getSymbols() const { return symbols; }

private:
    StrStore resolveFileName(const char* name) const;
    // True when a value of this length may be made; else records the error (a negative
    // length: memory ran out).
    bool fitsValueLimit(long long length, ErrorStore* errors) const;

    IntStore counters;
    long long valueLimit = 0;
    SymbolValueStore symbols;
    StrStore documentFolder;
    FileGate fileGate;
};

// The one engine-wide interpreter (the template tool's symbol lines use it); a run's state
// keeps an interpreter of its own.
Interpreter* getEngineInterpreter();
