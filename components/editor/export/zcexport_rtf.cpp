// The RTF exporter and its writer list.
//
// The document is collected as pieces and written in FinishDocument, so that the font and colour
// tables (known only at the end) stand right after the opening tag and table cells get their
// right edges once a row is complete. The output is also the topic-file dialect of help
// compilers: pages become topics with "#", "$", "K" and "A" footnotes.
#include "components/editor/export/zcexport.h"

#include "foundation/utf8.h"
#include "platform/classes/streams.h"
#include "platform/visual/graphics.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Turns paired start and finish calls into RTF. The exporter hands tags and text to a writer list,
// which gives font and colour tags a table number, offers other tags to the open embedded writers
// from the innermost outwards, and appends what is left to its pieces. While a table is open, text
// and tags end up in its latest cell. The Pending fields carry the argument of a tag, so they are
// set just before the tag begins. Output reaches the stream when FinishDocument flushes the
// pieces, so fonts and colours have to be registered before that.
const char* const kAlignWords[] = {"ql", "qc", "qr", "qj"};
// The first word has no backslash because the row opening ends in one: "{\trowd\" followed by this
// list gives "{\trowd\trbrdrt\trbrdrb" and so on.
const char* const kAllBorders = "trbrdrt\\trbrdrb\\trbrdrh\\trbrdrl\\trbrdrr\\trbrdrv";
// Indexed by TableParams.Frame, so the order has to follow that enumeration. The last two values
// both draw the full set of borders.
const char* const kFrameWords[] = {"void",    "trbrdrt", "trbrdrb",   "trbrdrh",  "trbrdrl",
                                   "trbrdrr", "trbrdrv", kAllBorders, kAllBorders};

void writeBytes(TStream* Stream, const std::string& S)
{
    if (!S.empty()) Stream->WriteBuffer(S.data(), int64_t(S.size()));
}

void appendUnit(std::string& out, uint16_t unit)
{
    out += "\\u";
    out += std::to_string(int16_t(unit));
    out += " ?";
}

// S in RTF escapes, appended to Out.
void appendEscaped(std::string& Out, const std::string& S)
{
    // Bytes below 0x80 are copied one by one, with tab, backslash and braces escaped; other
    // control characters pass unchanged. For the rest utf8::next moves i past the character it
    // decodes.
    for (size_t i = 0; i < S.size();) {
        char c = S[i];
        if (uint8_t(c) < 0x80) {
            ++i;
            if (c == '\t')
                Out += "\\tab ";
            else {
                // These three characters are RTF syntax and would open a word or change the group
                // depth if they were written bare.
                if (c == '\\' || c == '{' || c == '}') Out += '\\';
                Out += c;
            }
            continue;
        }
        // A byte that starts no well-formed character stands for itself.
        char32_t cp = utf8::next(S, i);
        if (cp == utf8::Invalid) cp = uint8_t(S[i - 1]);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            appendUnit(Out, uint16_t(0xD800 + (cp >> 10)));
            appendUnit(Out, uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            appendUnit(Out, uint16_t(cp));
        }
    }
}

// Both strings are read as UTF-8 and compared through QString, so letters outside ASCII match
// regardless of case too.
bool equalsNoCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The text in RTF escapes (used for the names the exporter writes inside tags).
std::string escapeName(const std::string& S) { return RtfEscape(S); }

}  // namespace

std::string RtfEscape(const std::string& S)
{
    std::string out;
    out.reserve(S.size());
    appendEscaped(out, S);
    return out;
}

// ----- embedded writers ----------------------------------------------------------------------

void TWriterObject::BeginTag(const std::string&) {}
// The base writer claims no tag and no text, so a derived writer overrides just what it wants to
// intercept.
void TWriterObject::EndTag(const std::string&) {}
bool TWriterObject::IsEmbeddedTag(const std::string&) { return false; }
void TWriterObject::WriteString(TStream* Stream, const std::string& S) { writeBytes(Stream, S); }
void TWriterObject::Flush(TStream*) {}
bool TWriterObject::IsEmbeddedString(const std::string&) { return false; }

void TWriterObject::WritelnString(TStream* Stream, const std::string& S)
{
    WriteString(Stream, S);
    WriteString(Stream, "\r\n");
}

