// The colouring parser of syntax schemes.
#include "components/editor/syntax/zcsyntax.h"

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "platform/visual/graphics.h"

#include <algorithm>

// Colours one line at a time by cutting it into tokens and writing an attribute id for each
// character. ColorString unpacks the state left by the previous line, then alternates between
// opening or closing blocks at the current position and letting getToken consume the next token,
// and packs the state again at the line's end. The parse methods share pos_, tokenKind_,
// itemIndex_ and stateIndex_, which AttrID turns into the colour byte. These fields keep their
// values after the call, and GetItemInfoAt relies on that to describe the last token of a
// shortened line. InitParser has to run after the scheme's contents change, because curBlock_ and
// the path index refer to the scheme's lists.
QOR_IMPLEMENT_CLASS(TSyntaxParser, TSimpleParser, "Zcsyntax")
{
    b.Obj("SyntaxScheme", &TSyntaxParser::GetSyntaxScheme, &TSyntaxParser::SetSyntaxScheme,
          &TSyntaxScheme::StaticClass);
    b.Obj("DefaultAttr", &TSyntaxParser::GetDefaultAttr, &TSyntaxParser::SetDefaultAttr,
          &TDefAttrItem::StaticClass);
    b.Bool("UseGlobalOptions", &TSyntaxParser::GetUseGlobalOptions, &TSyntaxParser::SetUseGlobalOptions)
        .Default(0);
}

namespace {

// Folds ASCII letters only; other characters must match exactly even when case is ignored.
char32_t foldCase(char32_t C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; }

// Bits of the line state.
constexpr uint32_t kPartOfBlockBit = 1u << 23;
constexpr uint32_t kCaseBit = 1u << 22;
// Bits of a packed child code.
constexpr uint32_t kCodePartOfBlock = 1u << 17;
// A child code holds the delimiter index in bits 0-7 and the block index in bits 8-15, with these
// two flags above. For example 0x30203 is block 2 entered by its delimiter 3, case sensitive and
// with delimiters part of the block.
constexpr uint32_t kCodeCase = 1u << 16;

}  // namespace

TSyntaxParser::TSyntaxParser(TComponent* AOwner)
    : TSimpleParser(AOwner),
      scheme_(std::make_unique<TSyntaxScheme>()),
      defaultAttr_(std::make_unique<TDefAttrItem>(this))
{
    // The back pointer is set before InitParser, so the scheme already knows its parser when
    // InitScheme runs.
    scheme_->Parser = this;
    RegisterMemoEnvOptObject(this);
    InitParser();
}

TSyntaxParser::~TSyntaxParser()
{
    UnRegisterMemoEnvOptObject(this);
    // Members are destroyed in reverse order, so defaultAttr_ goes before scheme_. Clearing the
    // pointer keeps the scheme from reaching a half-destroyed parser.
    scheme_->Parser = nullptr;
}

// The constructor's InitParser saw an empty scheme; the indexes are built again once the
// properties have been read from the stream.
void TSyntaxParser::Loaded()
{
    TSimpleParser::Loaded();
    InitParser();
}

void TSyntaxParser::Dispatch(TMessage& Message)
{
    // The message is consumed here even when the scheme ignores the global options, so the base
    // class does not see it.
    if (Message.Msg == cmUpdateOptions) {
        if (GetUseGlobalOptions()) ParserChanged();
        return;
    }
    TSimpleParser::Dispatch(Message);
}

// Copies the contents of Value and leaves the parser's own scheme object in place, so the caller
// keeps Value. Null leaves the scheme cleared. InitParser must follow, since curBlock_ still
// refers to the old contents.
void TSyntaxParser::SetSyntaxScheme(TSyntaxScheme* Value)
{
    if (Value == scheme_.get()) return;
    scheme_->ClearContents();
    if (Value) scheme_->Assign(Value);
    InitParser();
}

void TSyntaxParser::SetDefaultAttr(TDefAttrItem* Value)
{
    if (Value != defaultAttr_.get()) defaultAttr_->Assign(Value);
    DefaultAttrChanged();
}

void TSyntaxParser::SetUseGlobalOptions(bool Value)
{
    if (Value == scheme_->UseGlobalOptions) return;
    scheme_->UseGlobalOptions = Value;
    ParserChanged();
}

// Nested updates notify once, at the outermost EndUpdate, because ParserChanged returns while the
// count is above zero. The notification is sent whether or not something changed in between.
void TSyntaxParser::EndUpdate()
{
    if (updateCount_ > 0) --updateCount_;
    ParserChanged();
}

void TSyntaxParser::ParserChanged()
{
    if (updateCount_ != 0) return;
    // The attribute map is rebuilt before the listeners are told, so a view that redraws in
    // response gets the new fonts and colours.
    scheme_->CreateAttrIDHash();
    if (Notifiers) Notifiers->NotifyEvents(this, 0, 0);
}

