// The table-driven tokenizer every hand-written language parser derives from, and the HTML
// parser.
//
// A language is a set of handler tables, one per parser state, each indexed by the current
// character; an entry names a small handler that reads one token and returns its kind:
//   -1 none (scanning goes on), 0 end of text, 1 string, 2 comment, 3 identifier, 4 integer,
//   5 float, 6 reserved word, 7 delimiter, 8 preprocessor, 9 assembler, 10 HTML tag,
//   11 HTML tag parameter, 12 end of line (TStringsParser with its end-of-line flag).
// As a colouring parser (ColorString) every character gets the kind of the token covering it
// (0 where none does), and the parser state at the end of the line is the line's end state.
// As a token reader it gives a token stream with saved states for lookahead.
//
// Text is one code point per character. The tables have one more entry past the 256
// character codes: it stands for every character at or above 256, which counts as a letter
// (a character set that holds the letters, or that runs up to 255, holds it too).
#pragma once

#include "components/base/zcsystem_parser.h"
#include "platform/classes/lists.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TCustomZcParser;
class TStream;

// Token kinds.
enum : int32_t {
    tokNone = -1,
    tokEof = 0,
    tokString = 1,
    tokComment = 2,
    tokIdentifier = 3,
    tokInteger = 4,
    tokFloat = 5,
    tokResWord = 6,
    tokDelimiter = 7,
    tokPreprocessor = 8,
    tokAssembler = 9,
    tokHtmlTag = 10,
    tokHtmlParam = 11,
    tokEol = 12,
};

// A set of characters for registering handlers; index 256 stands for every character at or
// above 256.
class TZcCharSet {
public:
    static constexpr size_t kHigh = 256;
    TZcCharSet() = default;
    // The characters of a text of single bytes ("+-*/").
    static TZcCharSet Of(const char* Chars);
    // lo..hi; a range that reaches 255 also holds the characters above.
    static TZcCharSet Range(unsigned Lo, unsigned Hi);
    // "A".."Z", "a".."z" and the characters above 255.
    static TZcCharSet Letters();
    static TZcCharSet Digits() { return Range('0', '9'); }
    TZcCharSet operator|(const TZcCharSet& O) const
    {
        TZcCharSet r = *this;
        r.bits_ |= O.bits_;
        return r;
    }
    bool Has(char32_t C) const { return bits_[C < 256 ? size_t(C) : kHigh]; }
    bool HasIndex(size_t I) const { return bits_[I]; }

private:
    std::bitset<257> bits_;
};

// A handler: a method of the parser that reads one token and returns its kind.
using TParseProc = int32_t (TCustomZcParser::*)();

// One saved state of the token reader.
class TTokenData : public TCollectionItem {
    QOR_CLASS(TTokenData)
public:
    explicit TTokenData(TCollection* Collection) : TCollectionItem(Collection) {}
    // Called just before the entry is restored and removed by SinglePop.
    virtual void ProcessSinglePop(TCustomZcParser* Parser) { (void)Parser; }

    int32_t TokenKind = -1;
    int32_t ParserState = 0;
    int32_t LineNo = 0;
    int32_t CharPos = 0;
    int32_t TokenCharPos = 0;
    uint32_t SkipFlags = 0;
    int32_t IfDefLevel = 0;
    int32_t ResWordId = 0;
    const char32_t* LinePtr = nullptr;
    bool Soft = false;
};

class TCustomZcParser : public TSimpleParser {
    QOR_CLASS(TCustomZcParser)
public:
    explicit TCustomZcParser(TComponent* AOwner);
    ~TCustomZcParser() override;
    void Loaded() override;

    // ---- colouring ----
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override;
    TGetColorDataEvent OnGetColorData;
    // Calls OnGetColorData and fits its result to the token: cut, or padded with Token.
    virtual void DoGetColorData(int32_t Token, const std::u32string& TokenStr, std::string& ColorData);

