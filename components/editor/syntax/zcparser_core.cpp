// The table-driven tokenizer: handler tables, reserved words, colouring, the token reader
// with its saved states, the shared handlers, and the reader over a list of lines.
#include "components/editor/syntax/zcparser.h"

#include "components/editor/buffer/zcstring.h"
#include "platform/classes/sysutils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

// Turns text into tokens by looking up the current character in the table of the current state and
// calling the handler found there. RegisterProc fills the tables and SimpleNextToken drives them;
// a token is the text between tokenPtr_, set before the handler runs, and sourcePtr_, which the
// handler moves. ColorString runs this loop over one line and paints the kinds, while the token
// reader goes through the virtual NextToken, which TStringsParser carries on over a list of lines.
// Peeking saves the position in tokens_, reads on and restores it. Reserved words are found
// through hash buckets that UpdateSettings rebuilds.
QOR_IMPLEMENT_CLASS(TTokenData, TCollectionItem, "Zcparser") {}
QOR_IMPLEMENT_CLASS(TCustomZcParser, TSimpleParser, "Zcparser")
{
    b.Str("Version", &TCustomZcParser::GetVersion, &TCustomZcParser::SetVersion).Stored(false);
}
QOR_IMPLEMENT_CLASS(TStringsParser, TCustomZcParser, "Zcparser") {}

const char32_t TCustomZcParser::kEmpty[1] = {0};

// Covers the low 256 codes only; IsWordChar answers for higher characters before it looks here.
// The entry for 0 is false, which stops a word at the end of the text.
const std::array<bool, 256> TCustomZcParser::kWordChars = [] {
    std::array<bool, 256> r{};
    for (size_t c = 0; c < 256; ++c) r[c] = IsLetter(char32_t(c)) || IsDigit(char32_t(c)) || c == '_';
    return r;
}();

// ---- character sets --------------------------------------------------------------------------

TZcCharSet TZcCharSet::Of(const char* Chars)
{
    TZcCharSet s;
    // Read as unsigned bytes: where char is signed, a byte from 128 up would turn into a huge
    // index.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(Chars); *p; ++p) s.bits_.set(*p);
    return s;
}

TZcCharSet TZcCharSet::Range(unsigned Lo, unsigned Hi)
{
    TZcCharSet s;
    // The loop ends at 255 whatever Hi is; index 256 is set only by the next line. With Lo above
    // Hi no single character is set.
    for (unsigned c = Lo; c <= Hi && c < 256; ++c) s.bits_.set(c);
    if (Hi >= 255) s.bits_.set(kHigh);
    return s;
}

TZcCharSet TZcCharSet::Letters()
{
    TZcCharSet s = Range('A', 'Z') | Range('a', 'z');
    s.bits_.set(kHigh);
    return s;
}

// ---- construction ----------------------------------------------------------------------------

TCustomZcParser::TCustomZcParser(TComponent* AOwner)
    : TSimpleParser(AOwner),
      resWords_(std::make_unique<TStringList>()),
      tokens_(std::make_unique<TCollection>(TTokenData::StaticClass()))
{
    resWords_->OnChange = MakeEvent(this, &TCustomZcParser::OnChange);
    // Gives the reader an empty text to stand on, so that *sourcePtr_ can be read before a line is
    // set.
    ResetLinePtr(kEmpty);
}

TCustomZcParser::~TCustomZcParser() = default;

void TCustomZcParser::Loaded()
{
    // Goes first, because UpdateSettings does nothing while the component still counts as loading.
    TSimpleParser::Loaded();
    UpdateSettings();
}

// ---- registration ----------------------------------------------------------------------------

void TCustomZcParser::CheckEnoughStates(int32_t MaxState)
{
    // Existing tables are kept and gaps are filled with empty ones: registering states 0, 2 and 10
    // makes eleven tables, and in the unused ones characters are merely stepped over.
    while (int32_t(tables_.size()) <= MaxState) {
        auto t = std::make_unique<Table>();
        t->fill(0);
        tables_.push_back(std::move(t));
    }
}

void TCustomZcParser::ClearParserStates()
{
    tables_.clear();
    // Place 0 must remain the null handler, since a 0 in a table means none.
    procs_.assign(1, nullptr);
}

