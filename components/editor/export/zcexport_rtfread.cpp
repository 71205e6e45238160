// The RTF tokenizer, the table reader and RTF to HTML.
#include "components/editor/export/zcexport_rtfread.h"

#include "components/editor/buffer/zcstring_encoding.h"
#include "foundation/utf8.h"
#include "platform/classes/streams.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

// Reads RTF and turns it into HTML or into RTF that fits another document, and exports plain text.
// The parser cuts the input into tokens and leaves the number after a control word for its caller
// to fetch. The converters share the readers for font and colour tables, whose entries they later
// look up by number. For HTML each open group keeps its pending closing tags on a stack. For RTF
// the numbers are replaced by those of the target exporter's tables, so the result belongs in that
// exporter's document.
const char* const SRtfResWords[39] = {
    "\\b",          "\\blue",    "\\cell",  "\\cf",    "\\colortbl",  "\\deff",     "\\deflang",   "\\endash",
    "\\f",          "\\fonttbl", "\\fs",    "\\green", "\\highlight", "\\i",        "\\line",      "\\lquote",
    "\\nosupersub", "\\par",     "\\pard",  "\\plain", "\\pnf",       "\\pnlvlblt", "\\pnlvlbody", "\\pntext",
    "\\qc",         "\\qr",      "\\red",   "\\row",   "\\rquote",    "\\rtf",      "\\strike",    "\\sub",
    "\\super",      "\\tab",     "\\trowd", "\\u",     "\\ul",        "\\ulnone",   "\\v"};

namespace {

// Each value is the index of its word in SRtfResWords, from wB at 0 to wV at 38, so a new word has
// to go into both lists at the same place.
enum Word {
    wB,
    wBlue,
    wCell,
    wCf,
    wColortbl,
    wDeff,
    wDeflang,
    wEndash,
    wF,
    wFonttbl,
    wFs,
    wGreen,
    wHighlight,
    wI,
    wLine,
    wLquote,
    wNosupersub,
    wPar,
    wPard,
    wPlain,
    wPnf,
    wPnlvlblt,
    wPnlvlbody,
    wPntext,
    wQc,
    wQr,
    wRed,
    wRow,
    wRquote,
    wRtf,
    wStrike,
    wSub,
    wSuper,
    wTab,
    wTrowd,
    wU,
    wUl,
    wUlnone,
    wV
};

// A tab counts as an end here although it can start a text token, so a tab within a line begins a
// new token.
bool endsText(unsigned char c) { return c < 32 || c == '\\' || c == '{' || c == '}'; }
// Digits and the minus sign are no word characters, so "\fs20" gives the word "\fs" and leaves
// "20" for ReadNumber.
bool isWordChar(unsigned char c)
{
    return c == '*' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Returns -1 for anything that is no hex digit; callers use that to find where an escape is cut
// short.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The index of a control word in SRtfResWords, -1 for another word: a page of text holds
// millions of control words.
int resWordId(std::string_view Word)
{
    // The map is built once, on the first call. Its keys are views of string literals, which live
    // as long as the program.
    static const std::unordered_map<std::string_view, int> ids = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < int(std::size(SRtfResWords)); ++i) m.emplace(SRtfResWords[i], i);
        return m;
    }();
    const auto it = ids.find(Word);
    return it == ids.end() ? -1 : it->second;
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text does not loop. The searched text must not be empty, or the loop would not end.
    for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
        s.replace(i, from.size(), to);
}

}  // namespace

// ----- tokenizer -----------------------------------------------------------------------------

TRtfToken TZcRtfParser::Next()
{
    // The stored token counts only while the position is where Peek found it. Once ReadNumber or
    // SkipFallback has moved on, the positions differ and the token is scanned afresh.
    if (peekedAt_ == pos_) {
        pos_ = peekedEnd_;
        peekedAt_ = std::string::npos;
        return std::move(peeked_);
    }
    return scan();
}