// Claiming "f" makes the writer list turn that tag into a numbered font reference instead of
// writing it as it stands.
bool TWriterFontObject::IsEmbeddedTag(const std::string& Tag) { return Tag == "f"; }

// The returned index is the number used after \f, so entries must not be removed or reordered once
// handed out. A name that is already known keeps the character set it was first added with.
int TWriterFontObject::AddFont(const std::string& Name, uint8_t CharSet)
{
    // The exact comparison runs first because it needs no string conversion; the second pass
    // catches names that differ only in case.
    for (size_t i = 0; i < FontNames.size(); ++i)
        if (FontNames[i].Name == Name) return int(i);
    for (size_t i = 0; i < FontNames.size(); ++i)
        if (equalsNoCase(FontNames[i].Name, Name)) return int(i);
    FontNames.push_back({Name, CharSet});
    return int(FontNames.size() - 1);
}

// Names are written raw, so callers escape them beforehand. A name may also begin with a control
// word: "\fnil Times New Roman" at index 0 gives "{\f0\fcharset1 \fnil Times New Roman;}".
void TWriterFontObject::Flush(TStream* Stream)
{
    if (FontNames.empty()) return;
    WritelnString(Stream, "{\\fonttbl");
    for (size_t i = 0; i < FontNames.size(); ++i) {
        std::string line = "{\\f" + std::to_string(i);
        if (!IgnoreCharSet) line += "\\fcharset" + std::to_string(FontNames[i].CharSet);
        WritelnString(Stream, line + " " + FontNames[i].Name + ";}");
    }
    WritelnString(Stream, "}");
}

// Text colour and highlight share one table, so the same colour has one number in both uses.
bool TWriterColorObject::IsEmbeddedTag(const std::string& Tag) { return Tag == "cf" || Tag == "highlight"; }

int TWriterColorObject::AddColor(TColor Color)
{
    // A coloured page asks for the same few colours at every run.
    for (const auto& [known, index] : seen_)
        if (known == Color) return index;
    const int index = keyIndex(Color);
    // The cache is searched from front to back, so its size is capped; colours that come later go
    // through keyIndex each time and still get the right index.
    if (seen_.size() < 64) seen_.push_back({Color, index});
    return index;
}

// The key is built from the resolved red, green and blue parts, so two TColor values that resolve
// to the same colour share one entry.
int TWriterColorObject::keyIndex(TColor Color)
{
    TColor c = ColorToRGB(Color);
    // The leading backslash is left out here and added by Flush: pure red is kept as
    // "red255\green0\blue0" and written as "\red255\green0\blue0;".
    std::string key = "red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) +
                      "\\blue" + std::to_string(GetBValue(c));
    auto it = std::find(ColorKeys.begin(), ColorKeys.end(), key);
    if (it != ColorKeys.end()) return int(it - ColorKeys.begin());
    ColorKeys.push_back(key);
    return int(ColorKeys.size() - 1);
}

void TWriterColorObject::Flush(TStream* Stream)
{
    if (ColorKeys.empty()) return;
    WritelnString(Stream, "{\\colortbl");
    for (const std::string& key : ColorKeys) WritelnString(Stream, "\\" + key + ";");
    WritelnString(Stream, "}");
}

// These names are matched literally, trailing backslash included, so they have to stay equal to
// the ones the exporter passes for rows and cells.
bool TWriterTableObject::IsEmbeddedTag(const std::string& Tag) { return Tag == "\\trowd\\" || Tag == "cell"; }

void TWriterTableObject::BeginTag(const std::string& Tag)
{
    // Param holds the cell width, which the writer list copies from PendingInt right before this
    // call.
    if (Tag == "cell")
        StartTableDataCell(Param);
    else
        StartTableRow();
}

void TWriterTableObject::EndTag(const std::string&) {}

void TWriterTableObject::StartTableRow()
{
    // The range check comes before the lookup because a Frame value past tfborder would index
    // beyond the table; such a value gets "void".
    const char* frame = TableParams.Frame <= tfborder ? kFrameWords[TableParams.Frame] : "void";
    TableRows.push_back({std::string("{\\trowd\\") + frame, {}});
}

void TWriterTableObject::StartTableDataCell(int Width)
{
    // A cell needs a row to belong to, so one started before the first row is dropped.
    if (TableRows.empty()) return;
    // A width of 0 means that none was given and is replaced by 250, which is 125 millimetres in
    // the half millimetre unit used here.
    TableRows.back().Cells.push_back({Width == 0 ? 250 : Width, {}});
}