    // ---- set-up ----
    void RegisterProc(std::initializer_list<int32_t> States, TParseProc Proc, const TZcCharSet& CharSet);
    template <class P>
    void RegisterProc(std::initializer_list<int32_t> States, int32_t (P::*Proc)(), const TZcCharSet& CharSet)
    {
        RegisterProc(States, static_cast<TParseProc>(Proc), CharSet);
    }
    template <class P>
    void RegisterNormalProc(const TZcCharSet& CharSet, int32_t (P::*Proc)())
    {
        RegisterProc({0}, static_cast<TParseProc>(Proc), CharSet);
    }
    void CheckEnoughStates(int32_t MaxState);
    void ClearParserStates();
    void InitEolState(int32_t State);
    virtual void InitCommon();
    int32_t StateCount() const { return int32_t(tables_.size()); }

    // ---- reserved words ----
    TStrings* GetResWords() const { return resWords_.get(); }
    void SetResWords(TStrings* Value);
    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool Value);
    // Rebuilds the reserved-word index and tells the buffers that use the parser.
    void OnChange(TObject* Sender);
    virtual void UpdateSettings();
    // True when S is a reserved word; the reserved-word id is then set.
    bool FindResWord(const std::string& S);
    bool FindResWord(const char32_t* P, size_t N)
    {
        // Most words are not reserved: a length no reserved word has answers at once.
        if (!((wordLengths_ >> std::min<size_t>(N, 63)) & 1u)) return false;
        return findListedWord(P, N);
    }
    // The reserved words, sorted without regard to case; an id is a position here.
    const std::vector<std::string>& WordList() const { return words_; }
    int32_t ResWordId() const { return resWordId_; }
    // The bucket of a word in the reserved-word index (0..255).
    static int WordBucket(const std::string& S);
    std::string GetVersion() const { return std::string(); }
    void SetVersion(const std::string&) {}

    // ---- the token reader ----
    // Points the reader at a line ending with the character 0 (kept by the caller).
    void SetLinePtr(const char32_t* P);
    virtual int32_t NextToken() { return SimpleNextToken(); }
    int32_t SimpleNextToken();
    int32_t NextValidToken();
    int32_t SkipTokens(int32_t N);
    virtual void TokenString(std::u32string& S);
    std::u32string TokenText();
    int32_t NextTokenStr(std::u32string& S);
    int32_t NextValidTokenStr(std::u32string& S);
    int32_t PeekToken();
    int32_t PeekTokenStr(std::u32string& S);
    int32_t PeekValidTokenStr(std::u32string& S);
    bool IsPeekTokenChar(char32_t C);
    bool IsPeekTokenResWord(int32_t Id);
    bool ParserEOF() const { return tokenKind_ == 0; }
    bool IsTokenChar(char32_t C) const;
    bool IsTokenResWord(int32_t Id) const { return tokenKind_ == tokResWord && resWordId_ == Id; }
    bool IsNextTokenChar(char32_t C);
    bool IsNextTokenResWord(int32_t Id);
    bool SkipToResWord(int32_t Id);
    bool SkipToChar(char32_t C);
    void CheckChar(char32_t C);
    void CheckNextChar(char32_t C);
    void CheckResWord(int32_t Id);
    void CheckNextResWord(int32_t Id);
    int32_t GetTokenCharPos() const { return int32_t(tokenPtr_ - linePtr_); }
    int32_t GetCharPos() const { return int32_t(sourcePtr_ - linePtr_); }
    // Positions beyond the end of the line stop at its end.
    void SetTokenCharPos(int32_t N) { tokenPtr_ = PosInLine(N); }
    void SetCharPos(int32_t N) { sourcePtr_ = PosInLine(N); }
    virtual void SetLinePos(int32_t Value) { LinePos = Value; }
    virtual void GetErrorPoint(int32_t& X, int32_t& Y) const;
    virtual void GetErrorDesc(std::string& S) const { S.clear(); }
    int32_t TokenKind() const { return tokenKind_; }
    // The start of the current line.
    const char32_t* LinePtr() const { return linePtr_; }
    int32_t GetParserState() const { return parserState_; }
    void SetParserState(int32_t S) { parserState_ = S; }
    bool Unterminated() const { return unterminated_; }

    // ---- saved states ----
    int32_t PushState();
    int32_t SoftPushState();
    int32_t PopState();
    bool SoftPopState();
    bool SinglePop();
    int32_t GetInternalState() const;
    void SetInternalState(int32_t Index);

    // Raises Exception "<Msg> at Line:<y>, Char:<x>. <desc>".
    [[noreturn]] void Error(const std::string& Msg) const;

    // Conditional compilation state of the module parser.
    uint32_t SkipFlags = 0;
    int32_t IfDefLevel = 0;
    int32_t SpecialResWordId = 0;

    // ---- shared handlers ----
    int32_t ParseWhiteChar();
    int32_t Parse1310Eol() { return ParseEol(U'\n'); }
    int32_t Parse1013Eol() { return ParseEol(U'\r'); }
    int32_t ParseEol(char32_t Pair);
    int32_t RestIsComment();
    virtual int32_t ParseComment();
    int32_t ParseBraceComment() { return ParseComment(); }
    int32_t ParseCComment();
    int32_t ParseComplexComment();
    int32_t ParseUniComplexCommentEnd(char32_t Close);
    int32_t ParseComplexCommentEnd() { return ParseUniComplexCommentEnd(U')'); }
    int32_t ParseJscrComment();
    int32_t ParseJScrCommentEnd() { return ParseUniComplexCommentEnd(U'/'); }
    int32_t ParseUniStrConst(char32_t Q);
    int32_t ParseStrConst();
    int32_t ParseVBStrConst() { return ParseUniStrConst(U'"'); }
    int32_t ParseCharConst();
    int32_t ParseCStrConst();
    int32_t ParseNumConst();
    int32_t ParseHexConst();
    int32_t ParseIdentifier();
    int32_t ParseIdentifierEx(const TZcCharSet& CharSet);

    // ---- C-style languages (zcparser_c.cpp) ----
    void InitJSSyntax();
    void InitJScrSyntax();
    void InitCSyntax();
    void InitCppSyntax();
    // A preprocessor line (state 10: continued by a backslash at the end of the line).
    int32_t ParseDefines();
    int32_t ParseJHexConst();
    int32_t ParseCHexConst();
    int32_t ParseCNumConst();
    // Steps over at most one number suffix (ui64, ul, L, ...).
    int32_t ParseCSuffixes();

    // ---- Object Pascal and form text (zcparser_pascal.cpp) ----
    void InitDelphiSyntax();
    void InitDFMSyntax();
    int32_t ParseDelphiIdentifier();
    bool NextWordIsEnd() const;
    int32_t ParseAsm();
    int32_t ParseAsmComment();
    int32_t ParseAsmCComment();
    int32_t ParseAsmComplexComment();
    int32_t ParseAsmComplexCommentEnd();

    // ---- VBScript, Python and SQL (zcparser_script.cpp) ----
    void InitVBSyntax();
    void InitPythonSyntax();
    void InitSqlSyntax();
    int32_t ParseVBIdentifier();
    int32_t ParseVBHexConst();
    int32_t ParsePythonStrConst();
    int32_t ParsePythonCStrConst();
    int32_t ParseUniPythonStrConstEnd(char32_t Q);
    int32_t ParsePythonStrConstEnd() { return ParseUniPythonStrConstEnd(U'\''); }
    int32_t ParsePythonCStrConstEnd() { return ParseUniPythonStrConstEnd(U'"'); }
    int32_t ParseOracleComment();