// Reads one token from the current position and leaves the position behind it. At the end of the
// text it returns the token as it was constructed, which the calling loops take as rtEnd.
TRtfToken TZcRtfParser::scan()
{
    TRtfToken t;
    const size_t n = text_.size();
    // Reading past the end gives 0, so looking one character ahead needs no check of its own.
    auto at = [&](size_t i) { return i < n ? (unsigned char)text_[i] : 0u; };
    while (pos_ < n) {
        unsigned char c = at(pos_);
        if (c == '{') {
            ++pos_;
            t.Kind = rtGroupStart;
            size_t b = pos_;
            while (pos_ < n && !endsText(at(pos_))) ++pos_;
            // Text that follows the brace directly travels with the group start: "{abc" is one
            // token with the text "abc".
            t.Text = text_.substr(b, pos_ - b);
            return t;
        }
        if (c == '}') {
            ++pos_;
            t.Kind = rtGroupEnd;
            return t;
        }
        if (c == '\\') {
            ++pos_;
            unsigned char d = at(pos_);
            if (pos_ < n && d == '\'') {
                ++pos_;
                int hi = hexValue(at(pos_));
                int value = 0;
                // One or two hex digits are taken: "\'e9" gives 233 and "\'4z" gives 4 with "z"
                // left as text. Without any digit the value is 0.
                if (hi >= 0) {
                    ++pos_;
                    int lo = hexValue(at(pos_));
                    if (lo >= 0) {
                        ++pos_;
                        value = hi * 16 + lo;
                    } else {
                        value = hi;
                    }
                }
                t.Kind = rtHexChar;
                t.SpecialChar = uint8_t(value);
                return t;
            }
            if (pos_ < n && (d == '\\' || d == '{' || d == '}')) {
                // The escaped character starts a text run.
                size_t b = pos_++;
                while (pos_ < n && !endsText(at(pos_))) ++pos_;
                t.Kind = rtText;
                // The backslash stays in the token, so that RTF output can copy it as it is while
                // HTML output drops it through ZcRemoveSlash.
                t.Text = "\\" + text_.substr(b, pos_ - b);
                return t;
            }
            size_t b = pos_;
            while (pos_ < n && isWordChar(at(pos_))) ++pos_;
            t.Text = "\\" + text_.substr(b, pos_ - b);
            // The lookup includes the backslash and is case-sensitive, as RTF control words are.
            t.ResWordId = resWordId(t.Text);
            t.Kind = t.ResWordId < 0 ? rtUnknownWord : rtKnownWord;
            return t;
        }
        // Only digits at the start of a token make a number. In "page 2" the digit stays part of
        // the text.
        if (c >= '0' && c <= '9') {
            size_t b = pos_;
            while (pos_ < n && at(pos_) >= '0' && at(pos_) <= '9') ++pos_;
            t.Kind = rtNumber;
            t.Text = text_.substr(b, pos_ - b);
            return t;
        }
        if (c == '\t' || c >= 32) {
            size_t b = pos_++;
            while (pos_ < n && !endsText(at(pos_))) ++pos_;
            t.Kind = rtText;
            t.Text = text_.substr(b, pos_ - b);
            return t;
        }
        ++pos_;  // line ends and other control characters make no token
    }
    return t;
}

TRtfToken TZcRtfParser::Peek()
{
    // A group start and a character escape look at the token after them, which is then read.
    if (peekedAt_ != pos_) {
        // The scan moves the position, so it is put back afterwards. The end is remembered as
        // well, which lets Next jump there without scanning again.
        const size_t saved = pos_;
        peeked_ = scan();
        peekedEnd_ = pos_;
        pos_ = saved;
        peekedAt_ = saved;
    }
    return peeked_;
}

// Reads the number right behind a control word. Without a digit it returns false and leaves both
// Value and the position alone, so a lone "-" remains as text. The space that ends the word is not
// consumed either.
bool TZcRtfParser::ReadNumber(int32_t& Value)
{
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && text_[p] == '-') {
        negative = true;
        ++p;
    }
    if (p >= text_.size() || text_[p] < '0' || text_[p] > '9') return false;
    int64_t v = 0;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
        // Capping at one more than INT32_MAX keeps long digit strings from overflowing and still
        // lets -2147483648 through; a positive value is brought down by the clamp below.
        v = std::min<int64_t>(v * 10 + (text_[p] - '0'), int64_t(INT32_MAX) + 1);
        ++p;
    }
    pos_ = p;
    Value = int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
    return true;
}

