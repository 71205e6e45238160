// The Object Pascal and form-text parsers, with the assembler blocks of Object Pascal.
#include "components/editor/syntax/zcparser.h"

// Turns Object Pascal and form text into tokens by means of a table that pairs a parser state and
// a token's first character with the method that reads it. Each constructor runs its Init method,
// which loads the reserved words, adds the registrations both languages share, then its own. The
// methods pass control to one another through parserState_: the word asm switches from text to the
// assembler state, and the word end switches back. Inside a block the assembler methods borrow the
// plain comment methods, then map the state these leave to its assembler twin, so that a closed
// comment returns to assembler and not to text.
QOR_IMPLEMENT_CLASS(TDelphiParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TDelphiParser::GetCaseSensitive, &TDelphiParser::SetCaseSensitive).Default(0);
}
QOR_IMPLEMENT_CLASS(TDFMParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TDFMParser::GetCaseSensitive, &TDFMParser::SetCaseSensitive).Default(0);
}

namespace {
// States: 0 text, 1 brace comment, 2 "(*" comment, 4 assembler, 5 brace comment in
// assembler, 6 "//" starting in assembler, 7 "(*" comment in assembler.
enum : int32_t {
    psText = 0,
    psBrace = 1,
    psParen = 2,
    psAsm = 4,
    psAsmBrace = 5,
    psAsmSlash = 6,
    psAsmParen = 7
};

// clang-format off
const char* const kDelphiResWords[] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "break", "case",
    "cdecl", "class", "const", "constructor", "continue", "default", "deprecated", "destructor", "dispid",
    "dispinterface", "div", "do", "downto", "dynamic", "else", "end", "except", "exit", "export", "exports",
    "external", "far", "file", "finalization", "finally", "for", "forward", "function", "goto", "if",
    "implementation", "in", "index", "inherited", "initialization", "inline", "interface", "is", "label",
    "library", "message", "mod", "near", "nil", "nodefault", "not", "object", "of", "or", "out", "overload",
    "override", "packed", "pascal", "platform", "private", "procedure", "program", "property", "protected",
    "public", "published", "raise", "read", "readonly", "record", "register", "reintroduce", "repeat",
    "resident", "resourcestring", "safecall", "set", "shl", "shr", "stdcall", "stored", "string",
    "stringresource", "then", "threadvar", "to", "try", "type", "unit", "until", "uses", "var", "virtual",
    "while", "with", "write", "writeonly", "xor"};
// clang-format on
const char* const kDFMResWords[] = {"end", "inherited", "inline", "item", "object"};

// N comes from the array itself, so adding a word needs no count to be changed. The list is a
// local and is gone once this returns.
template <size_t N>
void setWords(TCustomZcParser* p, const char* const (&words)[N])
{
    TStringList l;
    for (const char* w : words) l.Add(w);
    p->SetResWords(&l);
}

// The registrations both languages share: strings, comments, words, numbers.
void initPascalCommon(TCustomZcParser* p, bool hex)
{
    p->InitCommon();
    p->RegisterProc({psText}, &TCustomZcParser::ParseStrConst, TZcCharSet::Of("'"));
    p->RegisterProc({psText}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Of("{"));
    // While a brace comment is open, quotes, digits and letters must not reach the handlers above
    // and below, which are registered for psText only.
    p->RegisterProc({psBrace}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Range(33, 255));
    p->RegisterProc({psText}, &TCustomZcParser::ParseDelphiIdentifier,
                    TZcCharSet::Letters() | TZcCharSet::Of("_"));
    if (hex) p->RegisterProc({psText}, &TCustomZcParser::ParseHexConst, TZcCharSet::Of("$"));
    p->RegisterProc({psText}, &TCustomZcParser::ParseNumConst, TZcCharSet::Digits());
    p->RegisterProc({psText}, &TCustomZcParser::ParseCComment, TZcCharSet::Of("/"));
    p->RegisterProc({psText}, &TCustomZcParser::ParseComplexComment, TZcCharSet::Of("("));
    p->RegisterProc({psText}, &TCustomZcParser::ParseCharConst, TZcCharSet::Of("#"));
    p->RegisterProc({psParen}, &TCustomZcParser::ParseComplexCommentEnd, TZcCharSet::Range(33, 255));
}
}  // namespace

void TCustomZcParser::InitDelphiSyntax()
{
    setWords(this, kDelphiResWords);
    initPascalCommon(this, true);
    // Covers the whole range, including '/', '{' and '(', which the same state also gives to
    // comment handlers further down; keep this one ahead of them.
    RegisterProc({psAsm}, &TCustomZcParser::ParseAsm, TZcCharSet::Range(33, 255));
    RegisterProc({psAsm, psAsmSlash}, &TCustomZcParser::ParseAsmCComment, TZcCharSet::Of("/"));
    RegisterProc({psAsm}, &TCustomZcParser::ParseAsmComment, TZcCharSet::Of("{"));
    RegisterProc({psAsmBrace}, &TCustomZcParser::ParseAsmComment, TZcCharSet::Range(33, 255));
    RegisterProc({psAsm}, &TCustomZcParser::ParseAsmComplexComment, TZcCharSet::Of("("));
    RegisterProc({psAsmParen}, &TCustomZcParser::ParseAsmComplexCommentEnd, TZcCharSet::Range(33, 255));
    InitEolState(psParen);
    InitEolState(psBrace);
}

