// Colour data: lines are coloured lazily through the buffer's parser, from the state stored at
// the line's start, at most 100 lines ahead of the line asked for; web and e-mail addresses
// may be marked with the "Url" style; the longest line is tracked for the view.
#include "components/editor/buffer/zcstring.h"

#include "components/base/zcsystem_parser.h"

#include <algorithm>

namespace {

constexpr uint8_t UrlStyle = 12;

bool isWordChar(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && MemoUpCase(c) != MemoLowCase(c));
}

bool isHotSpotChar(char32_t c)
{
    return c == '-' || c == '.' || c == '/' || c == ':' || c == '=' || c == '?' || c == '@' || c == '~';
}

bool startsWithNoCase(std::u32string_view s, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || MemoLowCase(s[i]) != char32_t(prefix[i])) return false;
    return true;
}

// The code points of the line being coloured: parsers read code points, while lines keep one
// byte per character where they can. One string serves every parse, so colouring a very long
// line again after each keystroke reuses its memory instead of asking the system for fresh
// pages each time. Its room is given back only after many parses in a row needed far less
// (a screenful of short lines between two keystrokes on the long one does not). A parse that
// starts while another one holds it (an event handler asking for colours) uses a string of
// its own.
class TParseText {
public:
    explicit TParseText(const TLineText& Line)
    {
        // Never destroyed: buffers that go at program end may still colour a line.
        static std::u32string& shared = *new std::u32string;
        static bool busy = false;
        static int small = 0;
        const size_t n = Line.size();
        std::u32string* text = busy ? &own_ : &shared;
        if (!busy) {
            if (shared.capacity() > 65536 && n < shared.capacity() / 4) {
                if (++small > 1000) {
                    std::u32string().swap(shared);
                    small = 0;
                }
            } else {
                small = 0;
            }
        }
        if (text->capacity() < n) {
            // Exactly the room needed, and a little for typing: growing by doubling would
            // ask for twice a long line's size.
            std::u32string().swap(*text);
            text->reserve(n + n / 16);
        }
        Line.Widen(*text);
        text_ = text;
        if (text == &shared) {
            busy = true;
            busy_ = &busy;
        }
    }
    ~TParseText()
    {
        if (busy_) *busy_ = false;
    }
    TParseText(const TParseText&) = delete;
    TParseText& operator=(const TParseText&) = delete;
    std::u32string& text() { return *text_; }

private:
    std::u32string own_;
    std::u32string* text_ = &own_;
    bool* busy_ = nullptr;
};

}  // namespace

// A word that reads as a web address (a scheme or "www." in front) or an e-mail address (a
// name, "@", and a domain with a dot).
bool IsMemoStringHot(std::u32string_view Word)
{
    std::u32string_view w = Word;
    while (!w.empty() && !isWordChar(w.back()) && w.back() != '/') w.remove_suffix(1);
    for (const char* p : {"http://", "https://", "ftp://", "file://", "mailto:", "news:"})
        if (startsWithNoCase(w, p)) return w.size() > std::char_traits<char>::length(p);
    if (startsWithNoCase(w, "www.")) return w.size() > 4;
    const size_t at = w.find(U'@');
    if (at == w.npos || at == 0 || w.find(U'@', at + 1) != w.npos) return false;
    const size_t dot = w.find(U'.', at + 1);
    return dot != w.npos && dot > at + 1 && dot + 1 < w.size();
}

bool TCustomMemoSource::StoreColorData() const { return SyntaxParser && SyntaxParser->StoreColorData(); }

void TCustomMemoSource::ParserChanged()
{
    if (destroying_) return;
    BeginUpdate(57);
    MemoState |= MemoStateBit(msParserChanged);
    const bool store = StoreColorData();
    for (int32_t i = 0; i < GetStrCount(); ++i) {
        TStringItem* it = GetStringItem(i);
        it->LineStates &= uint8_t(~isWasParsed);
        if (!store) {
            it->ColorBytes.clear();
            it->ColorBytes.shrink_to_fit();
        }
        it->SetPixelSize(0, 0, 0);
    }
    ParsedTo = 0;
    ReCalculateMaxLine();
    EndUpdate();
}

