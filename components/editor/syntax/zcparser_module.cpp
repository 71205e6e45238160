// The module parser: Object Pascal tokens with the conditional directives carried out.
#include "components/editor/syntax/zcparser.h"

#include "components/editor/buffer/zcstring.h"
#include "platform/classes/sysutils.h"

// Reads Object Pascal tokens and carries out the conditional directives found in comments, so that
// callers of NextToken get only the tokens of live branches. ParseComment reads a directive once
// for its meaning, goes back to its brace and reads it again as an ordinary comment token.
// IfDefLevel and the bits of SkipFlags hold the nesting between tokens: directives change them,
// and NextToken drops tokens while the current level is skipped. Include and resource names are
// handed to ParseIncludeFile.
QOR_IMPLEMENT_CLASS(TModuleParser, TCustomZcParser, "Zcparser") {}

namespace {
// Directives, by their action.
enum Directive {
    dDefine,
    dElse,
    dEndIf,
    dI,
    dIf,
    dIfDef,
    dIfEnd,
    dIfNDef,
    dIfOpt,
    dInclude,
    dR,
    dResource,
    dUndef
};
// The position of a word here is its Directive value, so both lists must keep the same order.
const char* const kDirectives[] = {"DEFINE", "ELSE",  "ENDIF",   "I", "IF",       "IFDEF", "IFEND",
                                   "IFNDEF", "IFOPT", "INCLUDE", "R", "RESOURCE", "UNDEF"};
// Both platform tables are indexed by PlatformKind, so their entries must stay in step.
const char* const kPlatformDefine[] = {"MSWINDOWS", "LINUX"};
const char* const kPlatformDefine2[] = {"WIN32", "LINUX"};
// SkipFlags has one bit for each level, 0 to 31; a higher limit would make levels share bits.
constexpr int32_t kMaxLevels = 32;
// Directives inside directives ("{$IF {$IF ...") are read as plain comments past this depth.
constexpr int32_t kMaxDirectiveDepth = 16;

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }

// The text from P up to "}" or "*)" or the end of the line.
std::u32string directiveText(const char32_t* p)
{
    const char32_t* e = p;
    while (*e && *e != '}' && !(e[0] == '*' && e[1] == ')') && *e != '\r' && *e != '\n') ++e;
    return std::u32string(p, size_t(e - p));
}
}  // namespace

TModuleParser::TModuleParser(TComponent* AOwner)
    : TCustomZcParser(AOwner),
      defines_(std::make_unique<TStringList>()),
      ignoreDefines_(std::make_unique<TStringList>())
{
    defines_->SetSorted(true);
    defines_->SetDuplicates(dupIgnore);
    ignoreDefines_->SetSorted(true);
    for (const char* d : {"WIN32", "VER130", "MSWINDOWS"}) defines_->Add(d);
    // -1 means outside any conditional; the outermost one is level 0.
    IfDefLevel = -1;
    InitDelphiSyntax();
}

void TModuleParser::IgnoreDefinesAsLine(std::string& S) const
{
    S.clear();
    for (int i = 0; i < ignoreDefines_->Count(); ++i) S += (i ? ";" : "") + ignoreDefines_->Get(i);
}

void TModuleParser::SetSkipFlag(int32_t Level, bool Value)
{
    uint32_t bit = 1u << (uint32_t(Level) & 31u);
    if (Value)
        SkipFlags |= bit;
    else
        SkipFlags &= ~bit;
}

bool TModuleParser::DefineIsDefined(const std::string& Name)
{
    if (SameText(Name, kPlatformDefine[PlatformKind]) || SameText(Name, kPlatformDefine2[PlatformKind]) ||
        SameText(Name, "ConditionalExpressions"))
        return true;
    // These two expressions are recognised as whole texts. Other text is looked up as a single
    // name, so an unlisted expression counts as not defined.
    if (SameText(Name, "NOT (DEFINED(LINUX) AND DEFINED(VER140))"))
        return !(DefineIsDefined("LINUX") && DefineIsDefined("VER140"));
    if (SameText(Name, "DEFINED(LINUX) AND DEFINED(VER140)"))
        return DefineIsDefined("LINUX") && DefineIsDefined("VER140");
    for (int i = 0; i < defines_->Count(); ++i)
        if (SameText(defines_->Get(i), Name)) return true;
    return false;
}

int32_t TModuleParser::NextToken()
{
    int32_t k;
    // Directives are still carried out while tokens are dropped, which is how an $ELSE or $ENDIF
    // ends the skipping. Token 0, the end of the text, gets through even when a conditional is
    // still open.
    do k = TCustomZcParser::NextToken();
    while (k != 0 && IfDefLevel >= 0 && GetSkipFlag(IfDefLevel));
    return k;
}

void TModuleParser::CheckLevel(const char* Name) const
{
    if (IfDefLevel < 0) Error(std::string("Invalid compiler directive: \"") + Name + "\"");
}

void TModuleParser::OpenLevel(int kind, const char32_t* argStart)
{
    ++IfDefLevel;
    if (IfDefLevel >= kMaxLevels) {
        // The level is put back before the error because ParseComment keeps the level even when it
        // leaves through an exception.
        --IfDefLevel;
        Error("Only " + IntToStr(kMaxLevels) + " nested levels of compiler directives are allowed");
    }
    bool skip;
    // Inside a skipped branch the condition is not evaluated and the new level is skipped too,
    // whatever its names say.
    if (Skipped(IfDefLevel - 1)) {
        skip = true;
    } else {
        bool value =
            kind == dIfOpt ? true : DefineIsDefined(UpperCase(Trim(MemoToUtf8(directiveText(argStart)))));
        // With LINUX undefined, $IFDEF LINUX gives value false and skip true, while $IFNDEF LINUX
        // gives skip false. $IFOPT counts as true, so its first branch is read.
        skip = kind == dIfNDef ? value : !value;
    }
    SetSkipFlag(IfDefLevel, skip);
}