// Text goes to the latest cell, even after that cell was finished, because EndTag does nothing.
// The result is true in either case, so text written before the first cell is swallowed instead of
// landing in front of the table.
bool TWriterTableObject::IsEmbeddedString(const std::string& S)
{
    if (!TableRows.empty() && !TableRows.back().Cells.empty()) TableRows.back().Cells.back().Content += S;
    return true;
}

void TWriterTableObject::Flush(TStream* Stream)
{
    // FinishTable closes a group after the table, so a table without rows still has to open one to
    // keep the braces balanced.
    if (TableRows.empty()) {
        WriteString(Stream, "{");
        return;
    }
    WritelnString(Stream, "{\\par");
    for (const Row& row : TableRows) {
        WritelnString(Stream, row.Opening);
        // \cellx gives the right edge measured from the start of the row, so widths are summed:
        // cells of 100 and 200 give \cellx2835 and \cellx8505. Rounding the running sum instead of
        // each width keeps rounding errors from adding up.
        double edge = 0;
        for (const Cell& cell : row.Cells) {
            edge += cell.Width;
            // Widths count half millimetres (56.7 twips per millimetre); ties round to even.
            WritelnString(Stream, "\\cellx" + std::to_string(int64_t(std::nearbyint(edge * 56.7 / 2))));
        }
        // The contents need a loop of their own because RTF wants the edges of the whole row
        // before its first cell.
        for (const Cell& cell : row.Cells) WritelnString(Stream, "\\pard \\intbl " + cell.Content + "\\cell");
        WritelnString(Stream, "\\row\\pard}");
    }
}

// ----- the writer list -----------------------------------------------------------------------

TRTFWriterList::TRTFWriterList() { FontWriter.AddFont("\\fnil Times New Roman", 1); }

TRTFWriterList::~TRTFWriterList() = default;

// List has to be in case-insensitive order already, since the place is found by binary search. An
// entry that differs only in case from one in the list is dropped and the first spelling stays.
void TRTFWriterList::AddSorted(std::vector<std::string>& List, const std::string& Entry)
{
    QString key = QString::fromStdString(Entry);
    auto less = [](const std::string& a, const QString& b) {
        return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) < 0;
    };
    auto it = std::lower_bound(List.begin(), List.end(), key, less);
    if (it != List.end() && equalsNoCase(*it, Entry)) return;
    List.insert(it, Entry);
}

namespace {
bool writtenAsItStands(TRtfPieceKind Kind) { return Kind == TRtfPieceKind::Text || Kind == TRtfPieceKind::Tag; }
}  // namespace

// Returns the text to append to directly, or null when an open writer must see the text first or
// the kind needs a piece of its own. The pointer holds only until Pieces grows again, so callers
// use it at once.
std::string* TRTFWriterList::plainTail(TRtfPieceKind Kind)
{
    if (!WriterStack.empty() || !writtenAsItStands(Kind)) return nullptr;
    // Text and tags are written as they stand, so a run of such pieces is kept as one: a
    // coloured page makes millions of them.
    if (Pieces.empty() || !writtenAsItStands(Pieces.back().Kind)) Pieces.push_back({Kind, {}, nullptr});
    return &Pieces.back().Text;
}

void TRTFWriterList::WriteString(const std::string& S, TRtfPieceKind Kind)
{
    // An empty string makes no piece of any kind, so a page with an empty title gets no page head.
    if (S.empty()) return;
    if (std::string* tail = plainTail(Kind)) {
        *tail += S;
        return;
    }
    // The innermost open writer has the first claim. Only when it declines does the text go to the
    // pieces, joined to the last one if both are plain.
    if (TWriterObject* top = StackPointer(); top && top->IsEmbeddedString(S)) return;
    if (writtenAsItStands(Kind) && !Pieces.empty() && writtenAsItStands(Pieces.back().Kind)) {
        Pieces.back().Text += S;
        return;
    }
    Pieces.push_back({Kind, S, nullptr});
}