void TCustomZcParser::RegisterProc(std::initializer_list<int32_t> States, TParseProc Proc,
                                   const TZcCharSet& CharSet)
{
    int32_t top = 0;
    for (int32_t s : States) top = std::max(top, s);
    CheckEnoughStates(top);
    size_t place = 0;
    // A null Proc keeps place 0, so registering it takes the characters out of the tables.
    if (Proc) {
        place = size_t(std::find(procs_.begin(), procs_.end(), Proc) - procs_.begin());
        if (place == procs_.size()) {
            // A table entry is one byte. Place 256 would be stored as 0 and the handler would
            // silently never run.
            if (place > UINT8_MAX) throw std::length_error("more than 255 handlers in one parser");
            procs_.push_back(Proc);
        }
    }
    for (size_t c = 0; c < 257; ++c) {
        if (!CharSet.HasIndex(c)) continue;
        for (int32_t s : States)
            if (s >= 0) (*tables_[size_t(s)])[c] = uint8_t(place);
    }
}

void TCustomZcParser::InitEolState(int32_t State)
{
    // CR takes a following LF with it, and LF a following CR, so either pair counts as one line
    // break.
    RegisterProc({State}, &TCustomZcParser::Parse1310Eol, TZcCharSet::Of("\r"));
    RegisterProc({State}, &TCustomZcParser::Parse1013Eol, TZcCharSet::Of("\n"));
}

void TCustomZcParser::InitCommon()
{
    // Starts at 33: blanks and control characters get no handler and make no token, apart from the
    // line breaks added next.
    RegisterProc({0}, &TCustomZcParser::ParseWhiteChar, TZcCharSet::Range(33, 255));
    InitEolState(0);
}

// ---- reserved words --------------------------------------------------------------------------

void TCustomZcParser::SetResWords(TStrings* Value)
{
    // Copies the words, so Value stays with the caller. The index is rebuilt through the list's
    // OnChange event, not here.
    if (Value)
        resWords_->Assign(Value);
    else
        resWords_->Clear();
}

void TCustomZcParser::SetCaseSensitive(bool Value)
{
    if (Value == caseSensitive_) return;
    caseSensitive_ = Value;
    OnChange(this);
}

void TCustomZcParser::OnChange(TObject* Sender)
{
    (void)Sender;
    // Rebuilt before the notification, so that whoever is told already finds the new words.
    UpdateSettings();
    if (Notifiers) Notifiers->NotifyEvents(this, 0, 0);
}

namespace {
// The bucket of a word: over its characters (code points), letter case folded for a to z.
int bucketOf(const char32_t* P, size_t N)
{
    // For "if", h starts at 1; I (73) gives (1 xor 73) * 2 = 144, F (70) gives (144 xor 70) * 2 =
    // 428, and 428 >> 1 = 214 is the bucket. "IF" lands there too, as a search without regard to
    // case needs. An empty word ends in bucket 255.
    uint32_t h = uint32_t(int32_t(N) - 1);
    for (size_t i = 0; i < N; ++i) {
        char32_t c = P[i];
        if (c >= 'a' && c <= 'z') c -= 32;
        h = (h ^ uint32_t(c)) * 2u;
    }
    return int((h >> 1) & 255u);
}
}  // namespace

int TCustomZcParser::WordBucket(const std::string& S)
{
    // Hashed by code point, not by UTF-8 byte, to agree with the lookup from scanned text;
    // otherwise a word with letters above 127 would be filed in one bucket and sought in another.
    std::u32string w = Utf8ToMemo(S);
    return bucketOf(w.data(), w.size());
}

bool TCustomZcParser::findListedWord(const char32_t* P, size_t N)
{
    // An empty bucket answers without making a text.
    if (buckets_[size_t(bucketOf(P, N))].empty()) return false;
    return FindResWord(MemoToUtf8(std::u32string(P, N)));
}