void TSyntaxParser::InitParser()
{
    scheme_->InitScheme();
    // The old index belongs to the previous path list, so it is dropped before SetCurBlock uses it
    // as the current path.
    stackIndex_ = 0;
    SetCurBlock(0, 0);
    itemIndex_ = 0;
    tokenKind_ = 0;
    pos_ = 0;
}

// Moves to another nesting path and reloads the block fields from it. Direction 1 takes Start as a
// child code and puts that block on top of the current path, -1 drops the innermost block, and 0
// takes Start as a path index. Returns the new path index, or -1 when a child path found no room.
// The list must hold at least one path, as entry 0 is the fallback.
int32_t TSyntaxParser::SetCurBlock(uint32_t Start, int Direction)
{
    TSyntaxScheme* s = scheme_.get();
    if (stackIndex_ < 0 || size_t(stackIndex_) >= s->BlockPathCount()) stackIndex_ = 0;
    const TBlockInfo* current = s->BlockPath(size_t(stackIndex_));
    int32_t index = stackIndex_;
    if (Direction > 0) {
        TBlockInfo path;
        path.BlockIndex = int32_t((Start >> 8) & 255);
        path.DelimiterIndex = int32_t(Start & 255);
        path.Next = current->Copy();
        index = s->FindOrAddPath(path);
        if (index < 0) return -1;  // no room for another path: the block is not entered
    } else if (Direction < 0) {
        // At the root there is no outer path, so the index stays as it is.
        if (current->Next) index = s->FindOrAddPath(*current->Next);
        if (index < 0) index = 0;
    } else {
        // A stored index past the end of the list falls back to the first path.
        index = size_t(Start) < s->BlockPathCount() ? int32_t(Start) : 0;
    }
    stackIndex_ = index;
    const TBlockInfo* head = s->BlockPath(size_t(index));
    blockIndex_ = head->BlockIndex;
    delimIndex_ = head->DelimiterIndex;
    if (blockIndex_ < 0 || blockIndex_ >= s->SyntaxBlocks->Count()) blockIndex_ = 0;
    curBlock_ = s->SyntaxBlocks->Count() ? s->SyntaxBlocks->GetItem(blockIndex_) : nullptr;
    // Every successful move clears the state index, so a caller restoring a line state must set
    // stateIndex_ after this call.
    stateIndex_ = 0;
    // The root has no delimiter: its state is always the same number.
    partOfBlock_ = false;
    if (curBlock_) {
        caseSens_ = curBlock_->CaseSensitive;
        if (head->Next && delimIndex_ >= 0 && delimIndex_ < curBlock_->BlockDelimiters->Count())
            partOfBlock_ = curBlock_->BlockDelimiters->GetItem(delimIndex_)->DelimitersArePartOfBlock;
    }
    return index;
}

void TSyntaxParser::enterChild(uint32_t Code)
{
    // On failure the fields stay untouched; ColorString notices this by finding stackIndex_
    // unchanged.
    if (SetCurBlock(Code, 1) < 0) return;
    // The flags of the code replace those SetCurBlock took from the block itself. They travel in
    // the line state, so the next line resumes with the same values.
    partOfBlock_ = (Code & kCodePartOfBlock) != 0;
    caseSens_ = (Code & kCodeCase) != 0;
    delimIndex_ = int32_t(Code & 255);
}

// An id outside 0-255 or without a table entry gets SubstituteAttr. That must not be null, because
// GetFont and GetBackColor use the result unchecked.
TAttrItem* TSyntaxParser::AttrOf(int32_t Index) const
{
    if (Index >= 0 && Index < 256)
        if (TAttrItem* a = scheme_->AttrMap[size_t(Index)]) return a;
    return scheme_->SubstituteAttr.get();
}

TFont* TSyntaxParser::GetFont(int32_t Index) { return AttrOf(Index)->DrawFont(); }

bool TSyntaxParser::GetBackColor(int32_t Index, int32_t& Color)
{
    Color = AttrOf(Index)->EffectiveBack;
    return true;
}

// ---- matching -------------------------------------------------------------------------------

bool TSyntaxParser::at(const std::u32string& D, bool Case) const
{
    // An empty delimiter does not match. The callers depend on this: a match moves pos_ forward,
    // and D[0] may be read after it.
    if (D.empty() || pos_ + D.size() > line_->size()) return false;
    for (size_t i = 0; i < D.size(); ++i) {
        const char32_t a = (*line_)[pos_ + i], b = D[i];
        if (Case ? a != b : foldCase(a) != foldCase(b)) return false;
    }
    return true;
}

