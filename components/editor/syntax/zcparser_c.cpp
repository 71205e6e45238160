// The C, C++ and JavaScript parsers: one set of C-style rules with three word lists.
#include "components/editor/syntax/zcparser.h"

#include <initializer_list>

// Builds the handler tables of the C-family languages in layers: InitJSSyntax registers what they
// share, InitJScrSyntax and InitCSyntax add a word list and number handlers, and InitCppSyntax
// takes the C tables and swaps the words. A later RegisterProc overwrites earlier entries for the
// same state and character, so the order of registrations matters. The handlers move sourcePtr_
// past their token and return its kind; ParseDefines also sets parserState_, which decides how the
// next line starts.
QOR_IMPLEMENT_CLASS(TCParser, TStringsParser, "Zcparser")
{
    // Matches the constructors, which turn case sensitivity on; the base class starts with it off.
    b.Bool("CaseSensitive", &TCParser::GetCaseSensitive, &TCParser::SetCaseSensitive).Default(1);
}
QOR_IMPLEMENT_CLASS(TCPPParser, TCParser, "Zcparser") {}
QOR_IMPLEMENT_CLASS(TJavaScriptParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TJavaScriptParser::GetCaseSensitive, &TJavaScriptParser::SetCaseSensitive)
        .Default(1);
}

namespace {
// These are table numbers that the shared handlers also use as plain 2 and 10, so they cannot be
// changed here alone.
enum : int32_t { csNormal = 0, csComment = 2, csDefine = 10 };

// The order is free: UpdateSettings sorts the words. An id is a position in the sorted list, so a
// new word shifts the ids after it.
const char* const kCResWords[] = {
    "auto",   "break",    "case",   "char",     "continue", "default",  "do",     "double",
    "else",   "enum",     "extern", "float",    "for",      "goto",     "if",     "int",
    "long",   "register", "return", "short",    "signed",   "sizeof",   "static", "struct",
    "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while"};

const char* const kCppResWords[] = {
    "__asm",        "_asm",        "asm",         "auto",     "__automated",
    "break",        "bool",        "case",        "catch",    "__cdecl",
    "_cdecl",       "cdecl",       "char",        "class",    "__classid",
    "__closure",    "const",       "const_cast",  "continue", "__declspec",
    "default",      "delete",      "__dispid",    "do",       "double",
    "dynamic_cast", "else",        "enum",        "__except", "explicit",
    "_export",      "__export",    "extern",      "false",    "__fastcall",
    "_fastcall",    "__finally",   "float",       "for",      "friend",
    "goto",         "if",          "__import",    "_import",  "inline",
    "int",          "__int8",      "__int16",     "__int32",  "__int64",
    "long",         "mutable",     "namespace",   "new",      "operator",
    "__pascal",     "_pascal",     "pascal",      "private",  "protected",
    "__property",   "public",      "__published", "register", "reinterpret_cast",
    "return",       "__rtti",      "short",       "signed",   "sizeof",
    "static",       "static_cast", "__stdcall",   "_stdcall", "struct",
    "switch",       "template",    "this",        "__thread", "throw",
    "true",         "__try",       "try",         "typedef",  "typename",
    "typeid",       "union",       "using",       "unsigned", "virtual",
    "void",         "volatile",    "wchar_t",     "while"};

const char* const kJScrResWords[] = {
    "abstract",  "boolean",  "break",     "byte",       "case",   "catch",   "char",         "class",
    "const",     "continue", "debugger",  "default",    "delete", "do",      "double",       "else",
    "enum",      "export",   "extends",   "false",      "final",  "finally", "float",        "for",
    "function",  "goto",     "if",        "implements", "import", "in",      "instanceof",   "int",
    "interface", "long",     "native",    "new",        "null",   "package", "private",      "protected",
    "public",    "return",   "short",     "static",     "super",  "switch",  "synchronized", "this",
    "throw",     "throws",   "transient", "true",       "try",    "typeof",  "var",          "void",
    "while",     "with"};

// The first match wins, so a longer suffix must stand before its own beginning: with "u" ahead of
// "ul", 10ul would leave "l" to be read as an identifier.
const char32_t* const kSuffixes[] = {U"ui64", U"i64", U"i32", U"i16", U"i8", U"ul", U"lu", U"Ul", U"lU",
                                     U"uL",   U"Lu",  U"LU",  U"UL",  U"U",  U"u",  U"L",  U"l"};

template <size_t N>
void setWords(TCustomZcParser* p, const char* const (&words)[N])
{
    TStringList l;
    for (const char* w : words) l.Add(w);
    p->SetResWords(&l);
}
}  // namespace