void TCustomZcParser::UpdateSettings()
{
    // The old index stays in use meanwhile; Loaded calls this again.
    if (ComponentState() & (csLoading | csReading)) return;
    words_.clear();
    // Runs backwards and keeps the first word met, so of words that differ only in letter case the
    // last in the list wins: after "If" and "IF", "IF" is kept.
    for (int i = resWords_->Count() - 1; i >= 0; --i) {
        std::string w = Trim(resWords_->Get(i));
        if (w.empty()) continue;
        auto at = std::lower_bound(
            words_.begin(), words_.end(), w,
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        if (at != words_.end() && CompareText(*at, w) == 0) continue;
        words_.insert(at, w);
    }
    for (auto& b : buckets_) b.clear();
    wordLengths_ = 0;
    for (const std::string& w : words_) {
        // Lengths are in characters and are capped at 63, exactly as FindResWord does before it
        // tests the bit. A two-letter word sets bit 2.
        wordLengths_ |= uint64_t(1) << std::min<size_t>(Utf8ToMemo(w).size(), 63);
    }
    // Each bucket has to be sorted by the same CompareText that FindResWord searches with. The
    // position stored beside the word is its id in words_.
    for (size_t i = words_.size(); i-- > 0;) {
        auto& b = buckets_[size_t(WordBucket(words_[i]))];
        auto at = std::lower_bound(b.begin(), b.end(), words_[i], [](const auto& a, const std::string& w) {
            return CompareText(a.first, w) < 0;
        });
        b.insert(at, {words_[i], int32_t(i)});
    }
}

bool TCustomZcParser::FindResWord(const std::string& S)
{
    const auto& b = buckets_[size_t(WordBucket(S))];
    if (b.empty()) return false;
    auto at = std::lower_bound(b.begin(), b.end(), S, [](const auto& a, const std::string& w) {
        return CompareText(a.first, w) < 0;
    });
    if (at == b.end() || CompareText(at->first, S) != 0) return false;
    // Set before the letter case is tested, so the id changes even when the answer is false: a
    // case-sensitive parser that meets "While" stores the id of "while". Use it only after a true
    // result.
    resWordId_ = at->second;
    if (caseSensitive_) return words_[size_t(at->second)] == S;
    return true;
}

// ---- colouring -------------------------------------------------------------------------------

namespace {
// Len bytes at D set to K; Room bytes from D are the caller's. Most tokens are a few characters
// long: those take one load and one store of eight bytes, the bytes past the token kept.
inline void fillColours(char* D, size_t Room, size_t Len, uint8_t K)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Both limits are needed: a shift by 64 bits is undefined, and the load and store touch
        // eight bytes even for a short token.
        if (Len < 8 && Room >= 8) {
            // With Len 3 the mask is 0xFFFFFF, so the three lowest bytes of v take K. Those are
            // the first three in memory only on a little-endian machine.
            const uint64_t mask = (uint64_t(1) << (8 * Len)) - 1;
            uint64_t v;
            std::memcpy(&v, D, 8);
            v = (v & ~mask) | (uint64_t(K) * 0x0101010101010101u & mask);
            std::memcpy(D, &v, 8);
            return;
        }
    }
    std::memset(D, K, Len);
}
}  // namespace

int32_t TCustomZcParser::ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData)
{
    // An empty line hands its start state on, which keeps a comment open across it. An empty
    // ColorData also ends here, so the caller must pass a buffer that is not empty.
    if (S.empty() || ColorData.empty()) return StartState;
    // A start state without a table is the state of normal text.
    parserState_ = StartState >= 0 && StartState < int32_t(tables_.size()) ? StartState : 0;
    // SetLinePtr would skip the reset if S happened to start where sourcePtr_ still points.
    ResetLinePtr(S.c_str());
    if (ColorData.size() != S.size()) ColorData.resize(S.size());
    const char32_t* base = S.c_str();
    char* colours = ColorData.data();
    const size_t size = ColorData.size();
    for (;;) {
        // Not the virtual NextToken, which in TStringsParser would go on into the next line of its
        // list. Characters without a token keep the byte they had in ColorData.
        int32_t kind = SimpleNextToken();
        if (kind == 0) break;
        size_t from = size_t(tokenPtr_ - base), len = size_t(sourcePtr_ - tokenPtr_);
        if (!OnGetColorData) {
            fillColours(colours + from, size - from, len, uint8_t(kind));
        } else {
            std::string part(len, char(uint8_t(kind)));
            DoGetColorData(kind, std::u32string(tokenPtr_, len), part);
            // Copies len bytes whatever came back, so an override of DoGetColorData must leave the
            // data at the length of the token.
            std::memcpy(&ColorData[from], part.data(), len);
        }
    }
    return parserState_;
}