// Matches D at pos_ as a whole word when it begins like an identifier: "end" is refused in
// "ending", while "(" needs no boundary. A string opener that ends in a non-identifier character
// is exempt, so L" can open L"abc" although a letter follows the quote.
bool TSyntaxParser::atBoundary(const std::u32string& D, bool Case, bool StringOpener) const
{
    if (!at(D, Case)) return false;
    const size_t after = pos_ + D.size();
    const bool blocked =
        curBlock_->FirstIdent(D[0]) && after < line_->size() && curBlock_->OtherIdent((*line_)[after]);
    return !blocked || (StringOpener && !curBlock_->OtherIdent(D.back()));
}

// The mirror of atBoundary: D must end exactly at pos_, and a word-like D must not continue an
// identifier on its left, so "end" is refused after "bend".
bool TSyntaxParser::before(const std::u32string& D, bool Case) const
{
    if (D.empty() || pos_ < D.size()) return false;
    const size_t start = pos_ - D.size();
    for (size_t i = 0; i < D.size(); ++i) {
        const char32_t a = (*line_)[start + i], b = D[i];
        if (Case ? a != b : foldCase(a) != foldCase(b)) return false;
    }
    return !(curBlock_->FirstIdent(D[0]) && start > 0 && curBlock_->OtherIdent((*line_)[start - 1]));
}

// The first match in list order wins, not the longest, so a delimiter that begins with another one
// has to stand before it. The result counts used items; Used::Pos maps it to the position in the
// collection.
int32_t TSyntaxParser::findAt(const TSyntaxBlock::Used& U, bool StringOpener) const
{
    for (size_t k = 0; k < U.Left.size(); ++k)
        if (atBoundary(U.Left[k], caseSens_, StringOpener)) return int32_t(k);
    return -1;
}

// Leaves the current block if its closing delimiter stands here. When delimiters are part of the
// block, the end comes after the delimiter, so it is looked for to the left of pos_. Otherwise the
// block ends in front of it and the outer block colours it. A root path has no Next and does not
// end.
bool TSyntaxParser::blockEnd()
{
    const TBlockInfo* path = scheme_->BlockPath(size_t(stackIndex_));
    if (!curBlock_ || !path->Next) return false;
    if (delimIndex_ < 0 || size_t(delimIndex_) >= curBlock_->BlockRight.size()) return false;
    const std::u32string& r = curBlock_->BlockRight[size_t(delimIndex_)];
    if (r.empty()) return false;
    bool ends;
    if (partOfBlock_) {
        ends = before(r, curBlock_->CaseSensitive);
    } else {
        // A delimiter outside the block is compared with the case rule of the scheme's first
        // block, not that of the block being closed.
        const TSyntaxBlock* root = scheme_->SyntaxBlocks->GetItem(0);
        ends = atBoundary(r, root->CaseSensitive);
    }
    if (ends) SetCurBlock(0, -1);
    return ends;
}

// ---- colouring ------------------------------------------------------------------------------

int32_t TSyntaxParser::AttrID() const
{
    const TSyntaxBlock* b = curBlock_;
    if (!b) return 255;
    auto font = [&](const TSyntaxBlock::Used& U) {
        // A stale item index gives -1, which ends up as the block's text font below.
        return itemIndex_ >= 0 && size_t(itemIndex_) < U.Fonts.size() ? U.Fonts[size_t(itemIndex_)] : -1;
    };
    int32_t id = -1;
    switch (tokenKind_) {
        case skSingleLineComment: id = font(b->Slc); break;
        case skMultiLineComment: id = font(b->Mlc); break;
        case skFullLineComment: id = font(b->Flc); break;
        case skDirective: id = b->UseLineDirectives ? b->FIDirective : b->FIText; break;
        case skSingleLineString: id = font(b->Sls); break;
        case skMultiLineString: id = font(b->Mls); break;
        case skInteger: id = b->UseNumbers ? b->FIIntNum : b->FIText; break;
        case skFloat: id = b->UseNumbers ? b->FIFloatNum : b->FIText; break;
        case skHexNumber: id = b->UseNumbers ? b->FIHexNum : b->FIText; break;
        case skIdentifier: id = b->UseIdentifiers ? b->FIIdentifier : b->FIText; break;
        case skKeyword:
            id = itemIndex_ >= 0 && size_t(itemIndex_) < b->Keywords.size()
                     ? b->Keywords[size_t(itemIndex_)].FontID
                     : -1;
            break;
        case skSymbol: id = b->UseSymbols ? b->FISymbol : b->FIText; break;
        default: id = b->FIText; break;
    }
    // Both -1 and 255 count as "no attribute". If FIText is -1 too, the mask turns it into 255.
    if (id == -1 || id == 255) id = b->FIText;
    return id & 255;
}