void TZcRtfParser::SkipFallback(int Count)
{
    if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    for (int i = 0; i < Count && pos_ < text_.size(); ++i) {
        char c = text_[pos_];
        if (c == '{' || c == '}') return;  // a group boundary ends the fallback early
        // An escape of the form \'hh counts as one substitute character, however many of its
        // digits are there.
        if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            pos_ += 2;
            for (int k = 0; k < 2 && pos_ < text_.size() && hexValue((unsigned char)text_[pos_]) >= 0; ++k)
                ++pos_;
        } else if (c == '\\') {
            return;  // a control word is never a fallback character
        } else {
            ++pos_;
        }
    }
}

// ----- tables --------------------------------------------------------------------------------

void TRTFConverter::ProcessFontTable()
{
    // Depth is counted from inside the table's group, as \fonttbl has been read already. The
    // closing brace met at depth 0 is therefore the table's own and ends the loop.
    int depth = 0;
    int index = -1;
    uint8_t charSet = 1;
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        if (t.Kind == rtGroupStart) {
            ++depth;
        } else if (t.Kind == rtGroupEnd) {
            if (depth == 0) return;
            --depth;
        } else if (t.Kind == rtKnownWord && t.ResWordId == wF) {
            int32_t v;
            if (Parser.ReadNumber(v)) index = v;
        } else if (t.Kind == rtUnknownWord &&
                   QString::fromStdString(t.Text).compare("\\fcharset", Qt::CaseInsensitive) == 0) {
            int32_t v = 0;
            charSet = Parser.ReadNumber(v) ? uint8_t(v) : 0;
        } else if (t.Kind == rtText && depth <= 1) {
            std::string name = trim(t.Text);
            if (name.empty()) continue;
            // The semicolon that ends an entry comes along with the text: " Arial;" becomes
            // "Arial".
            name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
            if (index < 0) {
                // Without a font number the entry takes the next free place.
                FontTable.push_back({name, charSet});
            } else if (index < 4096) {  // font numbers beyond any real table are ignored
                // Font numbers may leave gaps. The places between get an empty name, so that the
                // number can serve as the index.
                if (size_t(index) >= FontTable.size())
                    FontTable.resize(size_t(index) + 1, {std::string(), 0});
                FontTable[size_t(index)] = {name, charSet};
            }
            charSet = 0;
        }
    }
}

std::string TRTFConverter::ColorEntry(int Red, int Green, int Blue)
{
    // Red is the lowest byte, as in TColor, and the value is kept as decimal text: pure red gives
    // "255" and pure blue "16711680". The RTF converter turns it back into a number.
    return std::to_string(Red + Green * 256 + Blue * 65536);
}

// A lone semicolon before the first colour stands for the automatic colour, which takes index 0.
bool TRTFConverter::AutomaticColorStart(const TRtfToken& Token) { return trim(Token.Text) == ";"; }

// Called after the opening brace, with \colortbl itself as the next token. It also consumes the
// closing brace, so callers must not open or close a group for the table.
void TRTFConverter::ProcessColorTable()
{
    int depth = 0;
    bool atStart = true;
    int rgb[3] = {0, 0, 0};
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        if (t.Kind == rtGroupStart) {
            ++depth;
        } else if (t.Kind == rtGroupEnd) {
            if (depth == 0) return;
            --depth;
        } else if (t.Kind == rtText && atStart) {
            if (AutomaticColorStart(t)) {
                ColorTable.push_back("0");
                atStart = false;
            }
        } else if (t.Kind == rtKnownWord) {
            // The \colortbl word comes through this loop too and must not end the start state, or
            // the automatic entry behind it would be missed.
            if (t.ResWordId != wColortbl) atStart = false;
            int slot = t.ResWordId == wRed ? 0 : t.ResWordId == wGreen ? 1 : t.ResWordId == wBlue ? 2 : -1;
            int32_t v = 0;
            if (slot >= 0 && Parser.ReadNumber(v)) {
                rgb[slot] = std::clamp(v, 0, 255);
                // An entry is complete when its blue part arrives. The parts are then reset so
                // that one missing from the next entry counts as 0.
                if (slot == 2) {
                    ColorTable.push_back(ColorEntry(rgb[0], rgb[1], rgb[2]));
                    rgb[0] = rgb[1] = rgb[2] = 0;
                }
            }
        }
    }
}