int32_t TCustomMemoSource::ParseStrings(int32_t From, int32_t To, bool Force)
{
    To = std::min(To, GetStrCount() - 1);
    From = std::max(From, 0);
    if (To < From) return ParseChangeLimit;
    if (SyntaxParser) {
        int32_t d = From == 0 ? InitialParserState : GetStringItem(From - 1)->EndState;
        for (int32_t i = From; i <= To; ++i) {
            TStringItem* it = GetStringItem(i);
            if ((it->LineStates & isWasParsed) && it->StartState == d) {
                d = it->EndState;
                continue;
            }
            TParseText parseText(it->LineText);
            TMemoString& text = parseText.text();
            // The colours are worked on in a copy; the line's own bytes change only when the
            // line is coloured whole.
            std::string colors(it->ColorBytes);
            SyntaxParser->PrepareColorData(i, text, colors);
            it->StartState = d;
            SyntaxParser->UpdateLinePos(i);
            if (colors.size() != text.size()) colors.resize(text.size(), '\0');
            d = SyntaxParser->ColorString(text, d, colors);
            it->LineStates |= isWasParsed;
            AfterParse(i, text, colors);
            if (HighlightUrls) ParseUrl(i, text, colors);
            it->ColorBytes.assign(colors);
            CheckStringItem(it);
            if (d != it->EndState) {
                ParseChangeLimit = std::max(ParseChangeLimit, i + 1);
                it->EndState = d;
            }
            GetLineHeight(i, it);
        }
    } else if (Force || HighlightUrls) {
        for (int32_t i = From; i <= To; ++i) {
            TStringItem* it = GetStringItem(i);
            if (it->LineStates & isWasParsed) continue;
            it->ColorBytes.clear();
            // The text is copied out only for someone who reads it: a long line colours
            // without a copy when nobody does.
            TMemoString text;
            if (HighlightUrls || OnAfterParse) text = it->LineText;
            std::string colors;
            if (HighlightUrls) {
                colors.assign(text.size(), '\0');
                ParseUrl(i, text, colors);
            }
            it->LineStates |= isWasParsed;
            if (OnAfterParse) AfterParse(i, text, colors);
            it->ColorBytes.assign(colors);
            GetLineHeight(i, it);
        }
    }
    ParsedTo = To + 1;
    return ParseChangeLimit;
}

int32_t TCustomMemoSource::ParseToString(int32_t Index, bool Force)
{
    int32_t to = Index;
    if (Index >= ParsedTo && Index < MaxInt - 100) to = Index + 100;
    return ParseStrings(ParsedTo, to, Force);
}

std::string_view TCustomMemoSource::ColorDataView(int32_t i)
{
    TStringItem* it = GetStringItem(i);
    if (!it) return {};
    // Lines from ParsedTo on may start from a changed state although their own text did not
    // change: they are brought up to date too (a line whose start state still matches costs
    // one comparison).
    if (!(it->LineStates & isWasParsed) || i >= ParsedTo) {
        if (i < ParsedTo) ParsedTo = i;
        ParseToString(i, false);
    }
    return std::string_view(it->ColorBytes).substr(0, it->LineText.size());
}

std::string TCustomMemoSource::GetColorData(int32_t i)
{
    std::string c(ColorDataView(i));
    if (TStringItem* it = GetStringItem(i)) c.resize(it->LineText.size(), '\0');
    return c;
}

std::string TCustomMemoSource::GetStoredColorData(int32_t i)
{
    std::string c = GetColorData(i);
    if (GetStoredText(i).find(U'\t') != TLineText::npos) CheckColorData(GetStoredLine(i), c);
    return c;
}

bool TCustomMemoSource::UpdateString(int32_t i)
{
    TStringItem* it = GetStringItem(i);
    if (!it || (Importing && i == GetStrCount() - 1)) {
        UpdateChanged(i, i);
        return false;
    }
    const int32_t h = it->PixelHeight();
    const int32_t es = it->EndState;
    UpdateChanged(i, i);
    const int32_t saved = ParsedTo;
    it->LineStates &= uint8_t(~isWasParsed);
    ParseStrings(i, i, true);
    ParsedTo = saved;
    const bool changed = it->EndState != es;
    if (changed || it->PixelHeight() != h) UpdateChangedLines(i, MaxInt);
    return changed && !StoreColorData();
}

void TCustomMemoSource::CheckStringItem(TStringItem* Item)
{
    if (Item && Item->ColorBytes.size() != Item->LineText.size())
        Item->ColorBytes.resize(Item->LineText.size(), '\0');
}

namespace {

// MoveColorData over a line's own bytes or a copy being coloured.
template <class Bytes>
void moveColorData(TCustomMemoSource& Source, const std::string& NewColors, Bytes& LineColors, int32_t Line,
                   int32_t Index)
{
    if (Index < 1) return;
    const size_t at = size_t(Index - 1);
    if (LineColors.size() < at + NewColors.size()) LineColors.resize(at + NewColors.size(), '\0');
    std::string old = LineColors.substr(at, NewColors.size());
    if (old == NewColors) return;
    LineColors.replace(at, NewColors.size(), NewColors);
    Source.ColorDataChanged(old, Line, Index);
}

}  // namespace

void TCustomMemoSource::MoveColorData(const std::string& NewColors, TColorBytes& LineColors, int32_t Line,
                                      int32_t Index)
{
    moveColorData(*this, NewColors, LineColors, Line, Index);
}

