// The VBScript, Python, SQL and Perl parsers.
#include "components/editor/syntax/zcparser.h"

#include "components/editor/buffer/zcstring.h"
#include "platform/classes/sysutils.h"

// Sets up tokenisers for four script languages by registering, for each parser state and first
// character, the method that reads the token. Constructors load the reserved words first and the
// handlers after them. State 0 is plain text; constructs that can run over a line's end, namely
// block comments, triple-quoted strings and here-documents, leave another state in parserState_,
// under which the next line resumes. Perl needs more than a state number, since a here-document
// ends at a word chosen by the source, so its ColorString packs a terminator number into the state
// it hands back.
QOR_IMPLEMENT_CLASS(TVBScriptParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TVBScriptParser::GetCaseSensitive, &TVBScriptParser::SetCaseSensitive)
        .Default(0);
}
QOR_IMPLEMENT_CLASS(TPythonParser, TStringsParser, "Zcparser") {}
QOR_IMPLEMENT_CLASS(TSqlParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TSqlParser::GetCaseSensitive, &TSqlParser::SetCaseSensitive).Default(0);
}
// The default of 1 agrees with the SetCaseSensitive(true) in the constructor; change the two
// together.
QOR_IMPLEMENT_CLASS(TPerlParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &TPerlParser::GetCaseSensitive, &TPerlParser::SetCaseSensitive).Default(1);
}