// Expects the opening brace to be consumed and reads through the matching closing one, counting
// nested groups on the way.
void TRTFConverter::SkipGroup()
{
    int depth = 0;
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        if (t.Kind == rtGroupStart) {
            ++depth;
        } else if (t.Kind == rtGroupEnd) {
            if (depth == 0) return;
            --depth;
        }
    }
}

void TRTFConverter::SkipToFontTable()
{
    // Only a font table in the document head is looked for: a document without one keeps its
    // text instead of being read to its end in search of it.
    TZcRtfParser ahead = Parser;
    for (;;) {
        TRtfToken t = ahead.Next();
        if (t.Kind == rtEnd || t.Kind == rtHexChar || (t.Kind == rtText && !trim(t.Text).empty())) return;
        if (t.Kind == rtKnownWord && t.ResWordId == wFonttbl) break;
    }
    // The table is known to exist now, so the real parser catches up with the copy. The opening
    // brace of the table is dropped here and its closing one in ProcessFontTable, which keeps the
    // groups balanced.
    for (;;) {
        TRtfToken t = Parser.Peek();
        if (t.Kind == rtEnd) return;
        Parser.Next();
        if (t.Kind == rtKnownWord && t.ResWordId == wFonttbl) break;
    }
    ProcessFontTable();
}

// ----- RTF to HTML ---------------------------------------------------------------------------

std::string TZcHtmlConverter::ColorEntry(int Red, int Green, int Blue)
{
    // "#" with six hex digits and the terminator fills the buffer exactly. That relies on each
    // part being within 0 to 255, which ProcessColorTable makes sure of.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", Red, Green, Blue);
    return buf;
}

bool TZcHtmlConverter::AutomaticColorStart(const TRtfToken& Token) { return Token.Text == ";"; }

// Each stack entry is a string of the closing tags that are still due in that group.
void TZcHtmlConverter::Push() { GroupStack.emplace_back(); }

void TZcHtmlConverter::Pop()
{
    if (GroupStack.empty()) return;
    std::string top = GroupStack.back();
    // BR is recorded like other tags so that ChangeTag can tell that the group has one, but it has
    // no closing tag in HTML.
    replaceAll(top, "</BR>", "");
    Html += top;
    GroupStack.pop_back();
}

void TZcHtmlConverter::AddToStack(const std::string& Name)
{
    // Outside any group there is nowhere to record the closing tag, so it is left out.
    if (!GroupStack.empty()) GroupStack.back() += "</" + Name + ">";
}

void TZcHtmlConverter::WriteTag(const std::string& Name)
{
    Html += "<" + Name + ">\r\n";
    AddToStack(Name);
}

void TZcHtmlConverter::WriteTagEx(const std::string& Name, const std::string& AttrName,
                                  const std::string& AttrValue)
{
    Html += "<" + Name;
    // An empty value leaves the whole attribute out, while the tag itself is still written and
    // recorded for closing.
    if (!AttrValue.empty()) Html += " " + AttrName + "=\"" + HtmlEscape(AttrValue) + "\"";
    Html += ">";
    AddToStack(Name);
}

// Closes at most one tag for each name, the one recorded last, and only in the current group.
// Removing it from the stack entry keeps Pop from closing it a second time.
void TZcHtmlConverter::FlushTag(const std::vector<std::string>& Names)
{
    if (GroupStack.empty()) return;
    std::string& top = GroupStack.back();
    for (const std::string& name : Names) {
        std::string closing = "</" + name + ">";
        size_t at = top.rfind(closing);
        if (at == std::string::npos) continue;
        Html += closing;
        top.erase(at, closing.size());
    }
}

