// The HTML exporter: tags written straight to the stream as the events arrive.
//
// Texts and attribute values are escaped ("&", "<", ">" and the double quote), the document
// head declares UTF-8 (the exporter's strings are UTF-8), so what it writes is a valid page
// whatever text it is given.
#include "components/editor/export/zcexport.h"
#include "components/editor/buffer/zcstring_session.h"

#include "platform/classes/streams.h"
#include "platform/visual/graphics.h"


// Implements the exporter's formatting events as HTML tags that go to the stream at once, so
// nothing can be changed after it is written. Opening tags with attributes or line handling pass
// through BeginComplexTag, which compares them with LastTag to decide on a line break; simple and
// closing tags bypass it. WriteString does no escaping, so text is escaped before it gets there.
// Start and Finish calls must be paired and properly nested by the caller, because no stack of
// open tags is kept. The session's SkipHtmlHeader setting reduces a document to its inner part,
// without the Html, Head and Body tags.
std::string SDefaultFont = "Times New Roman";

namespace {

// Indexed directly by the alignment, frame and rules enum values, so the order of the words in
// these three tables must follow those enums.
const char* const kAlignWords[] = {"left", "center", "right", "justify"};
const char* const kFrameWords[] = {"void", "above",  "below", "hsides", "lhs",
                                   "rhs",  "vsides", "box",   "border"};
const char* const kRulesWords[] = {"none", "groups", "rows", "cols", "all"};

// Appends the entity of an HTML-special byte and returns true, or returns false.
bool appendEntity(std::string& out, char c)
{
    switch (c) {
        case '&': out += "&amp;"; return true;
        case '<': out += "&lt;"; return true;
        case '>': out += "&gt;"; return true;
        case '"': out += "&quot;"; return true;
        default: return false;
    }
}

// Face, size and colour all use this one tag name, so BeginComplexTag puts no line break between
// consecutive font tags. The static string also saves building a temporary on each call.
const std::string& fontTag()
{
    static const std::string name = "font";
    return name;
}

// Zero becomes an empty string, which makes BeginTagEx leave the attribute out.
std::string numberOrEmpty(int32_t Value) { return Value == 0 ? std::string() : std::to_string(Value); }

}  // namespace

std::string HtmlEscape(const std::string& S)
{
    std::string out;
    out.reserve(S.size());
    for (char c : S)
        if (!appendEntity(out, c)) out += c;
    return out;
}

std::string HtmlColor(TColor Color)
{
    // Written by hand: a coloured page asks for this once per run of text.
    static const char hex[] = "0123456789ABCDEF";
    // Resolved to plain RGB first, since a TColor may be a system colour whose bits are not its
    // components.
    const TColor c = ColorToRGB(Color);
    std::string out = "#";
    for (int part : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
        // High digit first, then low: red 255, green 128 and blue 0 give "#FF8000".
        out += hex[(part >> 4) & 15];
        out += hex[part & 15];
    }
    return out;
}

int HtmlFontSize(int Points)
{
    // Non-positive sizes are caught first, or they would match the next test. The limits must stay
    // in rising order because the first match wins: 12 points fails the test for 11 and returns 3.
    if (Points <= 0) return 7;
    if (Points <= 8) return 1;
    if (Points <= 11) return 2;
    if (Points <= 13) return 3;
    if (Points <= 17) return 4;
    if (Points <= 23) return 5;
    if (Points <= 35) return 6;
    return 7;
}

THTMLExporter::~THTMLExporter() { delete owned_; }

void TZcHTMLExporter::writeTag(const std::string& Text, bool Closing)
{
    // The tag_ member is reused so that its capacity survives between calls, and the whole tag
    // goes out in one write. Text is taken as it is, so attribute values must already be escaped.
    tag_.assign(Closing ? "</" : "<");
    tag_ += Text;
    tag_ += '>';
    WriteString(tag_);
}

void TZcHTMLExporter::BeginTag(const std::string& Name) { writeTag(Name, false); }

void TZcHTMLExporter::EndTag(const std::string& Name) { writeTag(Name, true); }

void TZcHTMLExporter::BeginComplexTag(const std::string& Name, const std::string& Text)
{
    // Name decides about the line break while Text is what gets written. After "TR" a first "TD"
    // starts a new line, and a second "TD" right after it does not. BeginTag and EndTag leave
    // LastTag alone, so a "B" in between changes nothing.
    if (!LastTag.empty() && LastTag != Name) WriteString("\r\n");
    writeTag(Text.empty() ? Name : Text, false);
    if (LastTag != Name) LastTag = Name;
}

void TZcHTMLExporter::BeginTagWithLine(const std::string& Name) { BeginComplexTag(Name, ""); }