void TCustomZcParser::DoGetColorData(int32_t Token, const std::u32string& TokenStr, std::string& ColorData)
{
    if (OnGetColorData) OnGetColorData(this, Token, TokenStr, ColorData);
    ColorData.resize(TokenStr.size(), char(uint8_t(Token)));
}

// ---- the token reader ------------------------------------------------------------------------

void TCustomZcParser::ResetLinePtr(const char32_t* P)
{
    if (!P) P = kEmpty;
    // The parser state is left alone, because a new line may begin inside a comment.
    sourcePtr_ = linePtr_ = tokenPtr_ = P;
    tokenKind_ = -1;
}

void TCustomZcParser::SetLinePtr(const char32_t* P)
{
    if (!P) P = kEmpty;
    // Compared with the reading position, not the line start: passing the place the reader has
    // reached changes nothing, and columns go on counting from the old line start.
    if (P != sourcePtr_) ResetLinePtr(P);
}

const char32_t* TCustomZcParser::PosInLine(int32_t N) const
{
    const char32_t* p = linePtr_;
    // Walks instead of adding N, since only the ending 0 tells where the text stops. A negative N
    // gives the line start.
    for (int32_t i = 0; i < N && *p; ++i) ++p;
    return p;
}

int32_t TCustomZcParser::SimpleNextToken()
{
    const size_t states = tables_.size();
    int32_t kind;
    for (;;) {
        char32_t c = *sourcePtr_;
        if (c == 0) {
            // The state at the end of the line stays as the last handler left it.
            tokenPtr_ = sourcePtr_;
            kind = 0;
            break;
        }
        // A state without a table falls back to normal text, so the lookup below stays in range.
        if (parserState_ < 0 || size_t(parserState_) >= states) parserState_ = 0;
        // Characters without a handler in this state make no token and leave the state as it
        // is: they are stepped over in one run.
        const Table* table = states ? tables_[size_t(parserState_)].get() : nullptr;
        if (table) {
            while (c != 0 && !(*table)[c < 256 ? size_t(c) : 256]) c = *++sourcePtr_;
        } else {
            while (c != 0) c = *++sourcePtr_;
        }
        tokenPtr_ = sourcePtr_;
        if (c == 0) {
            kind = 0;
            break;
        }
        // The run above stopped at a character that has an entry, so this is not the null handler.
        const TParseProc proc = procs_[(*table)[c < 256 ? size_t(c) : 256]];
        const int32_t before = parserState_;
        const char32_t *at = sourcePtr_, *line = linePtr_;
        kind = (this->*proc)();
        // A new line start also counts as progress, even with the reading position unchanged.
        if (sourcePtr_ != at || linePtr_ != line) {
            stalls_ = 0;
        } else if (parserState_ == before || ++stalls_ > 8) {
            // A handler that neither moved nor changed the state is stepped over.
            stalls_ = 0;
            // Reached when the state did not change either, or at the ninth state-only call in a
            // row. The character here is not the ending 0, so the step stays inside the text.
            ++sourcePtr_;
        }
        // After a line break, for example, the handler returns -1 and the scan goes on in whatever
        // state it left.
        if (kind != -1) break;
    }
    tokenKind_ = kind;
    return kind;
}

int32_t TCustomZcParser::NextValidToken()
{
    int32_t k;
    // Only comments are passed over; preprocessor tokens and the end-of-line token are returned.
    do k = NextToken();
    while (k == tokComment);
    return k;
}

int32_t TCustomZcParser::SkipTokens(int32_t N)
{
    int32_t k = tokenKind_;
    for (int32_t i = 0; i < N; ++i) k = NextToken();
    return k;
}

void TCustomZcParser::TokenString(std::u32string& S) { S.assign(tokenPtr_, size_t(sourcePtr_ - tokenPtr_)); }

std::u32string TCustomZcParser::TokenText()
{
    std::u32string s;
    TokenString(s);
    return s;
}

int32_t TCustomZcParser::NextTokenStr(std::u32string& S)
{
    int32_t k = NextToken();
    TokenString(S);
    return k;
}