// Alignment comes after the tag it applies to, so the tag is rewritten in the finished HTML: after
// \par has written "<BR>", \qc turns it into a P tag with Align set to center.
void TZcHtmlConverter::ChangeTag(const std::string& Old, const std::string& New, const std::string& AttrName,
                                 const std::string& AttrValue)
{
    if (GroupStack.empty()) return;
    std::string& top = GroupStack.back();
    std::string open = "<" + Old + ">";
    // The tag is changed only if the current group has opened one of that name; otherwise the
    // search would hit a tag of an earlier group.
    if (top.find(Old) == std::string::npos) return;
    // The tag of the current paragraph is the last one opened, not the first of the document.
    size_t at = Html.rfind(open);
    if (at == std::string::npos) return;
    Html.replace(at, open.size(), "<" + New + " " + AttrName + "=\"" + AttrValue + "\">");
    size_t inTop = top.find(open);
    if (inTop != std::string::npos) top.replace(inTop, open.size(), "<" + New + ">");
}

void TZcHtmlConverter::appendChar(char32_t C)
{
    // The character is escaped after its conversion to UTF-8, so markup characters in the document
    // text cannot become tags.
    std::string text;
    utf8::append(text, C);
    Html += HtmlEscape(text);
}

void TZcHtmlConverter::appendText(const std::string& Text)
{
    for (char c : Text) appendChar(Cp1252ToChar(uint8_t(c)));  // RTF text bytes are in the ANSI code page
}

void TZcHtmlConverter::ParseRtf()
{
    // An outermost group of its own closes the tags of text outside any group; a stray "}"
    // never closes it.
    Push();
    bool afterWord = false;
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        // Remembered before the flag is updated, because the text case needs to know about the
        // token before this one.
        bool wasAfterWord = afterWord;
        afterWord = t.Kind == rtKnownWord || t.Kind == rtUnknownWord;
        switch (t.Kind) {
            case rtText:
                if (QString::fromStdString(t.Text).compare("b7", Qt::CaseInsensitive) == 0) break;
                // Only the space that ends a control word is no text; after "\'hh" a space is text.
                appendText(ZcRemoveSlash(t.Text, wasAfterWord));
                break;
            case rtHexChar:
                if (t.SpecialChar != 0) appendChar(Cp1252ToChar(t.SpecialChar));  // a cut "\'" is no text
                break;
            case rtGroupStart:
                // The colour table gets no stack entry, since ProcessColorTable reads its closing
                // brace too and no rtGroupEnd would arrive to remove it.
                if (Parser.Peek().ResWordId == wColortbl && Parser.Peek().Kind == rtKnownWord)
                    ProcessColorTable();
                else {
                    Push();
                    appendText(t.Text);  // text right after "{" is the group's first text
                }
                break;
            case rtGroupEnd:
                if (GroupStack.size() > 1) Pop();
                break;
            case rtUnknownWord: {
                int32_t v = 0;
                bool hasNumber = Parser.ReadNumber(v);
                if (t.Text == "\\uc" && hasNumber) unicodeSkip_ = std::clamp(v, 0, 16);
                break;
            }
            case rtKnownWord: {
                int32_t n = 0;
                bool hasNumber = false;
                // Fetches the number of the current word. Words with a table index check the
                // result as well as the range, since a document may refer to entries that it does
                // not define.
                auto number = [&] {
                    hasNumber = Parser.ReadNumber(n);
                    return hasNumber;
                };
                switch (t.ResWordId) {
                    case wB:
                        WriteTag("B");
                        number();
                        break;
                    case wI:
                        WriteTag("I");
                        number();
                        break;
                    case wUl:
                        WriteTag("U");
                        number();
                        break;
                    case wCf:
                        // The entry "0" is the automatic colour, so it gets no tag and the text
                        // keeps the colour around it.
                        if (number() && n >= 0 && size_t(n) < ColorTable.size() &&
                            ColorTable[size_t(n)] != "0")
                            WriteTagEx("font", "color", ColorTable[size_t(n)]);
                        break;
                    case wF:
                    case wPnf:
                        if (number() && n >= 0 && size_t(n) < FontTable.size()) {
                            // The font opened before in this group is closed first, so that font
                            // changes in a row don't pile up inside each other.
                            FlushTag({"font"});
                            WriteTagEx("font", "face", FontTable[size_t(n)].Name);
                        }
                        break;
                    case wFs:
                        // \fs is in half points, so \fs24 passes 12 points to HtmlFontSize.
                        if (number()) WriteTagEx("font", "SIZE", std::to_string(HtmlFontSize(n / 2)));
                        break;
                    case wLine: Html += "<BR>"; break;
                    case wPar:
                        FlushTag({"P"});
                        WriteTag("BR");
                        break;
                    case wPard: ChangeTag("P", "P", "Align", "left"); break;
                    case wQc: ChangeTag("BR", "P", "Align", "center"); break;
                    case wQr: ChangeTag("BR", "P", "Align", "right"); break;
                    case wPlain: FlushTag({"B", "I", "U", "BIG", "SMALL", "font"}); break;
                    case wPnlvlblt: WriteTag("ul"); break;
                    case wPnlvlbody: WriteTag("ol"); break;
                    case wPntext: WriteTag("li"); break;
                    case wTab: Html += '\t'; break;
                    case wDeflang:
                        if (number()) DefaultLanguage = n;
                        break;
                    case wRtf:
                        number();
                        // This moves past the font table, so its names don't show up as document
                        // text.
                        SkipToFontTable();
                        if (DefaultLanguage != -1 && !FontTable.empty())
                            WriteTagEx("font", "face", FontTable[0].Name);
                        break;
                    case wU:
                        if (number()) {
                            // The number is signed in RTF, and the cast restores the unit: -10179
                            // becomes 0xD83D.
                            char16_t unit = char16_t(uint16_t(int16_t(n)));
                            if (unit >= 0xD800 && unit < 0xDC00) {
                                // The first half of a pair is kept until the second arrives:
                                // 0xD83D followed by 0xDE00 gives U+1F600. A second half on its
                                // own is dropped, and an ordinary character clears a first half
                                // that is still waiting.
                                highSurrogate_ = unit;
                            } else if (unit >= 0xDC00 && unit < 0xE000) {
                                if (highSurrogate_)
                                    appendChar(0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) +
                                               (unit - 0xDC00));
                                highSurrogate_ = 0;
                            } else {
                                highSurrogate_ = 0;
                                appendChar(unit);
                            }
                            Parser.SkipFallback(unicodeSkip_);
                            afterWord = false;  // the fallback skip took the delimiting space
                        }
                        break;
                    default: number(); break;
                }
                break;
            }
            default: break;  // numbers not taken by a word
        }
    }
    while (!GroupStack.empty()) Pop();
}