void TCustomZcParser::InitJSSyntax()
{
    // Has to come first: it makes each character from 33 up a delimiter, and the registrations
    // below replace some of those entries.
    InitCommon();
    RegisterProc({csNormal}, &TCustomZcParser::ParseCStrConst, TZcCharSet::Of("\"'"));
    RegisterProc({csNormal}, &TCustomZcParser::ParseIdentifier, TZcCharSet::Letters() | TZcCharSet::Of("_"));
    RegisterProc({csNormal}, &TCustomZcParser::ParseJscrComment, TZcCharSet::Of("/"));
    // The ranges leave out "/", which lies between "." and "0"; the next registration gives it to
    // the comment handler.
    RegisterProc({csDefine}, &TCustomZcParser::ParseDefines,
                 TZcCharSet::Of("\t") | TZcCharSet::Range(' ', '.') | TZcCharSet::Range('0', 255));
    RegisterProc({csDefine}, &TCustomZcParser::ParseJscrComment, TZcCharSet::Of("/"));
    // Blanks have no handler here, so a blank line inside a comment leaves state 2 as it is.
    RegisterProc({csComment}, &TCustomZcParser::ParseJScrCommentEnd, TZcCharSet::Range(33, 255));
    InitEolState(csComment);
}

void TCustomZcParser::InitJScrSyntax()
{
    setWords(this, kJScrResWords);
    InitJSSyntax();
    RegisterProc({csNormal}, &TCustomZcParser::ParseNumConst, TZcCharSet::Digits());
    // Must follow the digits, since "0" is in both sets. 0x1F is read as hexadecimal, while 0 and
    // 0.5 return to ParseNumConst from inside the handler.
    RegisterProc({csNormal}, &TCustomZcParser::ParseJHexConst, TZcCharSet::Of("0"));
}

void TCustomZcParser::InitCSyntax()
{
    setWords(this, kCResWords);
    InitJSSyntax();
    RegisterProc({csNormal}, &TCustomZcParser::ParseDefines, TZcCharSet::Of("#"));
    RegisterProc({csNormal}, &TCustomZcParser::ParseCNumConst, TZcCharSet::Digits());
    RegisterProc({csNormal}, &TCustomZcParser::ParseCHexConst, TZcCharSet::Of("0"));
}

void TCustomZcParser::InitCppSyntax()
{
    InitCSyntax();
    // Replaces the C words that InitCSyntax has just set.
    setWords(this, kCppResWords);
}

int32_t TCustomZcParser::ParseDefines()
{
    Step();
    parserState_ = csNormal;
    while (Cur() >= 32 || Cur() == '\t') {
        // The state is already normal, so the comment is read next by its own handler: "#define A
        // 1 // x" gives a preprocessor token, then a comment.
        if (Cur() == '/' && (Next() == '*' || Next() == '/')) break;
        // IsEol also holds for the 0 that ends the text, so a backslash as the last character of a
        // single line counts too.
        if (Cur() == '\\' && IsEol(Next())) {
            parserState_ = csDefine;
            Step();
            break;
        }
        Step();
    }
    return tokPreprocessor;
}

int32_t TCustomZcParser::ParseJHexConst()
{
    if (Next() != 'x') return ParseNumConst();
    Step();
    if (IsHexDigit(Next())) return ParseHexConst();
    // Only the "0" has been passed; "x" is read next, as the start of an identifier.
    return tokDelimiter;
}

int32_t TCustomZcParser::ParseCHexConst()
{
    int32_t k = ParseJHexConst();
    // Only an integer takes a suffix, not the delimiter returned for "0" before a bare "x".
    if (k == tokInteger) ParseCSuffixes();
    return k;
}

int32_t TCustomZcParser::ParseCNumConst()
{
    int32_t k = ParseNumConst();
    if (k == tokInteger) ParseCSuffixes();
    return k;
}

int32_t TCustomZcParser::ParseCSuffixes()
{
    for (const char32_t* s : kSuffixes) {
        // The comparison stops at the first difference, and the ending 0 differs from any suffix
        // character, so it cannot run past the text.
        size_t n = 0;
        while (s[n] && sourcePtr_[n] == s[n]) ++n;
        if (!s[n]) {
            sourcePtr_ += n;
            break;
        }
    }
    return tokInteger;
}

TCParser::TCParser(TComponent* AOwner) : TStringsParser(AOwner)
{
    SetCaseSensitive(true);
    InitCSyntax();
}

TCPPParser::TCPPParser(TComponent* AOwner) : TCParser(AOwner)
{
    SetCaseSensitive(true);
    // The base constructor has already built the C tables. Building them again writes the same
    // entries, and RegisterProc reuses the places of known handlers.
    InitCppSyntax();
}

TJavaScriptParser::TJavaScriptParser(TComponent* AOwner) : TStringsParser(AOwner)
{
    SetCaseSensitive(true);
    InitJScrSyntax();
}
