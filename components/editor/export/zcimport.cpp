// The RTF and HTML importers and the formatting state they share.
#include "components/editor/export/zcimport.h"

#include "components/editor/export/zcexport.h"
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_encoding.h"
#include "foundation/utf8.h"
#include "platform/classes/streams.h"

#include <algorithm>
#include <cstring>

// Turns RTF and HTML text into runs, each handed to TextChanged with its font and background. Both
// readers drive one kind of format stack: an opened group or tag pushes a record, formatting
// changes write to the top record, closing removes one, and emitting text folds the stack from
// bottom to top into a single font. The RTF reader dispatches on tokens from its inherited parser,
// the HTML reader on tokens from a parser that switches between a text and a tag state. A line end
// in HTML source travels from that parser to the format state as a pending space.
QOR_IMPLEMENT_CLASS(TIntHTMLParser, TCustomZcParser, "Zcexport") {}

namespace {

const std::string kLineBreak = "\r\n";

bool isLineBreak(const std::string& S) { return S.size() == 2 && S[0] == '\r' && S[1] == '\n'; }

bool blank(const std::string& S) { return S.find_first_not_of(" \t\r\n") == std::string::npos; }

// Searching resumes behind the inserted text, so a replacement is not scanned again: "&amp;amp;"
// with "&amp;" to "&" gives "&amp;". An empty search string would never let the loop end, so
// callers must pass a non-empty one.
void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
        s.replace(i, from.size(), to);
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Compares without regard to case. The casts to unsigned char matter because std::tolower is
// undefined for negative values, which bytes of UTF-8 text can be where char is signed.
bool sameText(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

}  // namespace

// ---- the importer ---------------------------------------------------------------------------

void TZcImporter::TextChanged(const std::string& S, const TImportFont& Font, TColor BackColor)
{
    // Without a handler the run is dropped; the readers still go through the whole text.
    if (OnParseText) OnParseText(this, S, Font, BackColor);
}

// ---- formatting state -----------------------------------------------------------------------

void TInternalImporter::PushFormat(int32_t Key)
{
    TImportRecord r;
    r.Key = Key;
    FormatStack.push_back(r);
}

// Key -1 removes the top record whatever its key, which is how RTF groups close. Any other key
// removes the nearest record with that key, even from the middle, so in "<b><i>x</b>y" the bold
// record goes and "y" stays italic. A key that is not on the stack, or an empty stack, changes
// nothing, so surplus closing braces and tags do no harm.
void TInternalImporter::PopFormat(int32_t Key)
{
    if (FormatStack.empty()) return;
    if (Key == -1) {
        FormatStack.pop_back();
        return;
    }
    for (size_t i = FormatStack.size(); i-- > 0;)
        if (FormatStack[i].Key == Key) {
            FormatStack.erase(FormatStack.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Formatting may arrive before any group or tag is open, so an empty stack first gets a base
// record with key -1. Do not keep the returned reference across a push or pop.
TImportRecord& TInternalImporter::Top()
{
    if (FormatStack.empty()) PushFormat(-1);
    return FormatStack.back();
}

// A style sits in at most one of the two masks: setting it in one clears it in the other. The off
// mask is needed because a record can cancel what an outer one turned on, as "\b0" does inside a
// bold group.
void TInternalImporter::SetStyle(TImportFontStyles Style, bool On)
{
    TImportRecord& r = Top();
    r.StylesSet = true;
    if (On) {
        r.StylesOff &= TImportFontStyles(~Style);
        r.StylesOn |= Style;
    } else {
        r.StylesOn &= TImportFontStyles(~Style);
        r.StylesOff |= Style;
    }
}

// The separate flag lets -1 be a real setting: with BackColorSet true, -1 overrides an outer
// record's background with "none", while an unset flag lets the outer one show through.
void TInternalImporter::SetBackColor(TColor C)
{
    TImportRecord& r = Top();
    r.BackColor = C;
    r.BackColorSet = true;
}

void TInternalImporter::SetFont(const std::string& Name, uint8_t CharSet)
{
    TImportRecord& r = Top();
    r.FontName = Name;
    r.CharSet = CharSet;
}

// Writes explicit defaults into the top record instead of removing it, so the group's closing
// brace still brings the outer formatting back. Both style masks empty with StylesSet true is the
// mark ComputeFont reads as "no styles at all".
void TInternalImporter::ResetFormat()
{
    TImportRecord& r = Top();
    DefaultFont(r.FontName, r.CharSet);
    r.Size = 12;
    r.Color = 0;
    r.BackColor = -1;
    r.StylesOn = r.StylesOff = 0;
    r.StylesSet = true;
    r.BackColorSet = false;
}

// The first entry of the converter's font table wins when there is one. DefaultFontName with
// character set 1 is used only when no table is attached or it is still empty, so the answer can
// change once the table has been read.
void TInternalImporter::DefaultFont(std::string& Name, uint8_t& CharSet) const
{
    if (ConverterFonts && !ConverterFonts->empty()) {
        Name = ConverterFonts->front().Name;
        CharSet = ConverterFonts->front().CharSet;
        return;
    }
    Name = DefaultFontName;
    CharSet = 1;
}

// Folds the records from the outermost to the innermost, so a later record overrides an earlier
// one only in what it sets. Size and Color use -1 for "not set", which keeps colour 0 usable as an
// explicit black. What no record has set falls back to the default font, 12 points and colour 0.
void TInternalImporter::ComputeFont(TImportFont& Font, TColor& BackColor) const
{
    Font = TImportFont();
    Font.Size = -1;
    Font.Color = -1;
    BackColor = -1;
    for (const TImportRecord& r : FormatStack) {
        if (!r.FontName.empty()) {
            Font.Name = r.FontName;
            Font.CharSet = r.CharSet;
        }
        if (r.Size != -1) Font.Size = r.Size;
        if (r.Color != -1) Font.Color = r.Color;
        if (r.StylesSet) {
            // Both masks empty clears the inherited styles. Otherwise they adjust them: bold
            // inherited with italic in the on mask gives bold italic, and bold inherited with bold
            // in the off mask gives none.
            if (r.StylesOn == 0 && r.StylesOff == 0)
                Font.Style = 0;
            else
                Font.Style = TImportFontStyles((Font.Style | r.StylesOn) & ~r.StylesOff);
        }
        if (r.BackColorSet) BackColor = r.BackColor;
    }
    if (Font.Name.empty()) DefaultFont(Font.Name, Font.CharSet);
    if (Font.Size < 0) Font.Size = 12;
    if (Font.Color < 0) Font.Color = 0;
}

// An empty string sends no run. A pending space is put before the text but not before a line
// break, and the flag is cleared in each case, so one request yields at most one space.
void TInternalImporter::EmitText(const std::string& S)
{
    if (!S.empty()) {
        TColor back = -1;
        ComputeFont(CurrentFont, back);
        if (TargetImporter)
            TargetImporter->TextChanged(AddSpace && !isLineBreak(S) ? " " + S : S, CurrentFont, back);
    }
    AddSpace = false;
}

// ---- RTF ------------------------------------------------------------------------------------

namespace {

// Known control words, by their index in SRtfResWords.
int wordId(const char* W)
{
    for (int i = 0; i < int(std::size(SRtfResWords)); ++i)
        if (std::strcmp(SRtfResWords[i], W) == 0) return i;
    return -1;
}

class TRtfImporter : public TRTFConverter {
public:
    TRtfImporter(TZcImporter* Target, const std::string& Text) : TRTFConverter(Text), Formats(Target)
    {
        // Points at the table itself, not at its contents, so fonts read later are seen by
        // DefaultFont. The pointer refers into this same object, which therefore must not be
        // copied or moved.
        Formats.ConverterFonts = &FontTable;
    }
    void Run();

    TInternalImporter Formats;

private:
    // The bytes of an RTF text (the ANSI code page) as UTF-8.
    static std::string toUtf8(const std::string& S);
    // Drops a run that is nothing but CR LF, since raw line ends in RTF source are not text. Real
    // breaks come from "\par", "\line" and "\row", which call Formats.EmitText directly and so
    // bypass this filter.
    void emit(const std::string& S)
    {
        if (!isLineBreak(S)) Formats.EmitText(S);
    }
    void emitChar(char32_t C);
    void knownWord(const TRtfToken& T);
    void groupStart(const TRtfToken& T);
    void hexChars(const TRtfToken& T);
    bool colorOf(int32_t N, TColor& C);

    std::vector<TColor> colors_;  // ColorTable's entries as numbers
    int unicodeSkip_ = 1;
    char16_t highSurrogate_ = 0;
};

// Works byte by byte, because text tokens carry raw code page bytes. The result must not be passed
// through again: its multi-byte characters would each be converted once more.
std::string TRtfImporter::toUtf8(const std::string& S)
{
    std::string out;
    for (char c : S) {
        if ((unsigned char)c < 0x80)
            out += c;
        else
            utf8::append(out, Cp1252ToChar((unsigned char)c));
    }
    return out;
}

void TRtfImporter::emitChar(char32_t C)
{
    std::string s;
    utf8::append(s, C);
    Formats.EmitText(s);
}

// Returns false and leaves C alone for a negative number or one beyond the table, so callers must
// test the result before using the colour.
bool TRtfImporter::colorOf(int32_t N, TColor& C)
{
    if (N < 0 || size_t(N) >= ColorTable.size()) return false;
    // The entries are read once per table, not at every run that names one.
    if (colors_.size() != ColorTable.size()) {
        colors_.clear();
        for (const std::string& entry : ColorTable) colors_.push_back(TColor(std::strtol(entry.c_str(), nullptr, 10)));
    }
    C = colors_[size_t(N)];
    return true;
}

// Decides whether a group contributes text. Colour tables and skipped destinations return before
// PushFormat; for other groups the record pushed at the end is the one Run pops at the matching
// closing brace. The next token is only peeked at, so an ordinary control word is still there for
// Run to handle.
void TRtfImporter::groupStart(const TRtfToken& T)
{
    if (blank(T.Text)) {
        TRtfToken next = Parser.Peek();
        static const int colortbl = wordId("\\colortbl");
        if (next.Kind == rtKnownWord && next.ResWordId == colortbl) {
            ProcessColorTable();
            return;
        }
        // Destinations that hold no document text.
        static const std::string skipped =
            "\\stylesheet;\\pntxta;\\pntxtb;\\propname;\\staticval;\\object;\\*;\\title;\\author;\\operator;"
            "\\pict";
        // A lone backslash is the token for symbols such as "\~" and occurs inside the list
        // itself, so without the first test a group starting with one would be skipped together
        // with its text.
        auto isSkipped = [&](const std::string& Word) {
            return Word != "\\" && skipped.find(Word) != std::string::npos;
        };
        // Known words are looked up once each: every run of a coloured page starts a group.
        static const std::vector<bool> knownSkipped = [&] {
            std::vector<bool> v;
            for (const char* w : SRtfResWords) v.push_back(isSkipped(w));
            return v;
        }();
        const bool known = next.Kind == rtKnownWord && next.ResWordId >= 0 && size_t(next.ResWordId) < knownSkipped.size();
        if (known ? knownSkipped[size_t(next.ResWordId)]
                  : next.Kind == rtUnknownWord && isSkipped(trimmed(next.Text))) {
            SkipGroup();
            return;
        }
    }
    Formats.PushFormat(-1);
    emit(toUtf8(ZcRemoveSlash(T.Text, false)));
}

// Joins a series of "\'hh" characters, and the text directly after it, into one run, so a word
// with accented letters reaches the handler whole. The text's leading space is kept, because here
// it does not end a control word.
void TRtfImporter::hexChars(const TRtfToken& T)
{
    std::string s;
    utf8::append(s, Cp1252ToChar(T.SpecialChar));
    while (Parser.Peek().Kind == rtHexChar) utf8::append(s, Cp1252ToChar(Parser.Next().SpecialChar));
    if (Parser.Peek().Kind == rtText) s += toUtf8(ZcRemoveSlash(Parser.Next().Text, false));
    Formats.EmitText(s);
}

// Carries out one known control word. Formatting words change the top record, character words emit
// text, and each branch reads its own parameter; the call at the end consumes one that is left
// over, so that it does not show up as text.
void TRtfImporter::knownWord(const TRtfToken& T)
{
    static const int wB = wordId("\\b"), wI = wordId("\\i"), wUl = wordId("\\ul"),
                     wStrike = wordId("\\strike"), wUlnone = wordId("\\ulnone"), wCf = wordId("\\cf"),
                     wHighlight = wordId("\\highlight"), wF = wordId("\\f"), wPnf = wordId("\\pnf"),
                     wFs = wordId("\\fs"), wPlain = wordId("\\plain"), wPar = wordId("\\par"),
                     wLine = wordId("\\line"), wRow = wordId("\\row"), wTab = wordId("\\tab"),
                     wCell = wordId("\\cell"), wLquote = wordId("\\lquote"), wRquote = wordId("\\rquote"),
                     wEndash = wordId("\\endash"), wRtf = wordId("\\rtf"), wU = wordId("\\u");
    const int id = T.ResWordId;
    int32_t n = 0;
    if (id == wB || id == wI || id == wUl || id == wStrike) {
        const TImportFontStyles style = id == wB    ? ifsBold
                                        : id == wI  ? ifsItalic
                                        : id == wUl ? ifsUnderline
                                                    : ifsStrikeOut;
        // The bare word and any non-zero parameter turn the style on; only an explicit 0 turns it
        // off. Thus "\b" and "\b1" give bold and "\b0" ends it.
        const bool hasNumber = Parser.ReadNumber(n);
        Formats.SetStyle(style, !(hasNumber && n == 0));
    } else if (id == wUlnone) {
        Formats.SetStyle(ifsUnderline, false);
    } else if (id == wCf) {
        TColor c;
        if (Parser.ReadNumber(n) && colorOf(n, c)) Formats.SetColor(c);
    } else if (id == wHighlight) {
        TColor c;
        // Highlight 0 is "no highlight"; a number beyond the table is ignored.
        if (Parser.ReadNumber(n) && colorOf(n, c)) Formats.SetBackColor(n == 0 && c == 0 ? -1 : c);
    } else if (id == wF || id == wPnf) {
        if (Parser.ReadNumber(n) && n >= 0 && size_t(n) < FontTable.size())
            Formats.SetFont(FontTable[size_t(n)].Name, FontTable[size_t(n)].CharSet);
    } else if (id == wFs) {
        // The parameter counts half points, so "\fs24" gives 12 points. A missing number means 12
        // and a negative one 72.
        if (!Parser.ReadNumber(n))
            Formats.SetSize(12);
        else if (n < 0)
            Formats.SetSize(72);
        else
            Formats.SetSize(n / 2);
    } else if (id == wPlain) {
        Formats.ResetFormat();
    } else if (id == wPar || id == wLine || id == wRow) {
        Formats.EmitText(kLineBreak);
    } else if (id == wTab || id == wCell) {
        Formats.EmitText("\t");
    } else if (id == wLquote || id == wRquote) {
        Formats.EmitText("'");
    } else if (id == wEndash) {
        Formats.EmitText("-");
    } else if (id == wRtf) {
        Parser.ReadNumber(n);
        SkipToFontTable();
    } else if (id == wU) {
        if (Parser.ReadNumber(n)) {
            // The fallback characters are skipped here; nothing after them is a parameter.
            const char16_t unit = char16_t(uint16_t(int16_t(n)));
            if (unit >= 0xD800 && unit < 0xDC00) {
                highSurrogate_ = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                if (highSurrogate_)
                    emitChar(0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate_ = 0;
            } else {
                highSurrogate_ = 0;
                if (unit != 0) emitChar(unit);
            }
            Parser.SkipFallback(unicodeSkip_);
            return;
        } else {
            TRtfToken next = Parser.Peek();
            if (next.Kind == rtText)
                Formats.EmitText(toUtf8(ZcRemoveSlash(Parser.Next().Text, false)));
            else if (next.Kind == rtHexChar)
                hexChars(Parser.Next());
        }
    }
    Parser.ReadNumber(n);  // a parameter no action took
}

// Reads tokens to the end and remembers the kind of the previous one, because a space after a
// control word is a delimiter while the same space elsewhere is text. Some cases change the
// remembered kind on purpose.
void TRtfImporter::Run()
{
    static const int wordU = wordId("\\u");
    // A value that is no token kind, so text at the very start keeps its leading space.
    int previous = 7;
    for (TRtfToken t = Parser.Next(); t.Kind != rtEnd; t = Parser.Next()) {
        int kind = t.Kind;
        switch (t.Kind) {
            case rtText:
            case rtNumber: {
                // The space that ends a control word is not text.
                const bool afterWord = previous == rtKnownWord || previous == rtUnknownWord;
                emit(toUtf8(ZcRemoveSlash(t.Text, afterWord)));
                break;
            }
            case rtGroupStart:
                groupStart(t);
                // The group start leaves the remembered kind as it was, so text that follows a
                // skipped group is judged by the token before that group.
                kind = previous;
                break;
            case rtGroupEnd: Formats.PopFormat(-1); break;
            case rtKnownWord:
                knownWord(t);
                // After a character's fallback a blank is text again.
                if (t.ResWordId == wordU) kind = rtText;
                break;
            case rtUnknownWord: {
                int32_t n = 0;
                if (t.Text == "\\" && Parser.PeekChar() == '~') {
                    Parser.SkipChar();
                    Formats.EmitText(" ");  // a non-breaking space
                    kind = rtText;
                } else if (Parser.ReadNumber(n) && t.Text == "\\uc") {
                    unicodeSkip_ = std::clamp(n, 0, 16);
                }
                break;
            }
            case rtHexChar: hexChars(t); break;
            default: break;
        }
        previous = kind;
    }
    while (!Formats.Empty()) Formats.PopFormat(-1);
}

}  // namespace

// Looks at five bytes and puts the position back, so the stream can still be read from the same
// place afterwards. A null stream, or one with fewer than five bytes left, is not RTF.
bool TZcRtfImporter::IsValidStream(TStream* Stream)
{
    if (!Stream) return false;
    const int64_t at = Stream->Position();
    if (Stream->Size() - at < 5) return false;
    char head[5];
    const int64_t got = Stream->Read(head, 5);
    Stream->SetPosition(at);
    return got == 5 && std::memcmp(head, "{\\rtf", 5) == 0;
}

void TZcRtfImporter::ParseText(const std::string& Text)
{
    TRtfImporter reader(this, Text);
    reader.Run();
}

// ---- HTML -----------------------------------------------------------------------------------

namespace {

enum : int32_t { hsText = 0, hsComment = 2, hsTag = 3 };

// Codes of the tags the importer knows.
enum : int32_t {
    tagB = 0,
    tagFont = 8,
    tagI = 13,
    tagBR = 14,
    tagP = 17,
    tagS = 30,
    tagU = 36,
    tagBig = 39,
    tagSmall = 40,
    tagA = 41,
    tagHead = 42,
    tagBody = 43,
    tagStrong = 44,
    tagEm = 45,
};

struct TagCode {
    const char* Name;
    int32_t Code;
};
// Each name has its own code, also where two tags look the same, because the code doubles as the
// key of the format record: "</strong>" must remove the record of "<strong>", not that of "<b>".
// Names match in any case.
const TagCode tagCodes[] = {{"B", tagB},           {"font", tagFont}, {"I", tagI},       {"BR", tagBR},
                            {"P", tagP},           {"S", tagS},       {"U", tagU},       {"BIG", tagBig},
                            {"SMALL", tagSmall},   {"A", tagA},       {"Head", tagHead}, {"Body", tagBody},
                            {"STRONG", tagStrong}, {"EM", tagEm}};

int32_t tagCode(const std::string& Name)
{
    for (const TagCode& t : tagCodes)
        if (sameText(Name, t.Name)) return t.Code;
    return -1;
}

// Levels 1 to 7 index the table, so level 3 gives 12 points; any other level gives 48.
int32_t levelPoints(int32_t Level)
{
    static const int32_t points[] = {8, 10, 12, 14, 18, 24, 36};
    return Level >= 1 && Level <= 7 ? points[Level - 1] : 48;
}

std::string unquoted(const std::string& V)
{
    auto quote = [](char c) { return c == '"' || c == '\''; };
    if (V.size() >= 2 && quote(V.front()) && quote(V.back())) return V.substr(1, V.size() - 2);
    return V;
}

// Gives 0 when fewer than two characters are left or one of them is not a hex digit, so malformed
// colour values never read past the string.
int hexByte(const std::string& S, size_t At)
{
    if (At + 2 > S.size()) return 0;
    int v = 0;
    for (size_t i = At; i < At + 2; ++i) {
        const char c = S[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return 0;
        v = v * 16 + d;
    }
    return v;
}

// Red goes into the lowest byte and blue into the third: "#FF8000" becomes 255 + 128 * 256 + 0 =
// 33023. Surrounding quotes and the "#" are optional.
TColor hexColor(std::string V)
{
    V = unquoted(V);
    if (!V.empty() && V[0] == '#') V.erase(0, 1);
    return TColor(hexByte(V, 0) + hexByte(V, 2) * 256 + hexByte(V, 4) * 65536);
}

class THTMLImporter {
public:
    THTMLImporter(TZcImporter* Target, const std::string& Text) : Formats(Target)
    {
        Formats.DefaultFontName = SDefaultFont;
        HtmlParser.SetText(Text);
    }
    void Run();

    TInternalImporter Formats;
    TIntHTMLParser HtmlParser;
    TColor LinkColor = 16711680;  // blue

private:
    std::string tokenText() { return MemoToUtf8(HtmlParser.TokenText()); }
    // All tokens must be fetched through here, as this is where the parser's line-end flag moves
    // over to the format state. It is cleared in the parser so that one line end is reported once;
    // lineBreak_ describes only the token just read.
    int32_t next()
    {
        const int32_t k = HtmlParser.NextToken();
        // A line break asks for one space before the next text.
        lineBreak_ = HtmlParser.AddSpace;
        if (lineBreak_) {
            Formats.AddSpace = true;
            HtmlParser.AddSpace = false;
        }
        return k;
    }
    // The opening "<name" and the closing ">" are both tokHtmlTag. They differ in the state left
    // behind: ParseTagStart leaves hsTag, ParseTagEnd leaves hsText.
    bool atTagEnd() const
    {
        return HtmlParser.TokenKind() == tokHtmlTag && HtmlParser.GetParserState() == hsText;
    }
    void skipTag();
    // Reads name-value pairs up to the end of the tag.
    template <class F>
    void attributes(F OnAttribute);
    void text();
    void tag();
    int32_t sizeLevel_ = 1;
    bool lineBreak_ = false;  // the last token was a line break
};

// Returns at once when the current token already ends the tag; otherwise the loop would run on
// through the following text to the end of the next tag.
void THTMLImporter::skipTag()
{
    if (atTagEnd()) return;
    for (int32_t k = next(); k != tokEof && !atTagEnd(); k = next()) {}
}

// OnAttribute gets the name as written and the value without quotes. The tag's closing ">" is
// consumed here, so callers return without calling skipTag.
template <class F>
void THTMLImporter::attributes(F OnAttribute)
{
    int32_t k = next();
    while (k != tokEof && !atTagEnd()) {
        if (k != tokHtmlParam) {
            k = next();
            continue;
        }
        const std::string name = tokenText();
        k = next();
        if (k == tokEof || atTagEnd()) break;
        OnAttribute(name, unquoted(tokenText()));
        k = next();
    }
}

void THTMLImporter::text()
{
    std::string s = tokenText();
    // EmitText will add the one pending space itself, so the text's own leading blanks go first;
    // otherwise an indented source line would yield several.
    if (Formats.AddSpace) {
        const size_t b = s.find_first_not_of(' ');
        s.erase(0, b == std::string::npos ? s.size() : b);
    }
    replaceAll(s, "&nbsp;", " ");
    replaceAll(s, "&lt;", "<");
    replaceAll(s, "&gt;", ">");
    replaceAll(s, "&amp;", "&");
    replaceAll(s, "&quot;", "\"");
    Formats.EmitText(s);
}

void THTMLImporter::tag()
{
    // A line break before a tag still stands for a blank before the next text ("words,\n<i>x"
    // is "words, x"); a tag that breaks the line clears it when it emits the break.
    std::string name = trimmed(tokenText());
    if (!name.empty() && name[0] == '<') name.erase(0, 1);
    const bool closing = !name.empty() && name[0] == '/';
    if (closing) name.erase(0, 1);
    const int32_t code = tagCode(name);
    if (code == tagHead) {
        if (closing) return skipTag();
        // Nothing in the head is document text, so tokens are dropped until the closing tag. The
        // comparison has no ">" because ParseTagStart ends the token after the name. If the head
        // is never closed, the rest of the text is consumed.
        for (int32_t k = next(); k != tokEof; k = next())
            if (k == tokHtmlTag && sameText(trimmed(tokenText()), "</Head")) break;
        return skipTag();
    }
    if (code == tagBody) {
        if (closing) return skipTag();
        // The body pushes no record; it only supplies the colour used by the links that follow.
        return attributes([&](const std::string& n, const std::string& v) {
            if (sameText(n, "link")) LinkColor = hexColor(v);
        });
    }
    // Unknown tags must leave here: their code -1 would make PopFormat remove the top record,
    // whichever tag it belongs to.
    if (code < 0) return skipTag();
    if (closing) {
        Formats.PopFormat(code);
        if (code == tagBig) --sizeLevel_;
        if (code == tagSmall) ++sizeLevel_;
        return skipTag();
    }
    // The record is pushed before the switch, so the settings below land in it and disappear with
    // the closing tag.
    Formats.PushFormat(code);
    switch (code) {
        case tagB:
        case tagStrong: Formats.SetStyle(ifsBold, true); break;
        case tagI:
        case tagEm: Formats.SetStyle(ifsItalic, true); break;
        case tagU: Formats.SetStyle(ifsUnderline, true); break;
        case tagS: Formats.SetStyle(ifsStrikeOut, true); break;
        case tagBR: Formats.EmitText(kLineBreak); break;
        case tagP:
            Formats.EmitText(kLineBreak);
            Formats.EmitText(kLineBreak);
            break;
        case tagBig:
            ++sizeLevel_;
            Formats.SetSize(levelPoints(sizeLevel_));
            break;
        case tagSmall:
            if (sizeLevel_ > 1) --sizeLevel_;
            Formats.SetSize(levelPoints(sizeLevel_));
            break;
        case tagA:
            Formats.SetStyle(ifsUnderline, true);
            Formats.SetColor(LinkColor);
            break;
        case tagFont:
            return attributes([&](const std::string& n, const std::string& v) {
                if (sameText(n, "face")) {
                    Formats.SetFont(v, 1);
                } else if (sameText(n, "SIZE")) {
                    char* end = nullptr;
                    const long l = std::strtol(v.c_str(), &end, 10);
                    // The whole value must be a decimal number between -1000 and 1000, so "5"
                    // gives level 5 and 18 points, while "3pt" falls back to level 1. The bounds
                    // also keep the later steps up and down far from overflow.
                    sizeLevel_ = !v.empty() && *end == 0 && l >= -1000 && l <= 1000 ? int32_t(l) : 1;
                    Formats.SetSize(levelPoints(sizeLevel_));
                } else if (sameText(n, "color")) {
                    Formats.SetColor(hexColor(v));
                }
            });
        default: break;
    }
    skipTag();
}

void THTMLImporter::Run()
{
    for (int32_t k = next(); k != tokEof; k = next()) {
        switch (k) {
            // Digits at the start of a text come as number tokens: "12 apples" is a number
            // followed by text. Outside tags both are plain content, so they share one handler.
            case TIntHTMLParser::tokText:
            case tokInteger:
            case tokFloat: text(); break;
            case tokHtmlTag: tag(); break;
            case tokDelimiter:
                // A delimiter that is not a line end, such as a stray ">", cancels the pending
                // space; a line end has just requested it and must keep it.
                if (!lineBreak_) Formats.AddSpace = false;
                break;
            default: Formats.AddSpace = false; break;
        }
    }
    while (!Formats.Empty()) Formats.PopFormat(-1);
}

}  // namespace

bool TZcHTMLImporter::IsValidStream(TStream* Stream)
{
    (void)Stream;
    // Any input is accepted, even a null stream, so the answer cannot be used to tell HTML from
    // other formats.
    return true;
}

void TZcHTMLImporter::ParseText(const std::string& Text)
{
    THTMLImporter reader(this, Text);
    reader.Run();
}

// ---- the HTML token reader ------------------------------------------------------------------

TIntHTMLParser::TIntHTMLParser(TComponent* AOwner) : TCustomZcParser(AOwner)
{
    InitCommon();
    // Text: every character from the blank on, but "<" and ">", up to a control character or a
    // tag bracket; digits start numbers; a stray ">" is a delimiter.
    RegisterProc({hsText}, &TIntHTMLParser::ParseText, TZcCharSet::Range(32, 255) | TZcCharSet::Of("\t"));
    RegisterProc({hsText}, &TIntHTMLParser::ParseWhiteChar, TZcCharSet::Of(">"));
    RegisterProc({hsText, hsTag}, &TIntHTMLParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({hsText}, &TIntHTMLParser::ParseTagStart, TZcCharSet::Of("<"));
    RegisterProc({hsText}, &TIntHTMLParser::ParseTextEol, TZcCharSet::Of("\r\n"));
    RegisterProc({hsTag}, &TIntHTMLParser::ParseTagEnd, TZcCharSet::Of(">"));
    RegisterProc({hsTag}, &TIntHTMLParser::ParseVBStrConst, TZcCharSet::Of("\""));
    RegisterProc({hsTag}, &TIntHTMLParser::ParseAttrName, TZcCharSet::Letters() | TZcCharSet::Of("_"));
    RegisterProc({hsTag}, &TIntHTMLParser::ParseHexValue, TZcCharSet::Of("#"));
    InitEolState(hsComment);
    InitEolState(hsTag);
}

void TIntHTMLParser::SetText(const std::string& Text)
{
    // The converted text is kept in a member so that the buffer behind the pointer given to
    // ResetLinePtr outlives this call. The state and flag are reset too, so that a text which
    // ended inside a tag does not affect the next one.
    text_ = Utf8ToMemo(Text);
    // The reader stops at the character 0: a text that holds one goes on after it.
    std::replace(text_.begin(), text_.end(), char32_t(0), char32_t(' '));
    SetParserState(hsText);
    AddSpace = false;
    ResetLinePtr(text_.c_str());
}

int32_t TIntHTMLParser::ParseText()
{
    Step();
    while ((Cur() >= 32 || Cur() == '\t') && Cur() != '<' && Cur() != '>') Step();
    return tokText;
}

int32_t TIntHTMLParser::ParseTextEol()
{
    Step();
    AddSpace = true;
    return tokDelimiter;
}

int32_t TIntHTMLParser::ParseTagStart()
{
    Step();
    // The tests run in order, so the third character is looked at only after two real ones and is
    // at worst the terminating 0. A comment becomes a single token and the state stays hsText, so
    // tags inside it are not seen.
    if (Cur() == '!' && Next() == '-' && sourcePtr_[2] == '-') {
        // A comment runs to "-->", over line ends, or to the end of the text.
        sourcePtr_ += 3;
        for (;;) {
            if (Cur() == 0) break;
            if (Cur() == '-' && Next() == '-' && sourcePtr_[2] == '>') {
                sourcePtr_ += 3;
                break;
            }
            Step();
        }
        return tokComment;
    }
    Step();  // the character after "<", whatever it is ("/" of a closing tag)
    while (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '_') Step();
    parserState_ = hsTag;
    return tokHtmlTag;
}

int32_t TIntHTMLParser::ParseTagEnd()
{
    Step();
    parserState_ = hsText;
    return tokHtmlTag;
}

int32_t TIntHTMLParser::ParseAttrName()
{
    Step();
    while (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '_') Step();
    return tokHtmlParam;
}

// Takes an unquoted colour such as #FF8000 as one token with its "#", which hexColor removes
// later.
int32_t TIntHTMLParser::ParseHexValue()
{
    Step();
    while (IsHexDigit(Cur())) Step();
    return tokInteger;
}