// Writes the opening of a group such as "{\f0 ", straight into the last piece where possible and
// through WriteString when a table has to receive it.
void TRTFWriterList::writeNumberedTag(const std::string& Tag, int Index)
{
    char number[16];
    // An int takes at most 11 characters with its sign, and the conversion is given one character
    // less than the buffer so that the space always fits.
    char* end = std::to_chars(number, number + sizeof number - 1, Index).ptr;
    *end++ = ' ';
    const std::string_view n(number, size_t(end - number));
    if (std::string* tail = plainTail(TRtfPieceKind::Tag)) {
        *tail += "{\\";
        *tail += Tag;
        *tail += n;
        return;
    }
    WriteString("{\\" + Tag + std::string(n), TRtfPieceKind::Tag);
}

// Fonts and colours are checked before the open writers, so inside a table they still get numbers
// from the document's own tables and only the resulting text goes into the cell.
void TRTFWriterList::BeginTag(const std::string& Tag, TRtfPieceKind Kind)
{
    if (FontWriter.IsEmbeddedTag(Tag)) {
        writeNumberedTag(Tag, FontWriter.AddFont(PendingName, PendingCharSet));
        return;
    }
    if (ColorWriter.IsEmbeddedTag(Tag)) {
        writeNumberedTag(Tag, ColorWriter.AddColor(PendingInt));
        return;
    }
    // The search starts at the innermost writer, so rows and cells of a nested table go to that
    // table and not to the one around it.
    for (auto it = WriterStack.rbegin(); it != WriterStack.rend(); ++it)
        if ((*it)->IsEmbeddedTag(Tag)) {
            (*it)->Param = PendingInt;
            (*it)->BeginTag(Tag);
            return;
        }
    // This branch and the WriteString calls below produce the same bytes; this one only saves the
    // temporary strings.
    if (std::string* tail = plainTail(Kind)) {
        if (Tag.empty()) {
            *tail += "{\r\n";
        } else {
            *tail += "{\\";
            *tail += Tag;
            *tail += " \r\n";
        }
        return;
    }
    WriteString(Tag.empty() ? "{" : "{\\" + Tag + " ", Kind);
    // The line end is a separate piece because a document head keeps its own piece, and Flush puts
    // the font and colour tables between the two.
    WriteString("\r\n", TRtfPieceKind::Tag);
}

// Tag holds control words to write just before the closing brace, so "par" ends a group with
// "\par}" and an empty tag with "}".
void TRTFWriterList::EndTag(const std::string& Tag)
{
    for (auto it = WriterStack.rbegin(); it != WriterStack.rend(); ++it)
        if ((*it)->IsEmbeddedTag(Tag)) {
            (*it)->EndTag(Tag);
            return;
        }
    if (std::string* tail = plainTail(TRtfPieceKind::Tag)) {
        if (!Tag.empty()) {
            *tail += '\\';
            *tail += Tag;
        }
        *tail += '}';
        return;
    }
    WriteString(Tag.empty() ? "}" : "\\" + Tag + "}", TRtfPieceKind::Tag);
}

void TRTFWriterList::StartWriterObject(std::unique_ptr<TWriterObject> Obj)
{
    // This piece marks the writer's place in the document. The list keeps ownership until it is
    // destroyed, since Pieces still points to the writer after it has left the stack and Flush
    // needs it then.
    Pieces.push_back({TRtfPieceKind::Writer, {}, Obj.get()});
    WriterStack.push_back(Obj.get());
    owned_.push_back(std::move(Obj));
}

void TRTFWriterList::FinishWriterObject()
{
    if (!WriterStack.empty()) WriterStack.pop_back();
}

// Title arrives unescaped, because it is compared with the unescaped front part of the keyword
// entries before it is written.
void TRTFWriterList::writePageHead(TStream* Stream, const std::string& Title)
{
    writeBytes(Stream, "{\\page}");
    std::string title = RtfEscape(Title);
    writeBytes(Stream, title);
    // The marks are passed with a leading space, which ends the \super word in front of them.
    auto footnote = [&](const char* mark, const std::string& text) {
        writeBytes(Stream, std::string("\\super") + mark + "{\\footnote {\\super" + mark + " }" + text + "}");
    };
    std::string keywords;
    for (const std::string& entry : KeywordFootnotes) {
        size_t bang = entry.find('!');
        // An entry has the form "title!keyword" and must match the whole title. For the title
        // "Intro", "Intro!setup" adds the keyword "setup" while "Introduction!setup" is passed
        // over.
        if (bang == std::string::npos || entry.compare(0, bang, Title) != 0 || bang != Title.size()) continue;
        if (!keywords.empty()) keywords += ';';
        keywords += RtfEscape(entry.substr(bang + 1));
    }
    std::string noDigits;
    for (char c : title)
        if (c < '0' || c > '9') noDigits += c;
    footnote(" #", title);
    footnote(" $", noDigits);
    if (!keywords.empty()) footnote(" K", "{" + keywords + "}");
    footnote(" A", title);
}