protected:
    virtual TClass GetTokenDataClass() const { return TTokenData::StaticClass(); }
    // The newest saved state; null when none.
    TTokenData* TopTokenData() const;
    virtual void UpdateLinePtr() {}
    virtual void StateToTokenData(TTokenData* Item);
    virtual void TokenDataToState(TTokenData* Item);
    // Sets the line, source and token pointers to P whether or not they moved.
    void ResetLinePtr(const char32_t* P);
    const char32_t* PosInLine(int32_t N) const;

    // Scanning helpers: the line ends at the first character below 32 other than tab.
    static bool IsEol(char32_t C) { return C < 32 && C != 9; }
    static constexpr bool IsLetter(char32_t C)
    {
        return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C >= 256;
    }
    static constexpr bool IsDigit(char32_t C) { return C >= '0' && C <= '9'; }
    // A letter, a digit or "_" (never the 0 that ends the text).
    static bool IsWordChar(char32_t C) { return C >= 256 || kWordChars[C]; }
    static bool IsHexDigit(char32_t C)
    {
        return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
    }
    bool SkipToCharOrEol(char32_t C);
    void SkipDigits();
    void SkipHexDigits();
    void SkipExponent();
    char32_t Cur() const { return *sourcePtr_; }
    // The character after the current one, or 0 at the end of the text.
    char32_t Next() const { return *sourcePtr_ ? sourcePtr_[1] : 0; }
    void Step()
    {
        if (*sourcePtr_) ++sourcePtr_;
    }

    // Handlers that return without moving (an empty token that only changes the state) in a
    // row; past a few the scan steps on, so tables that send each other back and forth
    // cannot hang it.
    int32_t stalls_ = 0;
    const char32_t* tokenPtr_ = nullptr;
    const char32_t* sourcePtr_ = nullptr;
    const char32_t* linePtr_ = nullptr;
    int32_t tokenKind_ = -1;
    int32_t parserState_ = 0;
    int32_t resWordId_ = 0;
    bool unterminated_ = false;