int32_t TCustomZcParser::NextValidTokenStr(std::u32string& S)
{
    int32_t k = NextValidToken();
    TokenString(S);
    return k;
}

int32_t TCustomZcParser::PeekToken()
{
    PushState();
    int32_t k;
    try {
        k = NextToken();
    } catch (...) {
        // The saved entry must go on failure too, or a later PopState would return to this place
        // instead of its own.
        PopState();
        throw;
    }
    PopState();
    return k;
}

int32_t TCustomZcParser::PeekTokenStr(std::u32string& S)
{
    PushState();
    int32_t k;
    try {
        // S has to be filled before the pop, which brings back the earlier token.
        k = NextTokenStr(S);
    } catch (...) {
        PopState();
        throw;
    }
    PopState();
    return k;
}

int32_t TCustomZcParser::PeekValidTokenStr(std::u32string& S)
{
    PushState();
    int32_t k;
    try {
        k = NextValidTokenStr(S);
    } catch (...) {
        PopState();
        throw;
    }
    PopState();
    return k;
}

bool TCustomZcParser::IsPeekTokenChar(char32_t C)
{
    PushState();
    bool r;
    try {
        NextToken();
        // Tested while the reader stands on the peeked token; the pop restores the earlier kind
        // and pointers.
        r = IsTokenChar(C);
    } catch (...) {
        PopState();
        throw;
    }
    PopState();
    return r;
}

bool TCustomZcParser::IsPeekTokenResWord(int32_t Id)
{
    PushState();
    bool r;
    try {
        NextToken();
        r = IsTokenResWord(Id);
    } catch (...) {
        PopState();
        throw;
    }
    PopState();
    return r;
}

bool TCustomZcParser::IsTokenChar(char32_t C) const
{
    // Compares just the first character, and only for a delimiter: a string or comment that begins
    // with C does not match.
    return tokenKind_ == tokDelimiter && sourcePtr_ > tokenPtr_ && *tokenPtr_ == C;
}

bool TCustomZcParser::IsNextTokenChar(char32_t C)
{
    NextToken();
    return IsTokenChar(C);
}

bool TCustomZcParser::IsNextTokenResWord(int32_t Id)
{
    NextToken();
    return IsTokenResWord(Id);
}

bool TCustomZcParser::SkipToResWord(int32_t Id)
{
    while (!ParserEOF() && !IsTokenResWord(Id)) NextToken();
    // The reader is left on the word, not after it, and does not move if it was already there.
    // False means the text ended first.
    return !ParserEOF();
}

bool TCustomZcParser::SkipToChar(char32_t C)
{
    while (!ParserEOF() && !IsTokenChar(C)) NextToken();
    return !ParserEOF();
}

void TCustomZcParser::CheckChar(char32_t C)
{
    if (!IsTokenChar(C)) Error("'" + MemoToUtf8(std::u32string(1, C)) + "' expected");
}

void TCustomZcParser::CheckNextChar(char32_t C)
{
    // Passes over comments first, which IsNextTokenChar does not.
    NextValidToken();
    CheckChar(C);
}

void TCustomZcParser::CheckResWord(int32_t Id)
{
    if (IsTokenResWord(Id)) return;
    std::string w = Id >= 0 && size_t(Id) < words_.size() ? words_[size_t(Id)] : IntToStr(Id);
    Error(w + " expected");
}

void TCustomZcParser::CheckNextResWord(int32_t Id)
{
    NextValidToken();
    CheckResWord(Id);
}

void TCustomZcParser::GetErrorPoint(int32_t& X, int32_t& Y) const
{
    // Column and line are counted from 0 inside and from 1 in messages; the column is the start of
    // the token.
    X = GetTokenCharPos() + 1;
    Y = LinePos + 1;
}

void TCustomZcParser::Error(const std::string& Msg) const
{
    int32_t x, y;
    GetErrorPoint(x, y);
    std::string desc;
    GetErrorDesc(desc);
    throw Exception(Msg + " at Line:" + IntToStr(y) + ", Char:" + IntToStr(x) + ". " + desc);
}

// ---- saved states ----------------------------------------------------------------------------