namespace {
// These share one number space with state 0. ssHereDoc must stay below 256, because
// TPerlParser::ColorString keeps it in the low byte and puts a terminator number above it.
enum : int32_t { ssComment = 2, ssPyStr1 = 8, ssPyStr2 = 9, ssHereDoc = 11 };

const char* const kVBResWords[] = {
    "And",    "As",    "Call",     "Const",    "Date",   "Dim",      "Do",        "Empty",
    "Exit",   "False", "For",      "Each",     "Elseif", "Function", "If",        "Then",
    "Else",   "Is",    "Loop",     "Mod",      "Next",   "Not",      "Nothing",   "Null",
    "On",     "Error", "Option",   "Explicit", "Base",   "Compare",  "Or",        "Private",
    "Public", "ReDim", "Select",   "Case",     "Set",    "String",   "Sub",       "True",
    "While",  "Wend",  "Xor",      "Rem",      "end",    "ByVal",    "Attribute", "Declare",
    "To",     "Type",  "property", "get",      "let",    "friend",   "With",      "Class"};
const char* const kPythonResWords[] = {"and",    "assert", "break",  "class", "continue", "def",    "del",
                                       "elif",   "else",   "except", "exec",  "finally",  "for",    "from",
                                       "global", "if",     "import", "in",    "is",       "lambda", "not",
                                       "or",     "pass",   "print",  "raise", "return",   "try",    "while"};
const char* const kPerlResWords[] = {"and",    "cmp",     "continue", "do",     "else",   "elsif", "eq",
                                     "for",    "foreach", "ge",       "goto",   "gt",     "if",    "last",
                                     "le",     "local",   "lt",       "my",     "ne",     "next",  "not",
                                     "or",     "package", "require",  "return", "strict", "sub",   "switch",
                                     "unless", "until",   "use",      "while",  "xor"};
const char* const kSqlResWords[] = {
    "ACTIVE",    "ALL",        "AFTER",       "ALTER",      "AND",         "ANY",
    "AS",        "ASC",        "ASCENDING",   "AT",         "AUTO",        "AUTOINC",
    "BASE_NAME", "BEFORE",     "BEGIN",       "BETWEEN",    "BLOB",        "BOOLEAN",
    "BOTH",      "BY",         "BYTES",       "CACHE",      "CAST",        "CHARACTER",
    "CHECK",     "COLUMN",     "COMMIT",      "COMMITTED",  "COMPUTED",    "CONDITIONAL",
    "CONNECT",   "CONSTRAINT", "CONTAINING",  "COUNT",      "CREATE",      "CURRENT",
    "CURSOR",    "DATABASE",   "DATE",        "DEBUG",      "DECIMAL",     "DECLARE",
    "DEFAULT",   "DELETE",     "DESC",        "DESCENDING", "DISTINCT",    "DOMAIN",
    "DO",        "DROP",       "ELSE",        "END",        "ENTRY_POINT", "ESCAPE",
    "EXCEPTION", "EXECUTE",    "EXISTS",      "EXIT",       "EXTERNAL",    "EXTRACT",
    "FILTER",    "FLOAT",      "FOR",         "FOREIGN",    "FROM",        "FULL",
    "FUNCTION",  "GENERATOR",  "GO",          "GRANT",      "GROUP",       "HAVING",
    "IF",        "IN",         "INACTIVE",    "INDEX",      "INNER",       "INSERT",
    "INTEGER",   "INTO",       "IS",          "ISOLATION",  "JOIN",        "KEY",
    "NULL",      "LEADING",    "LEFT",        "LEVEL",      "LIKE",        "MERGE",
    "MONEY",     "NAMES",      "NO",          "NOT",        "NUMERIC",     "OF",
    "ON",        "ONLY",       "OR",          "ORDER",      "OUTER",       "PARAMETER",
    "PASSWORD",  "PIVOT",      "PLAN",        "POSITION",   "PROCEDURE",   "PROTECTED",
    "PRIMARY",   "PRIVILEGES", "READ",        "REFERENCES", "RETAIN",      "RETURNING_VALUES",
    "RETURNS",   "REVOKE",     "RIGHT",       "ROLLBACK",   "SCHEMA",      "SELECT",
    "SET",       "SHARED",     "SHADOW",      "SMALLINT",   "SNAPSHOT",    "SOME",
    "SUSPEND",   "TABLE",      "THEN",        "TIME",       "TIMESTAMP",   "TO",
    "TRAILING",  "TRANSFORM",  "TRANSACTION", "TRIGGER",    "UNCOMMITTED", "UNION",
    "UNIQUE",    "UPDATE",     "USER",        "USING",      "VALUES",      "VARCHAR",
    "VARIABLE",  "VIEW",       "WAIT",        "WHEN",       "WHERE",       "WHILE",
    "WITH",      "WORK"};

template <size_t N>
void setWords(TCustomZcParser* p, const char* const (&words)[N])
{
    TStringList l;
    for (const char* w : words) l.Add(w);
    p->SetResWords(&l);
}

// Digits are left out, so that a token beginning with one goes to the number handler instead.
const TZcCharSet kWordStart = TZcCharSet::Letters() | TZcCharSet::Of("_");
}  // namespace

// ---- VBScript --------------------------------------------------------------------------------