void TCustomZcParser::InitDFMSyntax()
{
    setWords(this, kDFMResWords);
    initPascalCommon(this, false);
    InitEolState(psParen);
    InitEolState(psBrace);
}

// Reads a word as usual, then moves to psAsm if it was the reserved word asm. The length test
// comes first, so that only three characters are ever compared; they are lowered by hand, so ASM
// passes too once ParseIdentifier has accepted it as reserved.
int32_t TCustomZcParser::ParseDelphiIdentifier()
{
    int32_t k = ParseIdentifier();
    if (k == tokResWord && parserState_ == psText && sourcePtr_ - tokenPtr_ == 3) {
        auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(tokenPtr_[0]) == 'a' && lower(tokenPtr_[1]) == 's' && lower(tokenPtr_[2]) == 'm')
            parserState_ = psAsm;
    }
    return k;
}

// Tells whether the word end stands at the read position, without moving it. At most four
// characters are looked at, stopping at the line's end: "end;" passes, while "endp" fails on its
// fourth character and "en" on its length.
bool TCustomZcParser::NextWordIsEnd() const
{
    size_t left = 0;
    while (left < 4 && !IsEol(sourcePtr_[left])) ++left;
    if (left < 3) return false;
    static const char32_t kEnd[] = U"end";
    for (int i = 0; i < 3; ++i) {
        char32_t c = sourcePtr_[i];
        if (GetCaseSensitive() ? c != kEnd[i] : (c >= 'A' && c <= 'Z' ? c + 32 : c) != kEnd[i]) return false;
    }
    // At the start of a line there is no earlier character to read. Elsewhere a label such as
    // @end, or the tail of a longer word, must not close the block.
    if (sourcePtr_ > linePtr_) {
        char32_t b = sourcePtr_[-1];
        if (b == '$' || b == '@' || b == '_' || IsLetter(b)) return false;
    }
    if (left > 3) {
        char32_t f = sourcePtr_[3];
        if (IsDigit(f) || IsLetter(f) || f == '_') return false;
    }
    return true;
}

// Takes a run of visible characters as one assembler token. On end or a comment opener it only
// changes the state and stops in front of it, so the handler of the new state reads those
// characters: for "nop{x}" the token is "nop" and psAsmBrace then gets "{x}".
int32_t TCustomZcParser::ParseAsm()
{
    while (Cur() > 32) {
        if (NextWordIsEnd()) {
            parserState_ = psText;
            break;
        }
        if (Cur() == '(' && Next() == '*') {
            parserState_ = psAsmParen;
            break;
        }
        if (Cur() == '/' && Next() == '/') {
            parserState_ = psAsmSlash;
            break;
        }
        if (Cur() == '{') {
            parserState_ = psAsmBrace;
            break;
        }
        Step();
    }
    return tokAssembler;
}

namespace {
// The plain comment states seen from inside an assembler block.
int32_t asmState(int32_t s)
{
    // A comment method leaves psText when the comment closed and its own state when it is still
    // open. Both need their assembler twin, or the rest of the block would be read as Pascal;
    // states that are already assembler ones pass through.
    switch (s) {
        case psText: return psAsm;
        case psBrace: return psAsmBrace;
        case psParen: return psAsmParen;
        default: return s;
    }
}
}  // namespace

int32_t TCustomZcParser::ParseAsmComment()
{
    ParseComment();
    parserState_ = asmState(parserState_);
    return tokComment;
}

// Reached for a '/' in psAsm and, after ParseAsm stopped before "//", in psAsmSlash. The state
// goes back to psAsm in either case, and a lone '/' counts as assembler text.
int32_t TCustomZcParser::ParseAsmCComment()
{
    int32_t k = ParseCComment();
    parserState_ = psAsm;
    return k == tokDelimiter ? tokAssembler : k;
}

// A '(' that opens no comment is an ordinary part of an instruction, so it is returned as
// assembler and the state is left alone.
int32_t TCustomZcParser::ParseAsmComplexComment()
{
    int32_t k = ParseComplexComment();
    if (k == tokDelimiter) return tokAssembler;
    parserState_ = asmState(parserState_);
    return k;
}

int32_t TCustomZcParser::ParseAsmComplexCommentEnd()
{
    int32_t k = ParseComplexCommentEnd();
    if (k == tokDelimiter) return tokAssembler;
    parserState_ = asmState(parserState_);
    return k;
}

TDelphiParser::TDelphiParser(TComponent* AOwner) : TStringsParser(AOwner) { InitDelphiSyntax(); }

TDFMParser::TDFMParser(TComponent* AOwner) : TStringsParser(AOwner) { InitDFMSyntax(); }