void TCustomMemoSource::MoveColorData(const std::string& NewColors, std::string& LineColors, int32_t Line,
                                      int32_t Index)
{
    moveColorData(*this, NewColors, LineColors, Line, Index);
}

void TCustomMemoSource::ColorDataChanged(const std::string& OldColors, int32_t Line, int32_t Index)
{
    if (!AllowUndo) return;
    if (TUndoRecord* r = CreateNewUndoRecord(soUpdateColorData)) {
        r->DeltaLine = Line;
        r->DeltaChar = Index;
        r->Bytes = OldColors;
    }
}

uint8_t TCustomMemoSource::GetAttr(TMemoPoint P)
{
    if (!GetStringItem(P.Y)) return 0;
    if (InsertAttr >= 0) return uint8_t(InsertAttr);
    // Without tabs the expanded colours are the stored ones, read in place; bytes past the
    // stored colours are style 0.
    const TLineText& text = GetStoredText(P.Y);
    const bool tabs = text.find(U'\t') != TLineText::npos;
    std::string expanded;
    if (tabs) expanded = GetStoredColorData(P.Y);
    const std::string_view D = tabs ? std::string_view(expanded) : ColorDataView(P.Y);
    const int32_t len = tabs ? int32_t(D.size()) : int32_t(text.size());
    if (len == 0) return 0;
    auto at = [&](int32_t k) { return size_t(k - 1) < D.size() ? uint8_t(D[size_t(k - 1)]) : uint8_t(0); };
    int32_t k = std::clamp<int32_t>(P.X, 1, len);
    if (at(k) != UrlStyle) return at(k);
    while (k >= 1 && at(k) == UrlStyle) --k;
    return k >= 1 ? at(k) : 0;
}

void TCustomMemoSource::AfterParse(int32_t Index, TMemoString& S, std::string& ColorS)
{
    if (OnAfterParse) OnAfterParse(this, Index, S, ColorS);
}

void TCustomMemoSource::GetLineHeight(int32_t Index, TStringItem* Item)
{
    if (OnGetLineHeight && Item) OnGetLineHeight(this, Index, Item);
}

int32_t TCustomMemoSource::GetMaxLen(int32_t i)
{
    TStringItem* it = GetStringItem(i);
    if (!it) return 0;
    if (OnGetLineHeight) {
        if (!(it->LineStates & isWasParsed) && (SyntaxParser || HighlightUrls))
            ParseStrings(i, i, true);
        else if (!(it->LineStates & isWasParsed))
            GetLineHeight(i, it);
        if (it->PixelWidth() > 0) return it->PixelWidth();
    }
    // In cells: a line of CJK characters is wider than a longer line of narrow ones.
    return CellOfColumn(i, ExpandedLength(i, false));
}

// Ends a stretch of edits in which ReCalculateMaxLine only noted that it was due, and does it
// once if it was.
void TCustomMemoSource::EndDeferredMaxLine()
{
    DeferMaxLine = false;
    if (MaxLinePending) {
        MaxLinePending = false;
        ReCalculateMaxLine();
    }
}

void TCustomMemoSource::ReCalculateMaxLine()
{
    if (DeferMaxLine) {
        MaxLinePending = true;
        return;
    }
    MaxLineLength = 0;
    MaxLineIndex = -1;
    if (!TrackMaxLine) return;
    if (OnGetLineHeight) ParseStrings(0, GetStrCount() - 1, true);
    for (int32_t i = 0; i < GetStrCount(); ++i) {
        const int32_t len = GetMaxLen(i);
        if (len >= MaxLineLength) {
            MaxLineLength = len;
            MaxLineIndex = i;
        }
    }
}

void TCustomMemoSource::UpdateMaxLine(bool On)
{
    TrackMaxLine = TrackMaxLine || On;
    ReCalculateMaxLine();
}

void TCustomMemoSource::SetHighLightUrls(bool Value)
{
    if (Value == HighlightUrls) return;
    HighlightUrls = Value;
    ParserChanged();
}

void TCustomMemoSource::ParseUrl(int32_t Line, const TMemoString& Text, std::string& Colors)
{
    if (SkipUrlParse || Colors.size() != Text.size()) return;
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        if (!isWordChar(Text[i])) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && (isWordChar(Text[j]) || isHotSpotChar(Text[j]))) ++j;
        if (IsMemoStringHot(std::u32string_view(Text).substr(i, (j < n ? j + 1 : j) - i))) {
            const std::string url(j - i, char(UrlStyle));
            if (StoreColorData())
                MoveColorData(url, Colors, Line, int32_t(i) + 1);
            else
                Colors.replace(i, j - i, url);
        }
        i = j;
    }
}
