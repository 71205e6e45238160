// The text source the spell checker reads through, and the tokenizer that cuts it into words.
#include "spell/parser.h"

#include "platform/classes/typinfo.h"

#include <algorithm>

using namespace qor::spell;

QOR_IMPLEMENT_CLASS(TControlParser, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TStringParser, TControlParser, "Orto") {}
QOR_IMPLEMENT_CLASS(TParsingEngine, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TMainParsingEngine, TParsingEngine, "Orto") {}

namespace qor::spell {

// ---- TStringParser ------------------------------------------------------------------------

void TStringParser::Initialize(void* source)
{
    text_ = static_cast<std::string*>(source);
    column_ = 1;
    endSet_ = false;
    endColumn_ = 0;
    selectedLength_ = 0;
}

char TStringParser::GetChar()
{
    if (!text_ || column_ < 1 || size_t(column_) > text_->size()) return 0;
    return (*text_)[size_t(column_ - 1)];
}

std::string TStringParser::GetLine() { return text_ ? *text_ : std::string(); }

bool TStringParser::MoveNext()
{
    const int64_t len = text_ ? int64_t(text_->size()) : 0;
    bool r = column_ <= len;
    if (column_ < kNoLimit) ++column_;
    if (r && endSet_ && column_ > endColumn_) r = false;
    return r;
}

bool TStringParser::MovePrevious()
{
    if (column_ > 1) {
        --column_;
        return true;
    }
    return false;
}

void TStringParser::SetPosition(int32_t x, int32_t, TPositionType type)
{
    if (type == ptCurrent) {
        column_ = x < 1 ? 1 : x;
    } else if (type == ptEnd) {
        endSet_ = true;
        endColumn_ = x;
    }
}

void TStringParser::GetPosition(int32_t& x, int32_t& y)
{
    x = column_;
    y = 0;
}

void TStringParser::GetCursorPosition(int32_t& x, int32_t& y) { GetPosition(x, y); }

void TStringParser::GetSelectionPosition(int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY)
{
    startX = endX = column_;
    startY = endY = 0;
}

void TStringParser::SelectWord(int32_t length)
{
    selectedLength_ = length < 0 ? 0 : length;
    column_ -= selectedLength_;
    if (column_ < 1) column_ = 1;
}

void TStringParser::ReplaceWord(const std::string& replacement, int32_t)
{
    if (!text_) return;
    const int32_t rlen = int32_t(replacement.size());
    if (endSet_ && endColumn_ < kNoLimit) endColumn_ += rlen - selectedLength_;
    size_t at = size_t(column_ - 1);
    if (at > text_->size()) at = text_->size();
    size_t count = std::min(size_t(selectedLength_), text_->size() - at);
    text_->replace(at, count, replacement);
    column_ += rlen;
    selectedLength_ = rlen;
}

void TStringParser::IgnoreWord(int32_t) { column_ += selectedLength_; }

std::string_view TStringParser::Ahead()
{
    if (!text_ || column_ < 1 || size_t(column_) > text_->size()) return {};
    // A move onto a column past the end mark answers false: the view stops at the mark.
    size_t end = text_->size();
    if (endSet_) {
        if (endColumn_ < column_) return {};
        end = std::min(end, size_t(endColumn_));
    }
    return std::string_view(*text_).substr(size_t(column_ - 1), end - size_t(column_ - 1));
}

// ---- TMainParsingEngine -------------------------------------------------------------------

std::string TMainParsingEngine::DefaultCharSet()
{
    std::string s;
    s += char(0x92);
    s += "1234567890&'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int b = 0xC0; b <= 0xFF; ++b) s += char(b);
    static constexpr unsigned char kMore[] = {
        0xB8, 0xA8, 0xE1, 0xE8, 0xEF, 0xE9, 0xEC, 0xED, 0xF2, 0xF3, 0xF8, 0x9A, 0x9D, 0xFA,
        0xF9, 0xFD, 0x9E, 0xC1, 0xC8, 0xCF, 0xC9, 0xCC, 0xCD, 0xD2, 0xD3, 0xD8, 0x8A, 0x8D,
        0xDA, 0xD9, 0xDD, 0x8E, 0x9C, 0xB2, 0xA2, 0xB1, 0xA1, 0xBC, 0xAC, 0xB6, 0xA6};
    for (unsigned char b : kMore) s += char(b);
    return s;
}

TMainParsingEngine::TMainParsingEngine() : wordChars_(DefaultCharSet()) { rebuild(); }

void TMainParsingEngine::rebuild()
{
    for (int i = 0; i < 256; ++i) wordChar_[i] = midWord_[i] = endForbiddenTab_[i] = false;
    for (char c : wordChars_) {
        unsigned char b = static_cast<unsigned char>(c);
        wordChar_[b] = true;
        if (midForbidden_.find(c) == std::string::npos) midWord_[b] = true;
    }
    for (char c : endForbidden_) endForbiddenTab_[static_cast<unsigned char>(c)] = true;
    makeStartChars();
}

void TMainParsingEngine::makeStartChars()
{
    startForbiddenMade_ = StartForbidden;
    for (int i = 0; i < 256; ++i)
        startChar_[i] = i != 0 && wordChar_[i] && StartForbidden.find(char(i)) == std::string::npos;
}

void TMainParsingEngine::SetCharSet(const std::string& chars)
{
    wordChars_ = chars;
    rebuild();
}

void TMainParsingEngine::SetMidWord(const std::string& chars)
{
    midForbidden_ = chars;
    rebuild();
}

void TMainParsingEngine::SetForbidEnd(const std::string& chars)
{
    endForbidden_ = chars;
    rebuild();
}

void TMainParsingEngine::Initialize(TControlParser* parser, TCheckType checkType)
{
    parser_ = parser;
    if (!parser_) return;
    int32_t sx, sy, ex, ey;
    parser_->GetSelectionPosition(sx, sy, ex, ey);
    switch (checkType) {
        case ctSelected:
            AdjustToPosition(sx, sy);
            parser_->SetPosition(ex, ey, ptEnd);
            break;
        case ctFromCursor: AdjustToPosition(sx, sy); break;
        case ctAll: parser_->SetPosition(0, 0, ptCurrent); break;
        default: break;
    }
}

void TMainParsingEngine::AdjustToPosition(int32_t x, int32_t y)
{
    if (!parser_) return;
    parser_->SetPosition(x, y, ptCurrent);
    while (isMidWord(parser_->GetChar()))
        if (!parser_->MovePrevious()) break;
}

const std::string& TMainParsingEngine::NextWord()
{
    // The word is cut where it is handed out: a check takes it from here without a copy.
    std::string& word = lastWord_;
    word.clear();
    if (!parser_) return word;
    // Compared by hand: the library's compare (and std::equal, which becomes it) costs a
    // call for two characters a word.
    bool sameStart = StartForbidden.size() == startForbiddenMade_.size();
    for (size_t i = 0; sameStart && i < StartForbidden.size(); ++i)
        sameStart = StartForbidden[i] == startForbiddenMade_[i];
    if (!sameStart) makeStartChars();
    for (;;) {
        // Find a start. `view` holds what the cursor showed at once (Ahead) from where it
        // stands, kept only while nothing but Skip moved it: its characters are then those
        // GetChar gives, and a MoveNext between two of them answers true and does nothing
        // else, so a line's words are read in place, without two calls a character.
        std::string_view view;
        char c;
        for (;;) {
            view = parser_->Ahead();
            size_t k = 0;
            // What the view shows is passed over in place, up to its last character, which a
            // move may take beyond the line or the end mark.
            while (k + 1 < view.size() && passesOver(view[k])) ++k;
            if (k) {
                parser_->Skip(k);
                view.remove_prefix(k);
            }
            c = view.empty() ? parser_->GetChar() : view[0];
            if (OnInlineIgnore && InlineIgnoreAt[static_cast<unsigned char>(c)]) {
                view = {};
                int32_t beforeX, beforeY, afterX, afterY;
                parser_->GetPosition(beforeX, beforeY);
                bool ignore = false;
                OnInlineIgnore(c, parser_, ignore);
                parser_->GetPosition(afterX, afterY);
                // A rule that skipped something asks again where it left the parser; one
                // that claims a skip without moving is not asked again here, so that no
                // rule can hold the loop in place.
                if (ignore && (afterX != beforeX || afterY != beforeY)) continue;
                c = parser_->GetChar();
            }
            if (c != 0 && startChar_[static_cast<unsigned char>(c)]) break;
            if (!parser_->MoveNext()) return word;
        }
        word.clear();
        bool periodSeen = false;
        // The character the cursor stands on once the word is cut, when known without asking.
        bool stopKnown = false;
        for (;;) {
            // The cursor stands on the word's next character, c. The word's characters the
            // cursor shows at once are taken in place; the cursor
            // then stands on the last of them, as after taking them one by one, or on the
            // character after them when the view shows it (a move onto it answers true).
            if (view.size() <= 1) view = parser_->Ahead();
            if (view.size() > 1) {
                size_t j = 1;
                while (j < view.size() && isMidWord(view[j])) ++j;
                // The view's first character is c, taken with the rest at once.
                word.append(view.data(), j);
                if (j < view.size()) {
                    parser_->Skip(j);
                    c = view[j];
                    view.remove_prefix(j);
                } else {
                    parser_->Skip(j - 1);
                    view = {};
                }
            } else {
                word += c;
                view = {};
            }
            if (view.empty()) {
                if (!parser_->MoveNext()) {
                    if (!AllowIncompleteLastWord) word.clear();
                    break;
                }
                c = parser_->GetChar();
            }
            if (!isMidWord(c)) {
                bool stop = true;
                if (AllowMidWordPeriod && c == '.') {
                    view = {};
                    if (parser_->MoveNext() && isMidWord(parser_->GetChar())) stop = false;
                    if (word.find('.') != std::string::npos) {
                        periodSeen = true;
                        stop = false;
                    }
                    parser_->MovePrevious();
                }
                if (stop) {
                    // After the look past a period a cursor that skips markup may stand
                    // elsewhere than on it.
                    stopKnown = !(AllowMidWordPeriod && c == '.');
                    break;
                }
            }
            // c, on which the cursor stands, is the word's: the next pass takes it.
        }
        const unsigned char period = static_cast<unsigned char>('.');
        const bool liftPeriod = periodSeen && endForbiddenTab_[period];
        if (liftPeriod) endForbiddenTab_[period] = false;
        while (!word.empty() && endForbiddenTab_[static_cast<unsigned char>(word.back())]) {
            word.pop_back();
            parser_->MovePrevious();
            stopKnown = false;
        }
        if (liftPeriod) endForbiddenTab_[period] = true;
        // An empty word ends the text (a range that ends inside a word drops that word).
        if (word.empty()) return word;
        if (OnWordIgnore) {
            // Asked only where a rule may skip: after a word a rule names the character of.
            const char after = stopKnown ? c : parser_->GetChar();
            if (WordIgnoreAfter[static_cast<unsigned char>(after)]) {
                bool ignore = false;
                OnWordIgnore(word, parser_, ignore);
                if (ignore) {
                    word.clear();
                    continue;
                }
            }
        }
        return word;
    }
}

}  // namespace qor::spell