int32_t TSyntaxParser::ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData)
{
    // An empty line hands its start state on unchanged, so an open comment or string runs across
    // it. ColorData must be presized by the caller, as it is filled but not grown.
    if (ColorData.empty() || S.empty() || (ComponentState() & csLoading)) return StartState;
    if (scheme_->SyntaxBlocks->Count() == 0) return StartState;
    const uint32_t state = uint32_t(StartState);
    // SetCurBlock resets the flags, delimiter and state index, so the fields from the stored state
    // are written after it.
    SetCurBlock(state >> 24, 0);
    partOfBlock_ = (state & kPartOfBlockBit) != 0;
    caseSens_ = (state & kCaseBit) != 0;
    delimIndex_ = int32_t((state >> 16) & 63);
    stateIndex_ = int32_t((state >> 8) & 255);
    itemIndex_ = int32_t(state & 255);
    directiveAllowed_ = fullLineAllowed_ = true;
    directiveFound_ = stringEndsLine_ = false;
    line_ = &S;
    pos_ = 0;
    size_t tokenStart = 0;
    bool repeat = false;
    int rounds = 0;  // block changes at one position (a scheme whose blocks open each other)
    collected_.clear();
    for (;;) {
        // At the end of the line the kind of the last token is kept for callers that ask TokenKind
        // or AttrID afterwards.
        if (!atEnd()) tokenKind_ = skText;
        if (stateIndex_ == 0 && curBlock_) {
            // Blocks change only outside comments, strings and directives. On a repeated round the
            // closing test is skipped here and comes after the openers instead, so a block just
            // opened gets a chance to open a child first.
            const bool ended = repeat ? false : blockEnd();
            bool reenter = false, outer = false, matched = false;
            // Outer openers have already been coloured by the parent and are recognised once they
            // end at pos_. The Inner ones further down start at pos_ and are coloured inside the
            // child.
            for (size_t k = 0; k < curBlock_->Outer.size(); ++k)
                if (before(curBlock_->Outer[k], curBlock_->CaseSensitive)) {
                    const int32_t was = stackIndex_;
                    enterChild(curBlock_->OuterCodes[k]);
                    if (stackIndex_ != was) {
                        // If a block already closed in this round, the child just opened is not
                        // tested for its own end. Otherwise blockEnd may close it at once, and
                        // then no further round is asked for.
                        reenter = ended || !blockEnd();
                        outer = matched = true;
                    }
                    break;
                }
            // curBlock_ may by now be the child entered through Outer, so its own inner openers
            // are tried at the same position.
            for (size_t k = 0; k < curBlock_->Inner.size(); ++k)
                if (atBoundary(curBlock_->Inner[k], caseSens_)) {
                    const int32_t was = stackIndex_;
                    enterChild(curBlock_->InnerCodes[k]);
                    matched = matched || stackIndex_ != was;
                    break;
                }
            if (outer)
                repeat = reenter;
            else if (!matched)
                repeat = ended ? false : blockEnd();
            else
                repeat = false;
            // The limit stops blocks that keep opening or closing each other without consuming a
            // character; after it the parser goes on to the next token.
            if (repeat && ++rounds < 64) continue;
            repeat = false;
        }
        // An unclosed single-line string is ended here, after the block test, so that test still
        // saw state 2 and was skipped.
        if (stringEndsLine_) {
            stringEndsLine_ = false;
            stateIndex_ = 0;
        }
        if (atEnd()) {
            // Example: path 2, case sensitive, delimiter 0, inside multi-line comment item 1 gives
            // 0x02400101. The root's delimiter index of -1 is stored as 0.
            return int32_t((uint32_t(stackIndex_) & 255) << 24 | (partOfBlock_ ? kPartOfBlockBit : 0) |
                           (caseSens_ ? kCaseBit : 0) | (uint32_t(std::max(delimIndex_, 0)) & 63) << 16 |
                           (uint32_t(stateIndex_) & 255) << 8 | (uint32_t(itemIndex_) & 255));
        }
        const int32_t stateBefore = stateIndex_;
        getToken();
        // Guarantees progress: a token that consumed nothing still covers one character, so the
        // loop ends.
        if (pos_ <= tokenStart) pos_ = tokenStart + 1;  // every token moves on
        // Text, comments and directives (kinds 0-3) leave a line directive possible, so one may
        // follow a comment on the same line. A full-line comment tolerates only text tokens before
        // it.
        if (tokenKind_ >= 4) directiveAllowed_ = false;
        if (tokenKind_ != 0) fullLineAllowed_ = false;
        const char id = char(AttrID());
        for (size_t i = tokenStart; i < pos_ && i < ColorData.size(); ++i) ColorData[i] = id;
        if (OnGetToken) {
            const std::string text = MemoToUtf8(S.substr(tokenStart, pos_ - tokenStart));
            // A comment or string arrives as several tokens, opener first. They are joined and
            // reported when the state returns to 0. collected_ starts empty on each line, so an
            // item spanning lines is reported with its part on the closing line.
            collected_ = stateBefore != 0 ? collected_ + text : text;
            if (stateIndex_ == 0) OnGetToken(this, tokenKind_, collected_);
        }
        tokenStart = pos_;
        rounds = 0;
    }
}