void TCustomZcParser::StateToTokenData(TTokenData* Item)
{
    Item->IfDefLevel = IfDefLevel;
    Item->SkipFlags = SkipFlags;
    Item->TokenKind = tokenKind_;
    Item->ParserState = parserState_;
    Item->LineNo = LinePos;
    // Kept as offsets, since TStringsParser makes its line text anew when a state is restored and
    // pointers into the old text would no longer fit.
    Item->CharPos = GetCharPos();
    Item->TokenCharPos = GetTokenCharPos();
    Item->LinePtr = linePtr_;
    Item->ResWordId = resWordId_;
}

void TCustomZcParser::TokenDataToState(TTokenData* Item)
{
    IfDefLevel = Item->IfDefLevel;
    SkipFlags = Item->SkipFlags;
    LinePos = Item->LineNo;
    ResetLinePtr(Item->LinePtr);
    // Needs LinePos set first, because TStringsParser loads that line here. The pointers, kind and
    // state follow, as resetting the line moves both pointers to its start and the kind to -1.
    UpdateLinePtr();
    sourcePtr_ = PosInLine(Item->CharPos);
    tokenPtr_ = PosInLine(Item->TokenCharPos);
    tokenKind_ = Item->TokenKind;
    parserState_ = Item->ParserState;
    resWordId_ = Item->ResWordId;
}

int32_t TCustomZcParser::PushState()
{
    // The virtual class choice lets a derived parser save more. The new item belongs to tokens_,
    // the collection it is created in.
    auto* item = dynamic_cast<TTokenData*>(GetTokenDataClass()->Create(tokens_.get()));
    if (!item) throw EInvalidOperation("Invalid operation");
    StateToTokenData(item);
    return item->GetIndex();
}

int32_t TCustomZcParser::SoftPushState()
{
    int32_t i = PushState();
    static_cast<TTokenData*>(tokens_->Items(i))->Soft = true;
    return i;
}

bool TCustomZcParser::SinglePop()
{
    if (tokens_->Count() == 0) Error("Token list is empty");
    auto* item = static_cast<TTokenData*>(tokens_->Items(tokens_->Count() - 1));
    // Runs while the entry is still in the list and before the position goes back, so a derived
    // entry can put its own data in order first.
    item->ProcessSinglePop(this);
    TokenDataToState(item);
    bool soft = item->Soft;
    delete item;
    return soft;
}

int32_t TCustomZcParser::PopState()
{
    // Goes on through soft entries until an ordinary one has been popped: after an ordinary A and
    // soft B and C, one call removes all three and ends in the state of A. With soft entries alone
    // it ends in the empty-list error.
    while (SinglePop()) {}
    return tokenKind_;
}

bool TCustomZcParser::SoftPopState()
{
    if (tokens_->Count() == 0) Error("Token list is empty");
    auto* top = static_cast<TTokenData*>(tokens_->Items(tokens_->Count() - 1));
    if (top->Soft) {
        SinglePop();
        return true;
    }
    // The top entry is an ordinary one whose own pop is still to come, so the nearest soft state
    // below is restored and no entry is removed.
    for (int i = tokens_->Count() - 2; i >= 0; --i) {
        auto* item = static_cast<TTokenData*>(tokens_->Items(i));
        if (item->Soft) {
            TokenDataToState(item);
            return false;
        }
    }
    Error("Token list is empty");
}

// The index of the newest saved state, or -1 when there is none, which SetInternalState refuses.
int32_t TCustomZcParser::GetInternalState() const { return tokens_->Count() - 1; }

TTokenData* TCustomZcParser::TopTokenData() const
{
    return tokens_->Count() ? static_cast<TTokenData*>(tokens_->Items(tokens_->Count() - 1)) : nullptr;
}

void TCustomZcParser::SetInternalState(int32_t Index)
{
    if (Index >= tokens_->Count()) Error("State is in future");
    if (Index < 0) Error("Token list is empty");
    // Restored before the loop, which deletes this entry along with the newer ones.
    TokenDataToState(static_cast<TTokenData*>(tokens_->Items(Index)));
    while (tokens_->Count() > Index) delete tokens_->Items(tokens_->Count() - 1);
}

// ---- shared handlers -------------------------------------------------------------------------