void TZcHTMLExporter::BeginTagEx(const std::string& Name, const std::vector<std::string>& AttrNames,
                                 const std::vector<std::string>& AttrValues)
{
    std::string text = Name;
    // Stops at the shorter of the two lists, so a name without a value is ignored.
    for (size_t i = 0; i < AttrNames.size() && i < AttrValues.size(); ++i) {
        // An empty value drops the whole attribute: TABLE with an empty width and border "1"
        // becomes <TABLE border="1">.
        if (AttrValues[i].empty()) continue;
        // With an empty Name the first attribute starts the tag, so it must not be preceded by a
        // space.
        if (!text.empty()) text += ' ';
        text += AttrNames[i] + "=\"" + HtmlEscape(AttrValues[i]) + "\"";
    }
    BeginComplexTag(Name, text);
}

void TZcHTMLExporter::TranslateString(const std::string& S, std::string& Result)
{
    // Cleared before S is read, so S and Result must be different strings.
    Result.clear();
    Result.reserve(S.size());
    for (char c : S) {
        // Browsers collapse runs of ordinary spaces, so each one is written as a non-breaking
        // space to keep the width.
        if (c == ' ')
            Result += "&nbsp;";
        else if (!appendEntity(Result, c))
            Result += c;
    }
}

void TZcHTMLExporter::StartParagraph(TParagraphAlign Align)
{
    // An alignment beyond the table falls back to left.
    BeginTagEx("P", {"Align"}, {kAlignWords[Align <= paJustify ? Align : paLeft]});
}
void TZcHTMLExporter::FinishParagraph() { EndTag("P"); }
void TZcHTMLExporter::StartNonScrolledArea() { StartParagraph(paLeft); }
void TZcHTMLExporter::FinishNonScrolledArea() { FinishParagraph(); }
void TZcHTMLExporter::NewLine() { WriteString("<BR>\r\n"); }
void TZcHTMLExporter::beginTagWith(const std::string& Name, const char* Attr, const std::string& Value)
{
    // Builds the same text as BeginTagEx for a single attribute, without creating vectors; an
    // empty value leaves the bare tag.
    std::string text = Name;
    if (!Value.empty()) {
        text += ' ';
        text += Attr;
        text += "=\"";
        text += HtmlEscape(Value);
        text += '"';
    }
    BeginComplexTag(Name, text);
}

void TZcHTMLExporter::StartFont(const std::string& Name)
{
    beginTagWith(fontTag(), "face", Name);
}
// The character set is ignored, as the page is declared to be UTF-8.
void TZcHTMLExporter::StartFontWithCharSet(const std::string& Name, uint8_t) { StartFont(Name); }
void TZcHTMLExporter::FinishFont() { EndTag(fontTag()); }
void TZcHTMLExporter::StartBigFont() { BeginTag("BIG"); }
void TZcHTMLExporter::FinishBigFont() { EndTag("BIG"); }
void TZcHTMLExporter::StartSmallFont() { BeginTag("SMALL"); }
void TZcHTMLExporter::FinishSmallFont() { EndTag("SMALL"); }
void TZcHTMLExporter::StartFontSize(int Size)
{
    beginTagWith(fontTag(), "SIZE", std::to_string(HtmlFontSize(Size)));
}
void TZcHTMLExporter::FinishFontSize() { EndTag(fontTag()); }
void TZcHTMLExporter::StartItalic() { BeginTag("I"); }
void TZcHTMLExporter::FinishItalic() { EndTag("I"); }
void TZcHTMLExporter::StartBold() { BeginTag("B"); }
void TZcHTMLExporter::FinishBold() { EndTag("B"); }
void TZcHTMLExporter::StartUnderline() { BeginTag("U"); }
void TZcHTMLExporter::FinishUnderline() { EndTag("U"); }
void TZcHTMLExporter::StartStrikeOut() { BeginTag("S"); }
void TZcHTMLExporter::FinishStrikeOut() { EndTag("S"); }
void TZcHTMLExporter::StartNumberedList() { BeginTagWithLine("ol"); }
void TZcHTMLExporter::FinishNumberedList() { EndTag("ol"); }
void TZcHTMLExporter::StartBulletedList() { BeginTagWithLine("ul"); }
void TZcHTMLExporter::FinishBulletedList() { EndTag("ul"); }
void TZcHTMLExporter::StartBulletListItem() { BeginTagWithLine("li"); }
void TZcHTMLExporter::FinishBulletListItem() { EndTag("li"); }
void TZcHTMLExporter::StartNumberedListItem() { BeginTagWithLine("li"); }
void TZcHTMLExporter::FinishNumberedListItem() { EndTag("li"); }
void TZcHTMLExporter::StartQuote() { BeginTag("blockquote"); }
void TZcHTMLExporter::FinishQuote() { EndTag("blockquote"); }
void TZcHTMLExporter::StartSubScript() { BeginTag("sub"); }
void TZcHTMLExporter::FinishSubScript() { EndTag("sub"); }
void TZcHTMLExporter::StartSuperScript() { BeginTag("sup"); }
void TZcHTMLExporter::FinishSuperScript() { EndTag("sup"); }
// A colour never needs escaping, and this tag opens every run of a coloured page.
void TZcHTMLExporter::StartColor(TColor Color)
{
    // Searched by the colour as passed, before conversion to RGB, so a system colour and its RGB
    // equal get separate entries.
    for (const auto& [color, text] : colorTags_)
        if (color == Color) return BeginComplexTag(fontTag(), text);
    std::string text = "font color=\"" + HtmlColor(Color) + "\"";
    // The cap keeps this linear search short; once 64 colours are stored, further ones are
    // formatted anew on every call.
    if (colorTags_.size() < 64) colorTags_.emplace_back(Color, text);
    BeginComplexTag(fontTag(), text);
}
void TZcHTMLExporter::FinishColor() { EndTag(fontTag()); }