void TCustomZcParser::InitVBSyntax()
{
    setWords(this, kVBResWords);
    // The position of Rem is searched for rather than fixed, so the word list can be changed
    // freely. If the word is absent, -1 remains.
    SpecialResWordId = -1;
    for (size_t i = 0; i < WordList().size(); ++i)
        if (SameText(WordList()[i], "REM")) SpecialResWordId = int32_t(i);
    InitCommon();
    RegisterProc({0}, &TCustomZcParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({0}, &TCustomZcParser::ParseVBIdentifier, kWordStart);
    RegisterProc({0}, &TCustomZcParser::ParseVBStrConst, TZcCharSet::Of("\""));
    RegisterProc({0}, &TCustomZcParser::RestIsComment, TZcCharSet::Of("'"));
    RegisterProc({0}, &TCustomZcParser::ParseVBHexConst, TZcCharSet::Of("&"));
}

// Rem is a word by its form but opens a comment, so the decision can only be made after the whole
// word has been read: "Remark" stays an identifier, while "Rem note" becomes a comment up to the
// line's end.
int32_t TCustomZcParser::ParseVBIdentifier()
{
    int32_t k = ParseIdentifier();
    if (k == tokResWord && resWordId_ == SpecialResWordId) return RestIsComment();
    return k;
}

// The '&' is also VBScript's joining operator. Without an H behind it, only the '&' is consumed
// and returned as a delimiter; "&HFF" is taken whole as an integer.
int32_t TCustomZcParser::ParseVBHexConst()
{
    Step();
    if (Cur() != 'H' && Cur() != 'h') return tokDelimiter;
    Step();
    SkipHexDigits();
    return tokInteger;
}

TVBScriptParser::TVBScriptParser(TComponent* AOwner) : TStringsParser(AOwner) { InitVBSyntax(); }

// ---- Python ----------------------------------------------------------------------------------

void TCustomZcParser::InitPythonSyntax()
{
    setWords(this, kPythonResWords);
    InitCommon();
    RegisterProc({0}, &TCustomZcParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({0}, &TCustomZcParser::ParseIdentifier, kWordStart);
    RegisterProc({0}, &TCustomZcParser::ParsePythonCStrConst, TZcCharSet::Of("\""));
    RegisterProc({0}, &TCustomZcParser::ParsePythonStrConst, TZcCharSet::Of("'"));
    RegisterProc({0}, &TCustomZcParser::RestIsComment, TZcCharSet::Of("#"));
    // Each state must be paired with the method for its own quote: ssPyStr1 is set for single
    // quotes and ssPyStr2 for double ones, in ParseUniPythonStrConstEnd.
    RegisterProc({ssPyStr1}, &TCustomZcParser::ParsePythonStrConstEnd, TZcCharSet::Range(33, 255));
    RegisterProc({ssPyStr2}, &TCustomZcParser::ParsePythonCStrConstEnd, TZcCharSet::Range(33, 255));
    InitEolState(ssPyStr1);
    InitEolState(ssPyStr2);
}

int32_t TCustomZcParser::ParsePythonStrConst()
{
    // The third character is read only if the second is a quote, so the look-ahead cannot pass the
    // line's terminating zero. After two steps the position is on the third quote, where the
    // closing search expects to start.
    if (Next() == '\'' && sourcePtr_[2] == '\'') {
        Step();
        Step();
        return ParsePythonStrConstEnd();
    }
    return ParseStrConst();
}

int32_t TCustomZcParser::ParsePythonCStrConst()
{
    if (Next() == '"' && sourcePtr_[2] == '"') {
        Step();
        Step();
        return ParsePythonCStrConstEnd();
    }
    return ParseCStrConst();
}

// Looks for three quotes in a row, both for a string opened on this line and for one carried over.
// When just opened, the first pass stops on the third opening quote and steps over it. In '''ab'''
// the next stop is the quote after b, and the two behind it complete the closing.
int32_t TCustomZcParser::ParseUniPythonStrConstEnd(char32_t Q)
{
    for (;;) {
        // No further quote on this line, so the state records which kind of quote the following
        // line has to look for.
        if (!SkipToCharOrEol(Q)) {
            parserState_ = Q == '\'' ? ssPyStr1 : ssPyStr2;
            return tokString;
        }
        Step();
        // One or two quotes inside the string do not close it; the search simply goes on from
        // here.
        if (Cur() == Q && Next() == Q) {
            Step();
            Step();
            parserState_ = 0;
            return tokString;
        }
    }
}

TPythonParser::TPythonParser(TComponent* AOwner) : TStringsParser(AOwner) { InitPythonSyntax(); }

// ---- SQL -------------------------------------------------------------------------------------

void TCustomZcParser::InitSqlSyntax()
{
    setWords(this, kSqlResWords);
    InitCommon();
    RegisterProc({0}, &TCustomZcParser::ParseVBStrConst, TZcCharSet::Of("\""));
    RegisterProc({0}, &TCustomZcParser::ParseStrConst, TZcCharSet::Of("'"));
    RegisterProc({0}, &TCustomZcParser::ParseIdentifier, kWordStart);
    RegisterProc({0}, &TCustomZcParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({0}, &TCustomZcParser::ParseJscrComment, TZcCharSet::Of("/"));
    // Continues a block comment that was still open when the line before it ended.
    RegisterProc({ssComment}, &TCustomZcParser::ParseJScrCommentEnd, TZcCharSet::Range(33, 255));
    RegisterProc({0}, &TCustomZcParser::ParseOracleComment, TZcCharSet::Of("-"));
    InitEolState(ssComment);
}

// One '-' is an operator; only a second one directly behind it makes the rest of the line a
// comment.
int32_t TCustomZcParser::ParseOracleComment()
{
    Step();
    if (Cur() == '-') return RestIsComment();
    return tokDelimiter;
}

TSqlParser::TSqlParser(TComponent* AOwner) : TStringsParser(AOwner) { InitSqlSyntax(); }

// ---- Perl ------------------------------------------------------------------------------------

TPerlParser::TPerlParser(TComponent* AOwner) : TStringsParser(AOwner)
{
    SetCaseSensitive(true);
    setWords(this, kPerlResWords);
    InitCommon();
    RegisterProc({0}, &TPerlParser::ParsePerlConst1, TZcCharSet::Of("'"));
    RegisterProc({0}, &TPerlParser::ParsePerlConst, TZcCharSet::Of("\""));
    RegisterProc({0}, &TPerlParser::ParsePerlComment, TZcCharSet::Of("#"));
    RegisterProc({0}, &TPerlParser::ParsePerlIdentifier, kWordStart);
    RegisterProc({0}, &TPerlParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({0}, &TPerlParser::ParseMultiLineString, TZcCharSet::Of("<"));
    RegisterProc({ssHereDoc}, &TPerlParser::ParseMultiLineStringEnd, TZcCharSet::Range(33, 255));
    InitEolState(ssHereDoc);
}

// Colours one line and returns the state for the next. An open here-document is returned as
// ssHereDoc in the low byte with its terminator's number above it: number 1 gives 1 * 256 + 11 =
// 267. The base method is given the plain 11, since the handlers are registered under that value.
int32_t TPerlParser::ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData)
{
    // Inside a here-document the state names its terminator.
    int32_t start = StartState;
    if ((StartState & 0xFF) == ssHereDoc) {
        uint32_t n = uint32_t(StartState) >> 8;
        // Number 0 stands for no terminator, and a number beyond the table names none that this
        // parser has stored. Either way the line is coloured as plain text.
        if (n > 0 && n < terminators_.size()) {
            terminator_ = terminators_[n];
            start = ssHereDoc;
        } else {
            terminator_.clear();
            start = 0;
        }
    } else {
        terminator_.clear();
    }
    // An empty line changes nothing, and StartState is returned rather than start because start
    // has already lost the terminator's number.
    if (S.empty() || ColorData.empty()) return StartState;
    int32_t end = TStringsParser::ColorString(S, start, ColorData);
    if (end != ssHereDoc) return end;
    size_t n = 0;
    // The same terminator gets the same number again, so equal situations give equal states and
    // the table grows only with new words.
    auto it = terminatorIndex_.find(terminator_);
    if (it != terminatorIndex_.end()) {
        // The limit keeps numbers below 2^23, so that shifting by 8 bits still leaves a positive
        // int32_t. With the table full, a new terminator gets 0 and the next line starts as plain
        // text.
        n = it->second;
    } else if (terminators_.size() < (size_t(1) << 23)) {
        n = terminators_.size();
        terminators_.push_back(terminator_);
        terminatorIndex_.emplace(terminator_, n);
    }
    return n ? int32_t(uint32_t(ssHereDoc) | uint32_t(n) << 8) : 0;
}

// Decides which characters form one run when a here-document line is searched for its terminator.
// With the quoted terminator "END-1" the '-' belongs to a run too; otherwise the text would be
// split at it and could never match.
bool TPerlParser::InTermSet(char32_t C) const
{
    if (IsLetter(C) || IsDigit(C) || C == '_') return true;
    // A quoted terminator adds its own characters.
    return C != 0 && terminator_.find(C) != std::u32string::npos;
}

// In $#list the '#' is part of the variable, so it and the name behind it are read as one
// identifier. The position test keeps the look back from leaving the line.
int32_t TPerlParser::ParsePerlComment()
{
    if (sourcePtr_ > linePtr_ && sourcePtr_[-1] == '$') {
        Step();
        return ParseIdentifier();
    }
    return RestIsComment();
}

// The apostrophe counts as a word character because Perl accepts it as an old package separator,
// as in main'total.
int32_t TPerlParser::ParsePerlIdentifier()
{
    while (Cur() == '\'' || IsDigit(Cur()) || IsLetter(Cur()) || Cur() == '_') Step();
    return FindResWord(tokenPtr_, size_t(sourcePtr_ - tokenPtr_)) ? tokResWord : tokIdentifier;
}

// Handles both quote characters. After '$', '%', '&' or '@' the quote is the name of a special
// variable such as $', and must not open a string that would swallow the rest of the line.
int32_t TPerlParser::ParsePerlStrConst(char32_t Q)
{
    if (sourcePtr_ > linePtr_) {
        char32_t b = sourcePtr_[-1];
        if (b == '$' || b == '%' || b == '&' || b == '@') {
            Step();
            return tokDelimiter;
        }
    }
    // Each pass steps over the opening quote or an escaped one, then goes to the next quote. In
    // "a\"b" the first stop has a backslash before it and the search continues; the second has b
    // before it and ends the loop. A string without a closing quote ends with the line and leaves
    // the state as it was.
    do {
        Step();
        if (!SkipToCharOrEol(Q)) return tokString;
    } while (sourcePtr_[-1] == '\\');
    Step();
    return tokString;
}

// Separates a here-document opener from a shift or comparison. The terminator is either a quoted
// text or a run of letters, digits and underscores directly behind "<<".
int32_t TPerlParser::ParseMultiLineString()
{
    Step();
    if (Cur() != '<') return tokDelimiter;
    const char32_t* second = sourcePtr_;
    Step();
    const char32_t c = Cur();
    std::u32string term;
    bool quoted = c == '"' || c == '\'';
    if (quoted) {
        Step();
        const char32_t* from = sourcePtr_;
        SkipToCharOrEol(c);
        term.assign(from, size_t(sourcePtr_ - from));
    } else {
        const char32_t* from = sourcePtr_;
        while (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '_') Step();
        term.assign(from, size_t(sourcePtr_ - from));
    }
    // In "1 << 2" a blank follows, so there is no terminator. The position goes back to the second
    // '<', which is then read as a token of its own.
    if (term.empty()) {
        sourcePtr_ = second;
        return tokDelimiter;
    }
    // Must be set before ParseMultiLineStringEnd runs, which compares against it and uses it
    // through InTermSet.
    terminator_ = term;
    // The closing quote may be missing, in which case the position is already at the line's end.
    if (quoted && Cur() == c) Step();
    return ParseMultiLineStringEnd();
}

// Splits the line into runs of terminator characters and compares each run as a whole, so "EOTX"
// does not end a document opened with EOT. Without a match, the line up to its end is string text
// and ssHereDoc stays set for the next one.
int32_t TPerlParser::ParseMultiLineStringEnd()
{
    bool found = false;
    for (;;) {
        while (!IsEol(Cur()) && !InTermSet(Cur())) Step();
        if (IsEol(Cur())) break;
        const char32_t* from = sourcePtr_;
        while (!IsEol(Cur()) && InTermSet(Cur())) Step();
        if (!terminator_.empty() &&
            terminator_.compare(0, std::u32string::npos, from, size_t(sourcePtr_ - from)) == 0) {
            found = true;
            break;
        }
    }
    if (found) {
        // Forgetting the terminator also takes its extra characters out of InTermSet.
        terminator_.clear();
        parserState_ = 0;
    } else {
        parserState_ = ssHereDoc;
    }
    return tokString;
}