bool TCustomZcParser::SkipToCharOrEol(char32_t C)
{
    for (;;) {
        char32_t c = *sourcePtr_;
        // Leaves the reader on C, not after it. The ending 0 counts as a line end, so the search
        // cannot leave the text.
        if (c == C) return true;
        if (IsEol(c)) return false;
        ++sourcePtr_;
    }
}

void TCustomZcParser::SkipDigits()
{
    while (IsDigit(*sourcePtr_)) ++sourcePtr_;
}

void TCustomZcParser::SkipHexDigits()
{
    while (IsHexDigit(*sourcePtr_)) ++sourcePtr_;
}

void TCustomZcParser::SkipExponent()
{
    // "E" or "e", an optional sign, any number of digits.
    Step();
    if (Cur() == '+' || Cur() == '-') Step();
    SkipDigits();
}

int32_t TCustomZcParser::ParseWhiteChar()
{
    // The fallback for characters with no handler of their own: one character makes one delimiter.
    Step();
    return tokDelimiter;
}

int32_t TCustomZcParser::ParseEol(char32_t Pair)
{
    ++LinePos;
    Step();
    // Keeps a pair to one line: CR LF adds 1 to LinePos, while two LFs add 2.
    if (Cur() == Pair) Step();
    // Columns are measured from linePtr_, so they start again at 0 here.
    linePtr_ = sourcePtr_;
    return tokNone;
}

// Stops before the line break and leaves the state alone, so the break is still counted and the
// comment ends with its line.
int32_t TCustomZcParser::RestIsComment()
{
    while (!IsEol(Cur())) Step();
    return tokComment;
}

int32_t TCustomZcParser::ParseComment()
{
    // Nothing is stepped over before the search, so the same code can begin on the opening brace
    // or in the middle of a comment on a later line.
    if (SkipToCharOrEol(U'}')) {
        Step();
        parserState_ = 0;
    } else {
        parserState_ = 1;
    }
    return tokComment;
}

int32_t TCustomZcParser::ParseCComment()
{
    Step();
    if (Cur() == '/') return RestIsComment();
    return tokDelimiter;
}

int32_t TCustomZcParser::ParseComplexComment()
{
    Step();
    if (Cur() != '*') return tokDelimiter;
    // The star is passed before the search for the end, so "(*)" does not close itself.
    Step();
    return ParseComplexCommentEnd();
}

int32_t TCustomZcParser::ParseUniComplexCommentEnd(char32_t Close)
{
    for (;;) {
        if (!SkipToCharOrEol(U'*')) {
            parserState_ = 2;
            return tokComment;
        }
        Step();
        if (Cur() == Close) {
            Step();
            parserState_ = 0;
            return tokComment;
        }
    }
}

int32_t TCustomZcParser::ParseJscrComment()
{
    Step();
    int32_t k;
    if (Cur() == '*') {
        Step();
        k = ParseJScrCommentEnd();
    } else if (Cur() == '/') {
        k = RestIsComment();
    } else {
        k = tokDelimiter;
    }
    // A slash at the start of a continued preprocessor line arrives in state 10, which must not
    // last into the next line. State 2 of an open comment is kept.
    if (parserState_ == 10) parserState_ = 0;
    return k;
}

int32_t TCustomZcParser::ParseUniStrConst(char32_t Q)
{
    bool found;
    do {
        Step();
        found = SkipToCharOrEol(Q);
        if (found) Step();
    } while (found && Cur() == Q);
    // A doubled quote sends the loop round again, so 'it''s' is one token of seven characters.
    // Without a closing quote the token stops at the line end and the flag is set.
    unterminated_ = !found;
    return tokString;
}

int32_t TCustomZcParser::ParseStrConst()
{
    ParseUniStrConst(U'\'');
    // A character code right after the closing quote joins the token: 'a'#13'b' is one string.
    if (Cur() == '#') ParseCharConst();
    return tokString;
}

int32_t TCustomZcParser::ParseCharConst()
{
    // "#65#$41'text'...": a run of character codes and strings is one token (a loop, so that a
    // long run costs no stack).
    for (;;) {
        Step();
        if (Cur() == '$') {
            Step();
            SkipHexDigits();
        } else {
            SkipDigits();
        }
        if (Cur() == '#') continue;
        if (Cur() == '\'') {
            ParseUniStrConst(U'\'');
            if (Cur() == '#') continue;
        }
        return tokString;
    }
}