// Consumes one token from pos_ and sets its kind. An open state is continued first; otherwise the
// parsers are tried in a fixed order, where the first to accept wins. Needs a current block and at
// least one character left.
void TSyntaxParser::getToken()
{
    TSyntaxBlock* b = curBlock_;
    const size_t n = line_->size();
    // Finds the next closing delimiter at or after pos_, or npos. It moves pos_ because atBoundary
    // tests there, and puts it back before returning. A word-like delimiter is refused inside an
    // identifier, except right at the starting position, where the character before it is not
    // examined.
    auto findClose = [&](const std::u32string& R) -> size_t {
        if (R.empty()) return std::u32string::npos;
        const size_t keep = pos_;
        for (size_t p = keep; p + R.size() <= n; ++p) {
            pos_ = p;
            if (atBoundary(R, caseSens_) &&
                !(b->FirstIdent(R[0]) && p > keep && b->OtherIdent((*line_)[p - 1]))) {
                pos_ = keep;
                return p;
            }
        }
        pos_ = keep;
        return std::u32string::npos;
    };
    const bool meta = b->UseMetaSymbol;
    const bool metaWraps = meta && b->UseMetaToWrapLines;
    // The cast through unsigned char keeps a symbol above 127 from being sign-extended into a huge
    // code that matches nothing.
    const char32_t metaChar = char32_t((unsigned char)b->MetaSymbol);
    switch (stateIndex_) {
        case 1: {
            tokenKind_ = skMultiLineComment;
            // An index that no longer fits the used items ends the state and gives the rest of the
            // line to this token.
            if (itemIndex_ < 0 || size_t(itemIndex_) >= b->Mlc.Right.size()) {
                pos_ = n;
                stateIndex_ = 0;
                return;
            }
            const std::u32string& r = b->Mlc.Right[size_t(itemIndex_)];
            const size_t p = findClose(r);
            if (p == std::u32string::npos) {
                pos_ = n;
                return;
            }
            pos_ = p + r.size();
            // A comment inside a directive begun on this line returns to the directive while text
            // remains.
            stateIndex_ = directiveFound_ && !atEnd() ? 4 : 0;
            return;
        }
        case 2:
        case 3: {
            const TSyntaxBlock::Used& u = stateIndex_ == 2 ? b->Sls : b->Mls;
            tokenKind_ = stateIndex_ == 2 ? skSingleLineString : skMultiLineString;
            if (itemIndex_ < 0 || size_t(itemIndex_) >= u.Right.size()) {
                pos_ = n;
                stateIndex_ = 0;
                return;
            }
            const std::u32string& r = u.Right[size_t(itemIndex_)];
            const size_t p = findClose(r);
            if (p == std::u32string::npos) {
                pos_ = n;
                // A single-line string carries on to the next line only if wrapping is enabled and
                // the line's last character is the meta symbol.
                if (stateIndex_ == 2 && !(metaWraps && (*line_)[n - 1] == metaChar)) stringEndsLine_ = true;
                return;
            }
            if (meta && p > pos_ && (*line_)[p - 1] == metaChar) {
                // An odd run of meta symbols escapes the delimiter, an even run is made of escaped
                // pairs. With a backslash as meta symbol, a\" goes on with the string and a\\"
                // closes it. An escaped delimiter ends the token but normally not the state, so
                // the next call resumes after it.
                size_t count = 0;
                for (size_t q = p; q > 0 && (*line_)[q - 1] == metaChar; --q) ++count;
                if (count % 2 == 1) {
                    pos_ = p + 1;
                    if (pos_ >= n) stateIndex_ = 0;
                    return;
                }
            }
            pos_ = p + r.size();
            stateIndex_ = 0;
            return;
        }
        case 4: {
            // A directive is consumed one character per token, so a comment can be recognised at
            // each position in it.
            if (b->UseComments && ParseComment()) return;
            tokenKind_ = skDirective;
            const char32_t c = cur();
            ++pos_;
            if (atEnd() && !(metaWraps && c == metaChar)) stateIndex_ = 0;
            return;
        }
        default: break;
    }
    stateIndex_ = 0;
    const char32_t c = cur();
    if (c < '!') {
        while (!atEnd() && cur() < '!') ++pos_;
        tokenKind_ = skText;
        return;
    }
    // The run is one token, and block delimiters are tested only between tokens; one that began
    // inside such a run would be missed.
    if (c < 256 && scheme_->PlainSymbols[c]) {
        while (!atEnd() && cur() < 256 && scheme_->PlainSymbols[cur()]) ++pos_;
        tokenKind_ = skSymbol;
        return;
    }
    // Comments come before strings, strings before numbers and numbers before directives, so an
    // opener shared by two of them goes to the earlier kind.
    if (b->UseComments && ParseComment()) return;
    if (b->UseStrings && ParseString()) return;
    if (b->UseNumbers) {
        if (ParsePSNumber() || ParseFloatNumber()) return;
    } else if (ParseIntNumber()) {
        return;
    }
    if (b->UseLineDirectives && directiveAllowed_ && ParseLineDirective()) return;
    if (ParseIdentifiers()) return;
    ++pos_;
    tokenKind_ = c < 256 && cSySymbolChars[c] ? skSymbol : skText;
}