private:
    // A state's table gives, for each character (the last entry for any above 255), its
    // handler's place in procs_, 0 for none: a byte an entry, where a handler takes sixteen, and
    // every editor view keeps parsers of some fifty states.
    using Table = std::array<uint8_t, 257>;
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<TParseProc> procs_{nullptr};
    std::unique_ptr<TStringList> resWords_;
    std::vector<std::string> words_;
    std::array<std::vector<std::pair<std::string, int32_t>>, 256> buckets_;
    bool caseSensitive_ = false;
    std::unique_ptr<TCollection> tokens_;
    static const char32_t kEmpty[1];
    static const std::array<bool, 256> kWordChars;
    bool findListedWord(const char32_t* P, size_t N);
    // Bit n set when a reserved word is n characters long; bit 63 for 63 and more.
    uint64_t wordLengths_ = 0;
};

// A token reader over a list of lines; every language parser derives from it.
class TStringsParser : public TCustomZcParser {
    QOR_CLASS(TStringsParser)
public:
    explicit TStringsParser(TComponent* AOwner) : TCustomZcParser(AOwner) {}
    // Reads on over the end of a line into the next one; 0 after the last line.
    int32_t NextToken() override;
    void SetLinePos(int32_t Value) override;
    TStrings* GetStrings() const { return strings_; }
    // The lines are not owned.
    void SetStrings(TStrings* L);
    void ResetParser();
    // With the flag set, a line end in state 0 is the token 12.
    bool EolFlag = false;

protected:
    void UpdateLinePtr() override;

private:
    TStrings* strings_ = nullptr;
    std::u32string line_;
};

// C: reserved words of C, preprocessor lines, "/* */" comments (state 2), backslash escapes
// in strings, hexadecimal numbers and number suffixes; case sensitive.
class TCParser : public TStringsParser {
    QOR_CLASS(TCParser)
public:
    explicit TCParser(TComponent* AOwner);
};

// C++: the C rules with the reserved words of C++.
class TCPPParser : public TCParser {
    QOR_CLASS(TCPPParser)
public:
    explicit TCPPParser(TComponent* AOwner);
};

// JavaScript: the C rules without the preprocessor and number suffixes.
class TJavaScriptParser : public TStringsParser {
    QOR_CLASS(TJavaScriptParser)
public:
    explicit TJavaScriptParser(TComponent* AOwner);
};

// Object Pascal: reserved words in any letter case, brace comments (state 1), "(* *)"
// comments (state 2), "//" comments, strings joined with "#" character codes, "$" numbers,
// and assembler blocks after "asm" up to "end" (states 4 to 7).
class TDelphiParser : public TStringsParser {
    QOR_CLASS(TDelphiParser)
public:
    explicit TDelphiParser(TComponent* AOwner);
};

// The text form of form files: the Pascal rules with the words object, item, end, inherited
// and inline, without "$" numbers and assembler blocks.
class TDFMParser : public TStringsParser {
    QOR_CLASS(TDFMParser)
public:
    explicit TDFMParser(TComponent* AOwner);
};

// VBScript: "'" and "Rem" comments to the end of the line, "&H" numbers.
class TVBScriptParser : public TStringsParser {
    QOR_CLASS(TVBScriptParser)
public:
    explicit TVBScriptParser(TComponent* AOwner);
};

