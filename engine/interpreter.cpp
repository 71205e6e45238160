// The engine's small expression language and its symbol store.
#include "engine/interpreter.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/errorstore.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

// Tokens, read from the cursor after white space:
//
//   letter                  identifier: letters, digits and '_'
//   digit or '.'            number: digits, '.', 'e' and 'E'
//   '+' or '-'              flag bit 1: the operator, doubled when the next character is the
//                           same; without it: a number that starts with the sign
//   '"' or '\''             string literal up to the same quote; a backslash keeps the next
//                           character (a quote too) inside; the token is the content without
//                           the quotes, backslashes kept; token flag 0 is 1
//   '!' '=' '>'             "!=", "==", ">=" when '=' follows, else the single character
//   '<'                     "<>" or "<=" when '>' or '=' follows, else "<"
//   '&' '|'                 "&&" or "||" when doubled, else the single character
//   "/*"                    a comment up to the next "*/", skipped
//   / # $ ( ) * , : ; @ [ ] { }   the single character
//   end of text             the empty token
//   anything else           error 98012905
//
// After a token the cursor moves past it and past any white space, and "at end" is set in
// both the token and the line.

namespace {

// FileContents may take a FileContents call as its argument; beyond this depth a line is
// refused rather than letting a hostile document exhaust the stack.
const int MaximumNesting = 100;
const int InterpreterErrorNesting = 98013103;

// Symbols hold at most this many values each (the same bound the engine's lists carry).
const int MaximumValueIndex = 1000000;

const char* const FileContentsContext = " for FileContents()";

bool hasError(const ErrorStore* errors) { return errors && errors->getNumber() != 0; }

int getFlag(const StrStoreEx* text, int index) { return text->getFlags().getValue(index); }

void setFlag(StrStoreEx* text, int index, int value) { text->getFlags().setValue(index, value, 1, 0); }

bool isNumberChar(char c) { return ascii::isDigit(c) || c == '.' || c == 'e' || c == 'E'; }

// 1 when only white space follows the position.
int onlySpaceFrom(const char* s, int pos, int length)
{
    while (pos < length && ascii::isSpace(s[pos])) ++pos;
    return pos >= length ? 1 : 0;
}

int cursorOf(const StrStoreEx* line)
{
    int pos = line->getCursor();
    if (pos < 0) return 0;
    if (pos > line->getStringLength()) return line->getStringLength();
    return pos;
}

int deleteStrStoreItem(void* item)
{
    delete static_cast<StrStore*>(item);
    return 1;
}

// The general delete callback of the symbol list leaves kept symbols in place.
int deleteUnkeptSymbol(void* item)
{
    SymbolValueClass* symbol = static_cast<SymbolValueClass*>(item);
    if (symbol && symbol->getKeepMark() == 1) return 0;
    delete symbol;
    return 1;
}

int destroySymbol(void* item)
{
    delete static_cast<SymbolValueClass*>(item);
    return 1;
}

// Records the misplaced-token error: the token found where the parenthesis was expected, the
// place where reading it began, and 41 characters of the line around that place.
void reportMisplaced(StrStoreEx* line, ErrorStore* errors, int number, const char* expected,
                     const char* context, int consumed)
{
    if (consumed) line->setCursor(line->getCursor() - 1);
    int location = cursorOf(line);
    StrStoreEx found;
    ErrorStore scratch(0);  // a fault in the found token must not hide this error
    getExpressionToken(&found, line, &scratch, 0);

    const char* s = line->getString();
    int length = line->getStringLength();
    int first = location - 20 < 0 ? 0 : location - 20;
    int count = length - first < 41 ? length - first : 41;
    StrStore excerpt;
    if (count > 0) excerpt.addString(s + first, count);
    excerpt.trim(0);
    errors->setErrorEx(number, "misplaced or missing %s where token '%s' found%s at location %d (...%s...)",
                       expected, found.getString(), context ? context : "", location, excerpt.getString());
}

int expectCharacter(StrStoreEx* line, ErrorStore* errors, const char* context, char wanted, int number,
                    const char* expected)
{
    if (!line) return 0;
    ErrorStore scratch(0);
    if (!errors) errors = &scratch;
    if (hasError(errors)) return 0;
    line->setCursor(cursorOf(line));
    const char c = line->getNextChar();
    if (c == wanted) {
        setFlag(line, TokenFlagAtEnd,
                onlySpaceFrom(line->getString(), line->getCursor(), line->getStringLength()));
        return 1;
    }
    reportMisplaced(line, errors, number, expected, context, c != 0);
    return 0;
}

}  // namespace