// Consumes just the opener of a multi-line comment and leaves the body to state 1 of getToken; the
// other two kinds take the rest of the line. Multi-line openers are tried first.
bool TSyntaxParser::ParseComment()
{
    TSyntaxBlock* b = curBlock_;
    int32_t k;
    if (b->UseMultiLineComments && (k = findAt(b->Mlc)) >= 0) {
        tokenKind_ = skMultiLineComment;
        stateIndex_ = 1;
        itemIndex_ = k;
        pos_ += b->Mlc.Left[size_t(k)].size();
        return true;
    }
    if (b->UseFullLineComments && fullLineAllowed_ && (k = findAt(b->Flc)) >= 0) {
        tokenKind_ = skFullLineComment;
        itemIndex_ = k;
        pos_ = line_->size();
        return true;
    }
    if (b->UseSingleLineComments && (k = findAt(b->Slc)) >= 0) {
        tokenKind_ = skSingleLineComment;
        stateIndex_ = 0;
        itemIndex_ = k;
        pos_ = line_->size();
        return true;
    }
    return false;
}

// Only the opener is consumed, so the search for the closing delimiter starts behind it even when
// both are the same. Multi-line openers go first, which lets """ win over ".
bool TSyntaxParser::ParseString()
{
    TSyntaxBlock* b = curBlock_;
    int32_t k;
    if (b->UseMultiLineStrings && (k = findAt(b->Mls)) >= 0) {
        tokenKind_ = skMultiLineString;
        stateIndex_ = 3;
        itemIndex_ = k;
        pos_ += b->Mls.Left[size_t(k)].size();
        return true;
    }
    if (b->UseSingleLineStrings && (k = findAt(b->Sls, true)) >= 0) {
        tokenKind_ = skSingleLineString;
        itemIndex_ = k;
        pos_ += b->Sls.Left[size_t(k)].size();
        // An opener that ends the line leaves no state, so the next line does not start inside the
        // string.
        stateIndex_ = atEnd() ? 0 : 2;
        return true;
    }
    return false;
}

bool TSyntaxParser::ParseLineDirective()
{
    if (!at(curBlock_->DirectivePrefix, caseSens_)) return false;
    pos_ += curBlock_->DirectivePrefix.size();
    // Remembered for the rest of the line, so getToken can return to the directive after a
    // comment.
    directiveFound_ = true;
    tokenKind_ = skDirective;
    stateIndex_ = atEnd() ? 0 : 4;
    return true;
}

bool TSyntaxParser::ParseIntNumber()
{
    const size_t start = pos_;
    while (!atEnd() && cur() >= '0' && cur() <= '9') ++pos_;
    if (pos_ == start) return false;
    tokenKind_ = skInteger;
    return true;
}

// Extends an integer by a fraction and an exponent. "12.5e-3" is one float, and so is "1.". In
// "3em" no digit follows the e, so the token stays the integer 3.
bool TSyntaxParser::ParseFloatNumber()
{
    if (!ParseIntNumber()) return false;
    if (cur() == '.') {
        ++pos_;
        while (!atEnd() && cur() >= '0' && cur() <= '9') ++pos_;
        tokenKind_ = skFloat;
    }
    if (cur() == 'e' || cur() == 'E') {
        size_t p = pos_ + 1;
        if (p < line_->size() && ((*line_)[p] == '+' || (*line_)[p] == '-')) ++p;
        if (p < line_->size() && (*line_)[p] >= '0' && (*line_)[p] <= '9') {
            while (p < line_->size() && (*line_)[p] >= '0' && (*line_)[p] <= '9') ++p;
            pos_ = p;
            tokenKind_ = skFloat;
        }
    }
    return true;
}