// Walks the pieces in document order and leaves them in place, so a second call would write the
// document again.
void TRTFWriterList::Flush(TStream* Stream)
{
    for (const Piece& piece : Pieces) {
        switch (piece.Kind) {
            case TRtfPieceKind::Writer: piece.Object->Flush(Stream); break;
            case TRtfPieceKind::DocumentHead:
                writeBytes(Stream, piece.Text);
                FontWriter.Flush(Stream);
                ColorWriter.Flush(Stream);
                break;
            case TRtfPieceKind::Page: writePageHead(Stream, piece.Text); break;
            default: writeBytes(Stream, piece.Text); break;
        }
    }
}

// ----- the exporter --------------------------------------------------------------------------

std::unique_ptr<TRTFWriterList> TZcRTFExporter::CreateRTFWriter()
{
    return std::make_unique<TRTFWriterList>();
}

// The list is made on first use, so fonts and colours can be registered before StartDocument.
TRTFWriterList& TZcRTFExporter::RtfWriter()
{
    if (!writer_) writer_ = CreateRTFWriter();
    return *writer_;
}

namespace {
// TranslateString escapes bytes from 0x80 up by itself, so this matters for strings that are
// passed on without it.
std::string replace255(const std::string& S)
{
    if (S.find('\xFF') == std::string::npos) return S;
    std::string out;
    for (char c : S) {
        if (c == '\xFF')
            out += "\\'FF";
        else
            out += c;
    }
    return out;
}
}  // namespace

// S is expected to be RTF already; plain text goes through TranslateString first or its braces
// would act as groups.
void TZcRTFExporter::WriteString(const std::string& S)
{
    if (S.find('\xFF') == std::string::npos)
        RtfWriter().WriteString(S);
    else
        RtfWriter().WriteString(replace255(S));
}

// Writes a group that is complete in itself, so WriteTag("par") gives "{\par}" and needs no
// closing call.
void TZcRTFExporter::WriteTag(const std::string& T, TRtfPieceKind Kind)
{
    RtfWriter().WriteString(replace255("{\\" + T + "}"), Kind);
    RtfWriter().WriteString("\r\n", TRtfPieceKind::Tag);
}

void TZcRTFExporter::TranslateString(const std::string& S, std::string& Result)
{
    Result.clear();
    appendEscaped(Result, S);
}

void TZcRTFExporter::StartParagraph(TParagraphAlign Align)
{
    // Values past paJustify fall back to left alignment, which also keeps the lookup inside the
    // table.
    tag(std::string("par \\") + kAlignWords[Align <= paJustify ? Align : paLeft]);
}
void TZcRTFExporter::FinishParagraph() { RtfWriter().EndTag("par\\pard"); }

void TZcRTFExporter::StartNonScrolledArea()
{
    // The group opened here stays open until FinishNonScrolledArea, while the \keepn paragraph is
    // a closed group inside it.
    tag("");
    WriteTag("keepn\\par");
}
void TZcRTFExporter::FinishNonScrolledArea() { close(); }

void TZcRTFExporter::NewLine()
{
    tag("line");
    close();
}

void TZcRTFExporter::StartFont(const std::string& Name) { StartFontWithCharSet(Name, 1); }

void TZcRTFExporter::StartFontWithCharSet(const std::string& Name, uint8_t CharSet)
{
    // Name and character set have to be in place before the tag, because BeginTag reads them to
    // find the font number.
    RtfWriter().PendingName = escapeName(Name);
    RtfWriter().PendingCharSet = CharSet;
    tag("f");
}
void TZcRTFExporter::FinishFont() { close(); }