int32_t TCustomZcParser::ParseCStrConst()
{
    const char32_t q = Cur();
    for (;;) {
        Step();
        if (!SkipToCharOrEol(q)) return tokString;
        int backslashes = 0;
        // An odd number of backslashes escapes the quote and an even number is made of pairs: "a\"
        // goes on, "a\\" ends. The count stops at the start of the token.
        for (const char32_t* p = sourcePtr_ - 1; p >= tokenPtr_ && *p == '\\'; --p) ++backslashes;
        if (backslashes % 2 == 0) break;
    }
    Step();
    return tokString;
}

int32_t TCustomZcParser::ParseNumConst()
{
    Step();
    SkipDigits();
    // A dot counts only with a digit behind it, so 1..5 gives the integer 1 and leaves both dots
    // to be read next.
    if (Cur() == '.' && IsDigit(Next())) {
        Step();
        SkipDigits();
        if (Cur() == 'E' || Cur() == 'e') SkipExponent();
        return tokFloat;
    }
    if (Cur() == 'E' || Cur() == 'e') {
        SkipExponent();
        return tokFloat;
    }
    return tokInteger;
}

int32_t TCustomZcParser::ParseHexConst()
{
    // Steps over the mark before the digits without testing it, so the reader must stand on that
    // mark, such as the "x" of 0x1F.
    Step();
    SkipHexDigits();
    return tokInteger;
}

int32_t TCustomZcParser::ParseIdentifier()
{
    // The first character was accepted by the table and is not tested again, so a language may
    // start words with a character that cannot follow inside one.
    Step();
    while (IsWordChar(Cur())) ++sourcePtr_;
    return FindResWord(tokenPtr_, size_t(sourcePtr_ - tokenPtr_)) ? tokResWord : tokIdentifier;
}

// Like ParseIdentifier, with the caller's set for the characters after the first. The separate
// test for 0 ends the word even if the set holds that code.
int32_t TCustomZcParser::ParseIdentifierEx(const TZcCharSet& CharSet)
{
    Step();
    while (*sourcePtr_ && CharSet.Has(Cur())) Step();
    return FindResWord(tokenPtr_, size_t(sourcePtr_ - tokenPtr_)) ? tokResWord : tokIdentifier;
}

// ---- the reader over lines -------------------------------------------------------------------

void TStringsParser::UpdateLinePtr()
{
    // line_ is a member because the reader's pointers point into it; loading another line makes
    // earlier ones useless. A position outside the list reads as an empty line.
    line_ = strings_ && LinePos >= 0 && LinePos < strings_->Count() ? Utf8ToMemo(strings_->Get(LinePos))
                                                                    : std::u32string();
    ResetLinePtr(line_.c_str());
}

int32_t TStringsParser::NextToken()
{
    if (!strings_) Error("Strings are not specified");
    for (;;) {
        int32_t k = SimpleNextToken();
        if (k != 0) return k;
        // LinePos stops one past the last line: with two lines it goes 0, 1, 2, and the empty text
        // there leads to this return. The parser state carries over, so a comment can span lines.
        if (LinePos >= strings_->Count()) return 0;
        ++LinePos;
        UpdateLinePtr();
        if (EolFlag && parserState_ == 0) {
            // Set after UpdateLinePtr, which resets the kind to -1. The token is empty and the
            // reader already stands at the start of the next line.
            tokenKind_ = tokEol;
            return tokEol;
        }
    }
}

void TStringsParser::SetLinePos(int32_t Value)
{
    if (!strings_) Error("Strings are not specified");
    // The same line with the same text keeps the place within it; the text is compared because the
    // list may have been edited since.
    if (Value == LinePos && Value >= 0 && Value < strings_->Count() &&
        Utf8ToMemo(strings_->Get(Value)) == line_)
        return;
    LinePos = Value;
    UpdateLinePtr();
}

void TStringsParser::ResetParser()
{
    LinePos = 0;
    UpdateLinePtr();
    parserState_ = 0;
    tokenKind_ = -1;
}

void TStringsParser::SetStrings(TStrings* L)
{
    // Giving the same list again does not return to its start; ResetParser does that.
    if (L == strings_) return;
    strings_ = L;
    ResetParser();
}