bool TSyntaxParser::readHexDigits()
{
    const size_t start = pos_;
    while (!atEnd() && cur() < 256 && cSyHexDigits[cur()]) ++pos_;
    return pos_ > start;
}

// Takes the first matching suffix, or a chain of them when several are allowed: with "u" and "l",
// "10ul" takes both. itemIndex_ is left at the last one.
bool TSyntaxParser::suffixes()
{
    TSyntaxBlock* b = curBlock_;
    bool any = false;
    do {
        int32_t k = -1;
        for (size_t i = 0; i < b->NumSuf.Left.size(); ++i)
            if (at(b->NumSuf.Left[i], caseSens_)) {
                k = int32_t(i);
                break;
            }
        if (k < 0) break;
        pos_ += b->NumSuf.Left[size_t(k)].size();
        stateIndex_ = 0;
        itemIndex_ = k;
        any = true;
    } while (b->UseMultipleNumSuffixes);
    return any;
}

// The first matching prefix decides, and the result is true even when no digits follow: the prefix
// alone is then a symbol. A plain integer after a prefix also counts as hexadecimal, so "$12" is
// skHexNumber while "$1.5" is skFloat.
bool TSyntaxParser::prefixedNumber()
{
    TSyntaxBlock* b = curBlock_;
    for (size_t k = 0; k < b->NumPre.Left.size(); ++k) {
        if (!at(b->NumPre.Left[k], caseSens_)) continue;
        pos_ += b->NumPre.Left[k].size();
        const size_t digits = pos_;
        tokenKind_ = skText;
        const bool number = ParseFloatNumber();
        if (!number || tokenKind_ == skInteger) {
            // After a prefix the digits may be hexadecimal ("#ff0000", "$1F").
            readHexDigits();
            if (pos_ > digits) tokenKind_ = skHexNumber;
        }
        if (pos_ > digits) {
            stateIndex_ = 0;
            itemIndex_ = int32_t(k);
        } else {
            tokenKind_ = skSymbol;
        }
        return true;
    }
    return false;
}

// Tries prefixed and suffixed forms. Without composition, prefix and suffix must come from the
// same pair around hexadecimal digits; with it, any prefix may be followed by any suffixes. On
// failure pos_ is back at the start, as ParseFloatNumber then reads from there.
bool TSyntaxParser::ParsePSNumber()
{
    TSyntaxBlock* b = curBlock_;
    const size_t start = pos_;
    if (b->UsePrefixedSuffixedNumbers && !b->UsePSNumComposition) {
        for (size_t k = 0; k < b->PSLeft.size(); ++k) {
            pos_ = start;
            if (!at(b->PSLeft[k], caseSens_)) continue;
            pos_ += b->PSLeft[k].size();
            if (!readHexDigits() || !at(b->PSRight[k], caseSens_)) continue;
            pos_ += b->PSRight[k].size();
            tokenKind_ = skHexNumber;
            stateIndex_ = 0;
            itemIndex_ = int32_t(k);
            return true;
        }
        pos_ = start;
    }
    if (b->UsePrefixedSuffixedNumbers && b->UsePSNumComposition) {
        if (prefixedNumber()) {
            suffixes();
            return true;
        }
        pos_ = start;
    } else if (b->UsePrefixedNumbers && prefixedNumber()) {
        return true;
    }
    pos_ = start;
    // The suffix is optional here: digits alone are accepted as well.
    if (b->UseSuffixedNumbers && cur() >= '0' && cur() <= '9') {
        ParseFloatNumber();
        suffixes();
        return true;
    }
    pos_ = start;
    return false;
}

bool TSyntaxParser::readIdent()
{
    if (atEnd() || !curBlock_->FirstIdent(cur())) return false;
    ++pos_;
    while (!atEnd() && curBlock_->OtherIdent(cur())) ++pos_;
    return true;
}