// ---- Tokenizer ---------------------------------------------------------------------------

int getExpressionToken(StrStoreEx* token, StrStoreEx* line, ErrorStore* errors, int flags)
{
    if (!token || !line) return 0;
    ErrorStore scratch(0);
    if (!errors) errors = &scratch;
    if (hasError(errors)) return 0;

    token->reset(1);
    setFlag(token, TokenFlagStringLiteral, 0);
    const char* s = line->getString();
    const int length = line->getStringLength();
    int pos = cursorOf(line);
    int start = pos;
    int end = pos;   // one past the token's text
    int next = pos;  // where reading goes on

    for (;;) {
        while (pos < length && ascii::isSpace(s[pos])) ++pos;
        start = pos;
        if (pos >= length) {
            end = next = length;
            break;
        }
        const char c = s[pos];
        const char after = pos + 1 < length ? s[pos + 1] : '\0';
        if (c == '/' && after == '*') {
            const char* close = std::strstr(s + pos + 2, "*/");
            if (!close) {
                errors->setError(InterpreterErrorCommentEnd,
                                 "cannot find the end of a comment; looking for '*/'");
                return 0;
            }
            pos = static_cast<int>(close - s) + 2;
            continue;
        }
        int p = pos + 1;
        if (ascii::isAlpha(c)) {
            while (p < length && (ascii::isAlnum(s[p]) || s[p] == '_')) ++p;
        } else if (ascii::isDigit(c) || c == '.') {
            while (p < length && isNumberChar(s[p])) ++p;
        } else if (c == '+' || c == '-') {
            if (flags & 1) {
                if (after == c) ++p;
            } else {
                while (p < length && isNumberChar(s[p])) ++p;
            }
        } else if (c == '"' || c == '\'') {
            while (p < length && s[p] != c) p += (s[p] == '\\' && p + 1 < length) ? 2 : 1;
            if (p >= length) {
                errors->setError(InterpreterErrorMissingQuote, "missing closing quotation mark for a string");
                return 0;
            }
            token->addString(s + pos + 1, p - pos - 1);
            setFlag(token, TokenFlagStringLiteral, 1);
            end = -1;  // text already taken
            next = p + 1;
            break;
        } else if (c == '!' || c == '=' || c == '>') {
            if (after == '=') ++p;
        } else if (c == '<') {
            if (after == '>' || after == '=') ++p;
        } else if (c == '&' || c == '|') {
            if (after == c) ++p;
        } else if (std::strchr("/#$()*,:;@[]{}", c) != nullptr) {
            // single character
        } else {
            errors->setError(InterpreterErrorTokenType, "cannot determine token type");
            return 0;
        }
        end = next = p;
        break;
    }

    if (end >= 0 && end > start) token->addString(s + start, end - start);
    while (next < length && ascii::isSpace(s[next])) ++next;
    const int atEnd = next >= length ? 1 : 0;
    line->setCursor(next);
    line->getCursorBlock()[1] = start;
    setFlag(line, TokenFlagAtEnd, atEnd);
    setFlag(token, TokenFlagAtEnd, atEnd);
    return 1;
}

int ungetExpressionToken(StrStoreEx* line)
{
    if (!line) return 0;
    const int start = line->getCursorBlock().getValue(1);
    if (start < 0 || start > line->getStringLength()) return 1;
    if (start != line->getCursor()) {
        line->setCursor(start);
        setFlag(line, TokenFlagAtEnd, 0);
    }
    return 1;
}

int expectOpenParenthesis(StrStoreEx* line, ErrorStore* errors, const char* context)
{
    return expectCharacter(line, errors, context, '(', InterpreterErrorOpenParenthesis,
                           "opening parenthesis");
}

int expectCloseParenthesis(StrStoreEx* line, ErrorStore* errors, const char* context)
{
    return expectCharacter(line, errors, context, ')', InterpreterErrorCloseParenthesis,
                           "closing parenthesis");
}