void TZcHTMLExporter::StartBackground(TColor Color)
{
    if (!MemoSession().SkipHtmlHeader) BeginTagEx("Body", {"BGCOLOR"}, {HtmlColor(Color)});
}

void TZcHTMLExporter::FinishBackground()
{
    // The setting is read again here, so it must not change between start and finish or the Body
    // tags would not match.
    if (!MemoSession().SkipHtmlHeader) EndTag("Body");
}

// Background colours of text runs produce no output, so this pair writes nothing.
void TZcHTMLExporter::StartBackColor(TColor) {}
void TZcHTMLExporter::FinishBackColor() {}

void TZcHTMLExporter::StartHRef(const std::string& Topic, TWindowStyle)
{
    BeginTagEx("A", {"href"}, {Topic + ".html"});
}
void TZcHTMLExporter::FinishHRef() { EndTag("A"); }

void TZcHTMLExporter::StartTable(const TTableParams& Params)
{
    // Zero numbers and out-of-range frame or rules values end up as empty strings and are left
    // out. Border 1 with Frame 0 gives border="1" frame="void".
    BeginTagEx("TABLE", {"width", "border", "frame", "rules", "cellspacing", "cellpadding"},
               {numberOrEmpty(Params.Width), numberOrEmpty(Params.Border),
                Params.Frame <= tfborder ? kFrameWords[Params.Frame] : "",
                Params.Rules <= trall ? kRulesWords[Params.Rules] : "", numberOrEmpty(Params.CellSpacing),
                numberOrEmpty(Params.CellPadding)});
}
void TZcHTMLExporter::FinishTable() { EndTag("TABLE"); }
void TZcHTMLExporter::StartTableRow() { BeginTagWithLine("TR"); }
void TZcHTMLExporter::FinishTableRow() { EndTag("TR"); }
void TZcHTMLExporter::StartTableDataCell(int Width) { BeginTagEx("TD", {"width"}, {numberOrEmpty(Width)}); }
void TZcHTMLExporter::FinishTableDataCell() { EndTag("TD"); }

void TZcHTMLExporter::StartDocument(const std::string& Title)
{
    if (!MemoSession().SkipHtmlHeader) {
        BeginTag("Html");
        BeginTag("Head");
        WriteString("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
        EndTag("Head");
        BeginTag("Title");
        // WriteString sends text unchanged, so a title such as "A < B" has to be escaped here.
        WriteString(HtmlEscape(Title));
        EndTag("Title");
        BeginTag("Body");
    }
    // Opened even when the header is skipped, which is why FinishDocument closes the font before
    // it looks at the setting.
    StartFont(SDefaultFont);
}

void TZcHTMLExporter::FinishDocument()
{
    FinishFont();
    if (!MemoSession().SkipHtmlHeader) {
        EndTag("Body");
        EndTag("Html");
    }
}

void TZcHTMLExporter::StartPage(const std::string& Title) { StartDocument(Title); }
void TZcHTMLExporter::FinishPage() { FinishDocument(); }

void TZcHTMLExporter::AddSpaces(int Count)
{
    // A zero or negative count writes nothing.
    for (int i = 0; i < Count; ++i) WriteString("&nbsp;");
}

void TZcHTMLExporter::AddImage(const std::string& FileName, int Width, int Height)
{
    if (FileName.empty()) return;
    // One non-zero size is enough to write both: 100 by 0 gives WIDTH="100" HEIGHT="0", as
    // to_string keeps the zero that numberOrEmpty would drop.
    if (Width != 0 || Height != 0)
        BeginTagEx("img", {"src", "WIDTH", "HEIGHT"},
                   {FileName, std::to_string(Width), std::to_string(Height)});
    else
        BeginTagEx("img", {"src"}, {FileName});
}

bool TZcHTMLExporter::UseTabCharacter() { return false; }
void TZcHTMLExporter::DrawHorzLine() { WriteString("<HR>"); }

void TZcHTMLExporter::WriteExternalURL(const std::string& Text, const std::string& URL)
{
    // Unlike StartHRef, the address is used without adding ".html". BeginTagEx escapes it, while
    // the link text needs its own HtmlEscape.
    BeginTagEx("A", {"href", "target"}, {URL, "_blank"});
    WriteString(HtmlEscape(Text));
    EndTag("A");
}