// Tries prefix-suffix pairs, then prefixes, then a bare identifier, going back to the start after
// each failed attempt. A separate suffix may follow whichever form was read. The keyword lookup
// uses the whole token, prefix and suffix included.
bool TSyntaxParser::ParseIdentifiers()
{
    TSyntaxBlock* b = curBlock_;
    const size_t start = pos_;
    bool read = false;
    if (b->UsePrefixedSuffixedIdentifiers) {
        for (size_t k = 0; k < b->IdPSLeft.size() && !read; ++k) {
            pos_ = start;
            if (!at(b->IdPSLeft[k], caseSens_)) continue;
            pos_ += b->IdPSLeft[k].size();
            if (!readIdent() || !at(b->IdPSRight[k], caseSens_)) continue;
            pos_ += b->IdPSRight[k].size();
            itemIndex_ = int32_t(k);
            read = true;
        }
        if (!read) pos_ = start;
    }
    if (!read && b->UsePrefixedIdentifiers) {
        for (size_t k = 0; k < b->IdPre.Left.size() && !read; ++k) {
            pos_ = start;
            if (!at(b->IdPre.Left[k], caseSens_)) continue;
            pos_ += b->IdPre.Left[k].size();
            if (readIdent()) {
                itemIndex_ = int32_t(k);
                read = true;
            }
        }
        if (!read) pos_ = start;
    }
    if (!read) read = readIdent();
    if (read && b->UseSuffixedIdentifiers)
        for (size_t k = 0; k < b->IdSuf.Left.size(); ++k)
            if (at(b->IdSuf.Left[k], caseSens_)) {
                pos_ += b->IdSuf.Left[k].size();
                itemIndex_ = int32_t(k);
                break;
            }
    if (!read) {
        pos_ = start;
        return false;
    }
    stateIndex_ = 0;
    tokenKind_ = skIdentifier;
    if (b->UseKeywords && !b->Keywords.empty()) {
        std::string text = MemoToUtf8(line_->substr(start, pos_ - start));
        if (!b->CaseSensitive)
            for (char& ch : text)
                if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        // Commas on both sides make the search match whole words: ",in," is not found in ",int,".
        // The entries must therefore begin and end with a comma. They are indexed by the first
        // byte of the UTF-8 text, and the first set holding the word wins.
        const std::string key = "," + text + ",";
        for (size_t k = 0; k < b->Keywords.size(); ++k) {
            const std::string& entry = b->Keywords[k].Entries[(unsigned char)text[0]];
            if (!entry.empty() && entry.find(key) != std::string::npos) {
                tokenKind_ = skKeyword;
                itemIndex_ = int32_t(k);
                break;
            }
        }
    }
    return true;
}

// ---- what stands at a place -----------------------------------------------------------------

void GetItemInfoAt(TCustomMemoSource* Memo, const TMemoPoint& P, TSyntaxItemInfo& Info)
{
    Info = TSyntaxItemInfo();
    auto* parser = Memo ? dynamic_cast<TSyntaxParser*>(Memo->SyntaxParser) : nullptr;
    if (!parser || P.Y < 0 || P.Y >= Memo->GetStrCount()) return;
    Memo->ParseToString(P.Y, false);
    const TStringItem* item = Memo->GetStringItem(P.Y);
    // Without an item the line is parsed from state 0: the first path, no open comment or string.
    const int32_t start = item ? item->StartState : 0;
    const TMemoString line = Memo->GetLine(P.Y);
    const TMemoString text = line.substr(0, size_t(std::clamp<int32_t>(P.X, 0, int32_t(line.size()))));
    if (text.empty()) {
        parser->SetCurBlock(uint32_t(start) >> 24, 0);
    } else {
        // The buffer is sized to the text because ColorString returns at once when it gets an
        // empty one; its contents are not used.
        std::string scratch(text.size(), '\0');
        parser->ColorString(text, start, scratch);
        Info.Attr = parser->AttrOf(parser->AttrID());
        Info.TokenKind = parser->TokenKind();
        const TSyntaxBlock* b = parser->CurBlock();
        const size_t k = size_t(std::max(parser->ItemIndex(), 0));
        auto itemOf = [&](const TSyntaxBlock::Used& U, TCollection* List) -> TCollectionItem* {
            // k counts used items only, so Pos translates it into the position in the full
            // collection.
            return k < U.Pos.size() ? List->Items(U.Pos[k]) : nullptr;
        };
        if (b) switch (Info.TokenKind) {
                case skSingleLineComment:
                    Info.TokenItem = itemOf(b->Slc, b->SingleLineCommentDelimiters);
                    break;
                case skMultiLineComment:
                    Info.TokenItem = itemOf(b->Mlc, b->MultiLineCommentDelimiters);
                    break;
                case skFullLineComment: Info.TokenItem = itemOf(b->Flc, b->FullLineCommentDelimiters); break;
                case skSingleLineString:
                    Info.TokenItem = itemOf(b->Sls, b->SingleLineStringDelimiters);
                    break;
                case skMultiLineString: Info.TokenItem = itemOf(b->Mls, b->MultiLineStringDelimiters); break;
                case skKeyword:
                    if (k < b->Keywords.size()) Info.TokenItem = b->KeywordSets->Items(b->Keywords[k].Pos);
                    break;
                default: break;
            }
    }
    // Read after the parse, which tests blocks once more at the cut: just behind a closing
    // delimiter that is part of its block, this is already the outer block.
    Info.Block = parser->CurBlock();
}