// Python: "#" comments, strings in three quotes across lines (states 8 and 9).
class TPythonParser : public TStringsParser {
    QOR_CLASS(TPythonParser)
public:
    explicit TPythonParser(TComponent* AOwner);
};

// SQL: "--" and "/* */" comments (state 2), reserved words in any letter case.
class TSqlParser : public TStringsParser {
    QOR_CLASS(TSqlParser)
public:
    explicit TSqlParser(TComponent* AOwner);
};

// Perl: "#" comments, strings with backslash escapes, here-documents (state 11).
//
// The line state of a line inside a here-document carries its terminator: 11 in the low byte
// and, above it, the number under which the parser keeps the terminator's text. So colouring
// any line from its stored start state gives the same colours whatever was coloured before.
class TPerlParser : public TStringsParser {
    QOR_CLASS(TPerlParser)
public:
    explicit TPerlParser(TComponent* AOwner);
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override;

    int32_t ParsePerlComment();
    int32_t ParsePerlIdentifier();
    int32_t ParsePerlStrConst(char32_t Q);
    int32_t ParsePerlConst() { return ParsePerlStrConst(U'"'); }
    int32_t ParsePerlConst1() { return ParsePerlStrConst(U'\''); }
    int32_t ParseMultiLineString();
    int32_t ParseMultiLineStringEnd();
    const std::u32string& Terminator() const { return terminator_; }

private:
    bool InTermSet(char32_t C) const;
    std::u32string terminator_;
    std::vector<std::u32string> terminators_{std::u32string()};  // numbers of the line states
    std::map<std::u32string, size_t> terminatorIndex_;
};

enum TZcPlatformKind : uint8_t { pkWindows, pkLinux };

// Reads Object Pascal as a compiler sees it: the directives inside brace comments are
// carried out (defines, conditionals, includes) and the tokens of regions whose condition is
// false are skipped. String tokens read back decoded.
class TModuleParser : public TCustomZcParser {
    QOR_CLASS(TModuleParser)
public:
    explicit TModuleParser(TComponent* AOwner);

    int32_t NextToken() override;
    void TokenString(std::u32string& S) override;
    int32_t ParseComment() override;
    virtual bool DefineIsDefined(const std::string& Name);
    // Called for an include directive outside a skipped region; nothing here.
    virtual void ParseIncludeFile(const std::string& FileName, bool IsSource)
    {
        (void)FileName;
        (void)IsSource;
    }

    TStringList* Defines() const { return defines_.get(); }
    TStringList* IgnoreDefines() const { return ignoreDefines_.get(); }
    void SetIgnoreDefines(TStrings* Strings) { ignoreDefines_->Assign(Strings); }
    void IgnoreDefinesAsLine(std::string& S) const;
    bool GetSkipFlag(int32_t Level) const { return (SkipFlags >> (uint32_t(Level) & 31u)) & 1u; }
    void SetSkipFlag(int32_t Level, bool Value);
    TZcPlatformKind PlatformKind = pkWindows;

private:
    bool Skipped(int32_t Level) const { return Level >= 0 && GetSkipFlag(Level); }
    void OpenLevel(int kind, const char32_t* argStart);
    void CheckLevel(const char* Name) const;
    std::unique_ptr<TStringList> defines_;
    std::unique_ptr<TStringList> ignoreDefines_;
    int32_t directiveDepth_ = 0;
};

// A saved state of the include parser: it also records what popping it must do with the
// include buffers (free the innermost, or give back one that a later pop took away).
class TZcIncludeTokenData : public TTokenData {
    QOR_CLASS(TZcIncludeTokenData)
public:
    explicit TZcIncludeTokenData(TCollection* Collection) : TTokenData(Collection) {}
    struct Operation {
        std::unique_ptr<std::u32string> Buffer;  // held while removed from the parser
        bool Removed = false;
    };
    void AddOperation(std::unique_ptr<std::u32string> Buffer, bool Removed)
    {
        operations_.push_back({std::move(Buffer), Removed});
    }
    void ProcessSinglePop(TCustomZcParser* Parser) override;

private:
    std::vector<Operation> operations_;
};

using TZcFileConfirmEvent = TEvent<void(TObject* Sender, std::string& FileName, bool& Skip)>;