void TZcRTFExporter::StartBigFont()
{
    // \fs counts half points, so this is a step of 3 points. The counter is the only record of the
    // size, and FinishBigFont has to undo the step.
    CurrentHalfPoints += 6;
    tag("fs" + std::to_string(CurrentHalfPoints));
}
void TZcRTFExporter::FinishBigFont()
{
    CurrentHalfPoints -= 6;
    close();
}

void TZcRTFExporter::StartSmallFont()
{
    CurrentHalfPoints -= 6;
    // The counter may fall to zero or below while the tag stays at a valid size. Keeping the true
    // value lets FinishSmallFont return to it: from 6 the counter drops to 0, "fs1" is written,
    // and finishing gives 6 again.
    tag(CurrentHalfPoints > 0 ? "fs" + std::to_string(CurrentHalfPoints) : std::string("fs1"));
}
void TZcRTFExporter::FinishSmallFont()
{
    CurrentHalfPoints += 6;
    close();
}

// Size is in points and \fs wants half points, so 10 gives "fs20". The wider type keeps the
// doubling from overflowing.
void TZcRTFExporter::StartFontSize(int Size) { tag("fs" + std::to_string(2 * int64_t(Size))); }
void TZcRTFExporter::FinishFontSize() { close(); }
void TZcRTFExporter::StartItalic() { tag("i"); }
void TZcRTFExporter::FinishItalic() { close(); }
void TZcRTFExporter::StartBold() { tag("b"); }
void TZcRTFExporter::FinishBold() { close(); }
void TZcRTFExporter::StartUnderline() { tag("ul"); }
void TZcRTFExporter::FinishUnderline() { close(); }
void TZcRTFExporter::StartStrikeOut() { tag("strike"); }
void TZcRTFExporter::FinishStrikeOut() { close(); }

void TZcRTFExporter::StartNumberedList()
{
    tag("");
    WriteTag("par");
    WriteTag("pntext");
    // \pntxta sets the text after each number, here a full stop. The nested braces are balanced
    // within the string, as WriteTag adds only the outer pair.
    WriteTag("pn\\pnlvlbody\\pnstart1{\\pntxta .}");
}
void TZcRTFExporter::FinishNumberedList() { close(); }

void TZcRTFExporter::StartBulletedList()
{
    tag("");
    WriteTag("par");
    WriteTag("pntext");
    WriteTag("pn\\pnlvlblt");
}
void TZcRTFExporter::FinishBulletedList() { close(); }

void TZcRTFExporter::StartBulletListItem()
{
    tag("");
    WriteTag("pntext");
    WriteTag("pntxtb\\'b7");
}
// Ending with "\par}" finishes the paragraph of the item inside its own group.
void TZcRTFExporter::FinishBulletListItem() { RtfWriter().EndTag("par"); }

void TZcRTFExporter::StartNumberedListItem()
{
    tag("");
    WriteTag("pntext");
    WriteTag("pntxtb\\pndec");
}
void TZcRTFExporter::FinishNumberedListItem() { RtfWriter().EndTag("par"); }

// \pard resets the paragraph first, so the indent of 500 twips, about 9 millimetres, starts from
// default settings.
void TZcRTFExporter::StartQuote() { tag("pard\\li500"); }
void TZcRTFExporter::FinishQuote() { RtfWriter().EndTag("par"); }
void TZcRTFExporter::StartSubScript() { tag("sub"); }
void TZcRTFExporter::FinishSubScript() { close(); }
void TZcRTFExporter::StartSuperScript() { tag("super"); }
void TZcRTFExporter::FinishSuperScript() { close(); }

void TZcRTFExporter::StartColor(TColor Color)
{
    RtfWriter().PendingInt = Color;
    tag("cf");
}
void TZcRTFExporter::FinishColor() { close(); }
// Both halves of this pair are empty; giving only one of them a tag would unbalance the groups.
void TZcRTFExporter::StartBackground(TColor) {}
void TZcRTFExporter::FinishBackground() {}

void TZcRTFExporter::StartBackColor(TColor Color)
{
    RtfWriter().PendingInt = Color;
    tag("highlight");
}
void TZcRTFExporter::FinishBackColor() { close(); }

void TZcRTFExporter::StartHRef(const std::string& Topic, TWindowStyle Style)
{
    tag(Style == wsPopup ? "ul" : "uldb");
    LinkTopic = Topic;
    LinkStyle = Style;
}