int32_t TModuleParser::ParseComment()
{
    if (Cur() != '{' || Next() != '$' || directiveDepth_ >= kMaxDirectiveDepth)
        return TCustomZcParser::ParseComment();
    ++directiveDepth_;
    PushState();
    // Back to the "{" with the stack as it was; the levels the directive changed stay.
    const auto leaveDirective = [this] {
        // PopState may bring back the old conditional state, so the new values are carried across
        // it.
        const uint32_t flags = SkipFlags;
        const int32_t level = IfDefLevel;
        PopState();
        SkipFlags = flags;
        IfDefLevel = level;
        --directiveDepth_;
    };
    int include = -1;
    std::string includeName;
    try {
        Step();
        Step();
        ResetLinePtr(sourcePtr_);
        // The inside of the directive is scanned as ordinary code, so its word arrives as an
        // identifier or a reserved word such as "if" or "else".
        parserState_ = 0;
        while (isBlank(Cur())) Step();
        int32_t k = SimpleNextToken();
        int d = -1;
        if (k == tokIdentifier || k == tokResWord) {
            std::string word = MemoToUtf8(TokenText());
            for (int i = 0; i < int(std::size(kDirectives)); ++i)
                if (SameText(word, kDirectives[i])) d = i;
        }
        if (d >= 0) {
            while (isBlank(Cur())) Step();
            parserState_ = 0;
            // Kept before the next token is read, because conditions and file names need the whole
            // rest of the directive, while $DEFINE and $UNDEF use just one token.
            const char32_t* argStart = sourcePtr_;
            SimpleNextToken();
            std::string arg = MemoToUtf8(TokenText());
            switch (d) {
                case dDefine:
                    // Names on the ignore list cannot be defined by the parsed text.
                    if (!Skipped(IfDefLevel) && ignoreDefines_->IndexOf(arg) < 0) defines_->Add(arg);
                    break;
                case dUndef:
                    if (!Skipped(IfDefLevel)) {
                        int i = defines_->IndexOf(arg);
                        if (i >= 0) defines_->Delete(i);
                    }
                    break;
                case dIfDef:
                case dIf:
                case dIfNDef:
                case dIfOpt: OpenLevel(d, argStart); break;
                case dElse:
                    CheckLevel("$ELSE");
                    // The flag flips only if the enclosing level is live; otherwise $ELSE would
                    // wake up code inside a skipped branch.
                    if (!(IfDefLevel > 0 && Skipped(IfDefLevel - 1)))
                        SetSkipFlag(IfDefLevel, !GetSkipFlag(IfDefLevel));
                    break;
                case dEndIf:
                case dIfEnd:
                    CheckLevel(d == dEndIf ? "$ENDIF" : "$IFEND");
                    // The bit of the closed level may stay set, since OpenLevel writes it anew
                    // before that level is used again.
                    --IfDefLevel;
                    break;
                case dI:
                case dInclude:
                case dR:
                case dResource:
                    // A sign right after the word marks a switch such as {$I+} or {$R-}, not a
                    // file name.
                    if (!Skipped(IfDefLevel) && *argStart != '+' && *argStart != '-') {
                        std::u32string t = directiveText(argStart);
                        std::string name = Trim(MemoToUtf8(t));
                        std::string clean;
                        for (char c : name)
                            if (c != '\'') clean += c;
                        // Only the first name is kept: "'a.res' b.rc" gives "a.res".
                        size_t blank = clean.find(' ');
                        includeName = blank == std::string::npos ? clean : clean.substr(0, blank);
                        include = d;
                    }
                    break;
            }
        }
    } catch (...) {
        leaveDirective();
        throw;
    }
    leaveDirective();
    int32_t k = TCustomZcParser::ParseComment();
    // The include waits until the comment has been read, because it may move the parser to another
    // text; the position saved then lies after the directive.
    if (include >= 0) ParseIncludeFile(includeName, include == dI || include == dInclude);
    return k;
}

void TModuleParser::TokenString(std::u32string& S)
{
    // Turns a string literal from its source form into its value: 'It''s'#33 becomes It's! because
    // the doubled quote yields one quote and code 33 is the exclamation mark. Other kinds of token
    // keep their text.
    TCustomZcParser::TokenString(S);
    if (tokenKind_ != tokString) return;
    std::u32string out;
    bool inside = false;
    for (size_t i = 0; i < S.size(); ++i) {
        char32_t c = S[i];
        if (c == '\'') {
            if (inside && i + 1 < S.size() && S[i + 1] == '\'') {
                out += U'\'';
                ++i;
            } else {
                inside = !inside;
            }
        } else if (!inside && c == '#') {
            uint32_t code = 0;
            size_t j = i + 1;
            // The code is reduced at each digit, so it stays below 256 and a long run of digits
            // cannot overflow; #256 gives 0.
            while (j < S.size() && S[j] >= '0' && S[j] <= '9')
                code = (code * 10 + uint32_t(S[j++] - '0')) % 256u;
            out += char32_t(code);
            // Stops on the last digit, as the loop itself moves on by one.
            i = j - 1;
        } else {
            out += c;
        }
    }
    S = out;
}