// The module parser that follows include directives: an included file is read into memory
// and tokenized in place, and at its end reading goes on after the directive (lookahead
// included).
class TZcIncludeParser : public TModuleParser {
    QOR_CLASS(TZcIncludeParser)
public:
    explicit TZcIncludeParser(TComponent* AOwner) : TModuleParser(AOwner) {}

    int32_t NextToken() override;
    void ParseIncludeFile(const std::string& FileName, bool IsSource) override;
    // Splits at ";"; each folder ends with "/".
    void LoadUnitPaths(const std::string& Paths);
    void AddIncludeFile(const std::string& FileName, bool IsSource);
    void AddIncludeStream(TStream* Stream);
    bool PopIncludeStream();
    bool StoreOperation(std::unique_ptr<std::u32string> Buffer, bool Removed);
    virtual void GetParsedFileName(std::string& S) const { S = ParsedFileName; }
    // Without OnFileConfirm: Exception "File <name> not found".
    virtual void DoFileConfirm(std::string& FileName, bool& Skip);

    std::string ParsedFileName;
    TStringList* UnitPaths() { return &unitPaths_; }
    // Upper-cased names of the files included; the object is 1 for a source, 0 for a resource.
    TStringList* IncludedFiles() { return &included_; }
    size_t IncludeDepth() const { return buffers_.size(); }
    TZcFileConfirmEvent OnFileConfirm;

protected:
    TClass GetTokenDataClass() const override { return TZcIncludeTokenData::StaticClass(); }

private:
    friend class TZcIncludeTokenData;
    bool TryInclude(const std::string& Folder, const std::string& Name, bool IsSource);
    TStringList unitPaths_;
    TStringList included_;
    std::vector<std::unique_ptr<std::u32string>> buffers_;
};

// Source with conditional regions, comments and strings' quotes treated as plain text: the
// tokens outside skipped regions, one line break between token lines. Source is a file name
// when IsFile.
void ZcRemoveIfDefsEx(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                      std::string& Result, const TZcFileConfirmEvent& FileConfirm, bool IsFile,
                      const std::string& UnitPaths);
void ZcRemoveIfDefs(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                    std::string& Result, bool IsFile, const std::string& UnitPaths);
void LoadAndParseIfDefs(const std::string& FileName, const std::string& Defines,
                        const std::string& IgnoreDefines, std::string& Result, const std::string& UnitPaths);
// Writes the interface part of a unit (up to "implementation") to the file's ".INT".
void CreateIntFile(const std::string& FileName);
// CreateIntFile for every "*.pas" file of Dir; each path is written to the standard output.
void CreateINTsForDir(const std::string& Dir);
// Reports the string literals of the "*.pas" files of Dir (and its subfolders) that are not
// marked "don't resource" and lie outside "//BeginSkipConst" .. "//EndSkipConst", into
// OutputFile (in the current folder when it names none); the files listed in BadFiles are
// left out. True when something was reported.
bool SearchNotResourcedStrings(const std::string& Dir, const std::string& OutputFile,
                               const std::string& BadFiles, bool SubFolders);
// The characters of a set written as Pascal character constants: 'a'..'c', '_', #9.
// Raises Exception "Invalid charset definition".
void ParseCharSetDef(const std::string& S, std::bitset<256>& CharSet);

// A two-way map between strings and integer ids; id 0 is the string of one character 0.
class TZcIDStringConvert : public TObject {
public:
    TZcIDStringConvert();
    std::string IDToString(int32_t ID) const;
    int32_t StringToID(const std::string& S);

private:
    std::vector<std::string> strings_;
    std::map<std::string, int32_t> lookup_;
};

// Colours HTML: tags with their "<" and ">" (10), tag parameters (11), comments (2),
// double-quoted strings (1), words (3), numbers (4, 5) and other printable characters of the
// text (7). States: 0 text, 2 in a comment, 3 in a tag.
class THTMLParser : public TStringsParser {
    QOR_CLASS(THTMLParser)
public:
    explicit THTMLParser(TComponent* AOwner);

    int32_t ParseHTMLTag();
    int32_t ParseHTMLComment();
    int32_t ParseHTMLCommentEnd();
    int32_t ParseHtmlParam();
    int32_t ParseHTMLTagEnd();
};