// The target is written as hidden text inside the underlined group that is still open, so it
// follows the link text directly: "{\v topic>main}" for a normal link, and no window name for a
// popup.
void TZcRTFExporter::FinishHRef()
{
    std::string topic = escapeName(LinkTopic);
    if (LinkStyle == wsPopup)
        WriteTag("v " + topic);
    else
        WriteTag("v " + topic + ">" + (LinkStyle == wsSecondary ? "second" : "main"));
    close();
}

void TZcRTFExporter::StartTable(const TTableParams& Params)
{
    // No group is opened here; the table writes the opening brace itself when it is flushed.
    RtfWriter().StartWriterObject(std::make_unique<TWriterTableObject>(Params));
}

void TZcRTFExporter::FinishTable()
{
    // The table has to leave the stack before the close. While it is open it takes text into its
    // last cell, and the closing brace would end up there.
    RtfWriter().FinishWriterObject();
    close();
}

void TZcRTFExporter::StartTableRow() { tag("\\trowd\\"); }
void TZcRTFExporter::FinishTableRow() { RtfWriter().EndTag("\\trowd\\"); }

void TZcRTFExporter::StartTableDataCell(int Width)
{
    RtfWriter().PendingInt = Width;
    tag("cell");
}
void TZcRTFExporter::FinishTableDataCell() { RtfWriter().EndTag("cell"); }

void TZcRTFExporter::StartDocument(const std::string&)
{
    // The head gets a kind of its own so that Flush knows where to insert the font and colour
    // tables.
    RtfWriter().BeginTag("rtf1\\ansi", TRtfPieceKind::DocumentHead);
    std::string plain = "plain";
    if (ParagraphSpaceBefore > 0) plain += "\\sb" + std::to_string(ParagraphSpaceBefore);
    if (ParagraphSpaceAfter > 0) plain += "\\sa" + std::to_string(ParagraphSpaceAfter);
    tag(plain);
}

void TZcRTFExporter::FinishDocument()
{
    // The two closes end the "plain" group and the document group from StartDocument, and both
    // must be among the pieces before the flush.
    close();
    close();
    RtfWriter().Flush(Stream);
}

void TZcRTFExporter::StartPage(const std::string& Title)
{
    tag("");
    // The title is stored unescaped because writePageHead escapes it and needs the original for
    // the keyword lookup.
    RtfWriter().WriteString(Title, TRtfPieceKind::Page);
    RtfWriter().WriteString("\r\n", TRtfPieceKind::Tag);
}
void TZcRTFExporter::FinishPage() { close(); }

void TZcRTFExporter::AddSpaces(int Count)
{
    // A negative count converted to size_t would ask for an enormous string.
    if (Count > 0) WriteString(std::string(size_t(Count), ' '));
}

void TZcRTFExporter::AddImage(const std::string& FileName, int, int)
{
    // The braces are escaped so that they reach the help compiler as text of the picture reference
    // instead of forming a group. The two size arguments are not used.
    RtfWriter().WriteString(" \\{bmc " + escapeName(FileName) + "\\}", TRtfPieceKind::Tag);
}

bool TZcRTFExporter::UseTabCharacter() { return true; }

void TZcRTFExporter::DrawHorzLine()
{
    // The line is the top border of a nearly empty paragraph, kept low by a 1 point font. Font 0
    // exists because the writer list registers it when it is created.
    RtfWriter().WriteString("\\par\\pard\\brdrt\\brdrs{\\f0\\fs2\\cf0  }\\par\\pard ", TRtfPieceKind::Tag);
}

void TZcRTFExporter::WriteExternalURL(const std::string& Text, const std::string& URL)
{
    RtfWriter().WriteString("{\\uldb " + RtfEscape(Text) + "}{\\v *!ExecFile('" + RtfEscape(URL) + "')}",
                            TRtfPieceKind::Tag);
}

int AddFont(TZcRTFExporter& Exporter, const std::string& Name)
{
    // The name is escaped here since the font table writes it raw. A name that already carries
    // control words goes to FontWriter directly instead.
    return Exporter.RtfWriter().FontWriter.AddFont(escapeName(Name), 1);
}

int AddColor(TZcRTFExporter& Exporter, TColor Color)
{
    return Exporter.RtfWriter().ColorWriter.AddColor(Color);
}