char* readWholeFile(FILE* file)
{
    if (!file) return nullptr;
    if (std::fseek(file, 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file);
    if (size < 0 || size >= INT_MAX) return nullptr;
    if (std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    char* text = qor::memory::createArray<char>(static_cast<size_t>(size) + 1);
    if (!text) return nullptr;
    size_t got = size > 0 ? std::fread(text, 1, static_cast<size_t>(size), file) : 0;
    // A file of the kernel's tells a size it does not hold: 0 under /proc, a page under /sys.
    // It is read to its end, as far as it goes.
    char more[4096];
    size_t extra = got == static_cast<size_t>(size) ? std::fread(more, 1, sizeof more, file) : 0;
    if (extra > 0) {
        std::string whole(text, got);
        delete[] text;
        try {
            do {
                if (whole.size() + extra >= static_cast<size_t>(INT_MAX)) return nullptr;
                whole.append(more, extra);
            } while ((extra = std::fread(more, 1, sizeof more, file)) > 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        text = qor::memory::createArray<char>(whole.size() + 1);
        if (!text) return nullptr;
        std::memcpy(text, whole.data(), whole.size());
        got = whole.size();
    }
    if (std::ferror(file)) {
        delete[] text;
        return nullptr;
    }
    text[got] = '\0';
    return text;
}

// ---- SymbolValueClass --------------------------------------------------------------------

SymbolValueClass::SymbolValueClass() : flagBlock(1, -1), values(deleteStrStoreItem), valueCount(0) {}

SymbolValueClass::~SymbolValueClass() = default;

int SymbolValueClass::setValue(int index, StrStore* value)
{
    if (!value) return 0;
    if (index < 0 || index > MaximumValueIndex || !values.setPointer(value, index, 1, 1, 0)) {
        delete value;
        return 0;
    }
    if (valueCount < index + 1) valueCount = index + 1;
    return 1;
}

const char* SymbolValueClass::getValue(int index) const
{
    const StrStore* value = static_cast<const StrStore*>(values.getPointer(index));
    return value ? value->getString() : nullptr;
}

// ---- SymbolValueStore --------------------------------------------------------------------

SymbolValueStore::SymbolValueStore() : symbols(deleteUnkeptSymbol)
{
    symbols.setDestroyFunction(destroySymbol);
}

SymbolValueStore::~SymbolValueStore() = default;

SymbolValueClass* SymbolValueStore::symbolAt(int index) const
{
    if (index < 0 || index >= symbols.getCount()) return nullptr;
    return static_cast<SymbolValueClass*>(symbols.getPointer(index));
}

int SymbolValueStore::locate(const char* name) const
{
    int lo = 0;
    int hi = symbols.getCount() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int cmp = ascii::compareNoCase(name, symbolAt(mid)->getName());
        if (cmp == 0) return mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1 - lo;
}

int SymbolValueStore::addSymbol(const char* name, StrStore* value, int valueIndex, int keep)
{
    if (!name || valueIndex < -1) {
        delete value;
        return 0;
    }
    if (!value) {
        value = qor::memory::create<StrStore>();
        if (!value) return 0;
    }
    const int found = locate(name);
    if (found >= 0) {
        SymbolValueClass* symbol = symbolAt(found);
        symbol->setKeepMark(keep);
        return symbol->setValue(valueIndex == -1 ? symbol->getValueCount() : valueIndex, value);
    }
    SymbolValueClass* symbol = qor::memory::create<SymbolValueClass>();
    if (!symbol) {
        delete value;
        return 0;
    }
    if (!symbol->name.setString(name)) {
        delete symbol;
        delete value;
        return 0;
    }
    symbol->setKeepMark(keep);
    if (!symbol->setValue(valueIndex == -1 ? 0 : valueIndex, value)) {
        delete symbol;
        return 0;
    }
    if (symbols.insertPointer(symbol, -1 - found) < 0) {
        delete symbol;
        return 0;
    }
    return 1;
}

int SymbolValueStore::addSymbol(const char* name, const char* value, int valueIndex, int keep)
{
    StrStore* text = qor::memory::create<StrStore>();
    if (!text || !text->setString(value)) {
        delete text;
        return 0;
    }
    return addSymbol(name, text, valueIndex, keep);
}

int SymbolValueStore::addSymbolN(const char* first, const char* last, StrStore* value, int valueIndex,
                                 int keep)
{
    if (!first || !last || last < first) {
        delete value;
        return 0;
    }
    StrStore name;
    if (!name.assignRange(first, last)) {
        delete value;
        return 0;
    }
    return addSymbol(name.getString(), value, valueIndex, keep);
}

int SymbolValueStore::findSymbol(const char* name) const
{
    if (!name) return -1;
    const int found = locate(name);
    return found >= 0 ? found : -1;
}

int SymbolValueStore::getValueCount(int symbolIndex) const
{
    const SymbolValueClass* symbol = symbolAt(symbolIndex);
    return symbol ? symbol->getValueCount() : -1;
}

const char* SymbolValueStore::getValue(int symbolIndex, int valueIndex) const
{
    const SymbolValueClass* symbol = symbolAt(symbolIndex);
    return symbol ? symbol->getValue(valueIndex) : nullptr;
}

const char* SymbolValueStore::getValueByName(const char* name, int valueIndex) const
{
    return getValue(findSymbol(name), valueIndex);
}

const char* SymbolValueStore::getSymbolName(int symbolIndex) const
{
    const SymbolValueClass* symbol = symbolAt(symbolIndex);
    return symbol ? symbol->getName() : nullptr;
}

int SymbolValueStore::getNumberOfSymbols() const { return symbols.getCount(); }

int SymbolValueStore::deleteSymbols() { return symbols.clear(0, 1); }

// ---- Interpreter -------------------------------------------------------------------------

namespace {

// Nesting depth of the expression being evaluated (one evaluation at a time: the engine runs
// on one thread).
int nestingDepth = 0;

struct NestingGuard {
    NestingGuard() { ++nestingDepth; }
    ~NestingGuard() { --nestingDepth; }
};

}  // namespace

Interpreter::Interpreter() : counters(1, 0) {}

Interpreter* getEngineInterpreter()
{
    static Interpreter interpreter;
    return &interpreter;
}

void Interpreter::setDocumentName(const char* name)
{
    documentFolder.clear();
    if (!name) return;
    const char* slash = std::strrchr(name, '/');
    if (!slash) return;
    if (slash == name)
        documentFolder.setString("/");
    else
        documentFolder.assignRange(name, slash - 1);
}

StrStore Interpreter::resolveFileName(const char* name) const
{
    StrStore path;
    if (!name || !*name || name[0] == '/' || documentFolder.getStringLength() == 0) {
        path.setString(name);
        return path;
    }
    path.setString(documentFolder.getString());
    if (path.getChar(path.getStringLength() - 1) != '/') path << '/';
    path << name;
    return path;
}

StrStore Interpreter::evaluateLine(StrStoreEx* line, ErrorStore* errors)
{
    StrStore result;
    if (!line) return result;
    ErrorStore scratch(0);
    if (!errors) errors = &scratch;
    if (hasError(errors)) return result;
    line->trim(0);
    line->setCursor(0);
    line->getCursorBlock()[1] = 0;
    setFlag(line, TokenFlagAtEnd, 0);
    result = evaluateExpression(line, errors);
    if (!hasError(errors) && getFlag(line, TokenFlagAtEnd) != 1)
        errors->setError(InterpreterErrorTextAtEnd, "unrecognized text at end of line");
    return result;
}

StrStore Interpreter::evaluateLine(const char* line, ErrorStore* errors)
{
    StrStoreEx text;
    text.setString(line, 1);
    return evaluateLine(&text, errors);
}

StrStore Interpreter::evaluateExpression(StrStoreEx* line, ErrorStore* errors)
{
    StrStore value;
    if (!line) return value;
    ErrorStore scratch(0);
    if (!errors) errors = &scratch;
    if (hasError(errors)) return value;
    NestingGuard guard;
    if (nestingDepth > MaximumNesting) {
        errors->setError(InterpreterErrorNesting, "expression nested too deeply");
        return value;
    }

    StrStoreEx token;
    // A chain of terms joined by "+" is read as a loop, so a long line needs no deep stack.
    for (bool first = true;; first = false) {
        if (!getExpressionToken(&token, line, errors, 0)) return value;
        StrStore term;
        if (getFlag(&token, TokenFlagStringLiteral) == 1) {
            term.setString(token.getString());
            term.processEscapes();  // a text it cannot process stays as written
        } else if (std::strcmp(token.getString(), "FileContents") == 0) {
            term = fileContents(line, errors);
        } else {
            errors->setError(InterpreterErrorUnknownFunction, "unknown function name \"%s\"",
                             token.getString());
            return value;
        }
        const long long length =
            (first ? 0LL : static_cast<long long>(value.getStringLength())) + term.getStringLength();
        if (!first && !hasError(errors) && !fitsValueLimit(length, errors)) return value;
        if (first)
            value = term;
        else
            value << term;
        if (value.getStringLength() != length) {
            fitsValueLimit(-1, errors);
            return value;
        }

        if (hasError(errors) || getFlag(line, TokenFlagAtEnd) == 1) return value;
        if (!getExpressionToken(&token, line, errors, 0)) return value;
        if (getFlag(&token, TokenFlagStringLiteral) == 1 || std::strcmp(token.getString(), "+") != 0) {
            ungetExpressionToken(line);
            return value;
        }
    }
}

bool Interpreter::fitsValueLimit(long long length, ErrorStore* errors) const
{
    if (length >= 0 && length < INT_MAX && (valueLimit == 0 || length <= valueLimit)) return true;
    if (length < 0)
        errors->setError(InterpreterErrorValueTooLong, "not enough memory for the value");
    else
        errors->setError(InterpreterErrorValueTooLong, "the value would be longer than %s bytes",
                         std::to_string(valueLimit > 0 ? valueLimit : INT_MAX - 1LL).c_str());
    return false;
}

StrStore Interpreter::fileContents(StrStoreEx* line, ErrorStore* errors)
{
    StrStore value;
    if (!line) return value;
    ErrorStore scratch(0);
    if (!errors) errors = &scratch;
    if (hasError(errors)) return value;
    if (!expectOpenParenthesis(line, errors, FileContentsContext)) return value;
    StrStore name = evaluateExpression(line, errors);
    if (hasError(errors)) return value;

    // Read only: opened without blocking (a pipe or device never stalls the engine) and
    // accepted only when it is a plain file. The name is taken through the door: the person's
    // own links are followed; another user's link on the way or at the name is not, and the
    // message says so.
    StrStore path = resolveFileName(name.getString());
    const qor::platform::HeldName at = qor::platform::holdName(path.getString());
    const int fd = at.ok() && !at.link.foreign
                       ? ::openat(at.folder.fd(), at.leaf.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)
                       : -1;
    if (fd < 0) {
        std::string why;
        if (at.link.foreign)
            why = qor::platform::notReadThroughLink(at.link);
        else if (!at.blockedAt.empty())
            why = at.refusal;
        // The host that gates the files tells the person why in its own words.
        if (!why.empty() && fileGate) {
            fileGate(-1, path.getString());
            errors->setError(InterpreterErrorFileRefused, "the file \"%s\" was not read", name.getString());
        } else if (why.empty())
            errors->setError(InterpreterErrorOpenFile, "cannot open file \"%s\" for reading",
                             name.getString());
        else
            errors->setErrorTexts(InterpreterErrorOpenFile, "cannot open file \"%s\" for reading: it %s",
                                  name.getString(), why.c_str());
        return value;
    }
    if (fileGate && !fileGate(fd, path.getString())) {
        ::close(fd);
        errors->setError(InterpreterErrorFileRefused, "the file \"%s\" was not read", name.getString());
        return value;
    }
    struct stat info;
    FILE* file = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A file larger than any value may be is not read at all.
        if (!fitsValueLimit(static_cast<long long>(info.st_size), errors)) {
            ::close(fd);
            return value;
        }
        file = ::fdopen(fd, "rb");
    }
    char* text = file ? readWholeFile(file) : nullptr;
    if (file)
        std::fclose(file);
    else
        ::close(fd);
    if (!text) {
        errors->setError(InterpreterErrorReadFile, "cannot read file \"%s\"", name.getString());
        return value;
    }
    const long long length = static_cast<long long>(std::strlen(text));
    if (fitsValueLimit(length, errors)) {
        value.setString(text);
        if (value.getStringLength() != length) fitsValueLimit(-1, errors);
    }
    delete[] text;
    if (hasError(errors)) return value;

    expectCloseParenthesis(line, errors, FileContentsContext);
    return value;
}