std::string RtfToHtml(const std::string& RtfText)
{
    TZcHtmlConverter converter(RtfText);
    converter.ParseRtf();
    return converter.Html;
}

// ----- text functions ------------------------------------------------------------------------

void ZcExportTo(TZcExporter& Exporter, const std::string& Text)
{
    Exporter.StartDocument("");
    Exporter.StartFontSize(10);
    // Runs after an error as well. An exporter that writes only in FinishDocument then still
    // delivers the lines collected so far, and the exception goes on to the caller.
    auto finish = [&] {
        Exporter.FinishFontSize();
        Exporter.FinishDocument();
    };
    try {
        size_t start = 0;
        bool first = true;
        // The comparison includes the end, so text that ends in a line break yields a last empty
        // line: "a" with a break after it gives "a", a new line and "". Empty text makes one pass.
        while (start <= Text.size()) {
            size_t end = Text.find('\n', start);
            std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Removes the first half of a CR LF line end; a carriage return elsewhere in the line
            // stays.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The break is written before each line but the first, so none follows the last line.
            if (!first) Exporter.NewLine();
            first = false;
            std::string out;
            Exporter.TranslateString(line, out);
            Exporter.WriteString(out);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ZcExportToRTFStream(TStream* Stream, const std::string& Text)
{
    TZcRTFExporter exporter(Stream);
    ZcExportTo(exporter, Text);
}

std::string ZcExportToRTF(const std::string& Text)
{
    TStringStream stream;
    // The exporter finishes the document before this call returns, so the stream is complete when
    // it is read.
    ZcExportToRTFStream(&stream, Text);
    return stream.DataString();
}

// HTML collapses runs of spaces, so pairs are replaced until none is left. One pass is not enough:
// three spaces first become "&nbsp;" with two spaces behind it, and the second pass gives
// "&nbsp;&nbsp;" and one space.
std::string ZcExportToHTML(const std::string& Text)
{
    std::string s;
    for (char c : Text) {
        switch (c) {
            case '&': s += "&amp;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '\n': s += "<BR>"; break;
            case '\r': break;
            default: s += c;
        }
    }
    while (s.find("  ") != std::string::npos) replaceAll(s, "  ", "&nbsp; ");
    return s;
}

// Escapes angle brackets in text that already holds line breaks and entities, so "<BR>" in exactly
// this spelling is kept and "&" is left alone. A run of tabs gives a single separator. The result
// replaces S.
void ZcProcessHTMLSysSymbols(std::string& S)
{
    std::string out;
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (c == '<' && S.compare(i, 4, "<BR>") == 0) {
            out += "<BR>";
            i += 3;
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\t') {
            while (i + 1 < S.size() && S[i + 1] == '\t') ++i;
            out += "&nbsp;-&nbsp;";
        } else {
            out += c;
        }
    }
    S = out;
}

// Undoes the escapes that the parser leaves in text tokens: "\{a\}" becomes "{a}". At most one
// leading space is removed, the one that ends a control word; further spaces belong to the text.
std::string ZcRemoveSlash(const std::string& S, bool RemoveLeadingSpace)
{
    size_t i = RemoveLeadingSpace && !S.empty() && S[0] == ' ' ? 1 : 0;
    std::string out;
    for (; i < S.size(); ++i) {
        // The step forward skips the backslash and takes the next character unseen, so a doubled
        // backslash gives one and does not start another escape.
        if (S[i] == '\\' && i + 1 < S.size() && (S[i + 1] == '\\' || S[i + 1] == '{' || S[i + 1] == '}')) ++i;
        out += S[i];
    }
    return out;
}

// ----- RTF to RTF ----------------------------------------------------------------------------

void TZcRTFConverter::ParseRtf()
{
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        switch (t.Kind) {
            case rtGroupStart: {
                TRtfToken next = Parser.Peek();
                if (next.Kind == rtKnownWord && next.ResWordId == wColortbl)
                    ProcessColorTable();
                else
                    Result += "{" + t.Text;
                break;
            }
            case rtGroupEnd: Result += "}"; break;
            case rtHexChar: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\'%02x", t.SpecialChar);
                Result += buf;
                break;
            }
            case rtKnownWord: {
                // A line break before a control word does not count as text in RTF, so it only
                // splits up the output.
                Result += "\r\n";
                int32_t n = 0;
                if (t.ResWordId == wF || t.ResWordId == wPnf) {
                    if (!Parser.ReadNumber(n)) {
                        Result += t.Text;
                    } else if (n >= 0 && size_t(n) < FontTable.size()) {
                        // The "\fnil " prefix matches the form in which the writer list registers
                        // its first font, so Times New Roman from the source document gets number
                        // 0 and no second entry.
                        Result += t.Text + std::to_string(Writer.RtfWriter().FontWriter.AddFont(
                                               "\\fnil " + FontTable[size_t(n)].Name, 1));
                    }
                } else if (t.ResWordId == wCf) {
                    if (!Parser.ReadNumber(n)) {
                        Result += t.Text;
                    } else if (n >= 0 && size_t(n) < ColorTable.size()) {
                        // The table holds decimal TColor text here, so it converts straight back.
                        // The automatic entry "0" is registered like any other colour.
                        Result += t.Text +
                                  std::to_string(AddColor(Writer, TColor(std::stoll(ColorTable[size_t(n)]))));
                    }
                } else if (t.ResWordId == wRtf) {
                    // The \rtf word and the font table are dropped, since the text is to go into a
                    // document that has both.
                    SkipToFontTable();
                } else {
                    Result += t.Text;
                }
                break;
            }
            // Numbers of words copied above arrive here as separate tokens, so copying the text
            // puts them back behind their word.
            default: Result += t.Text; break;
        }
    }
}

// The font and colour numbers in the result refer to the tables of Exporter, so the text makes
// sense only in its document and has to be produced before that document is finished.
std::string Rtf2Rtf(const std::string& RtfText, TZcRTFExporter& Exporter)
{
    TZcRTFConverter converter(RtfText, Exporter);
    converter.ParseRtf();
    return converter.Result;
}
