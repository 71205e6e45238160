// Document exporters: the abstract writer formatted text leaves the editor through, and its
// HTML and RTF forms.
//
// A caller describes a document as properly nested start and finish events (document,
// paragraph, font, bold, colour, list, table, link, page) with text in between: plain text goes
// through TranslateString (escaping for the format) and then WriteString (output as it stands).
// Strings are UTF-8 bytes. The HTML exporter writes as the events arrive; the RTF exporter
// collects the document in a writer list, because the font and colour tables stand at its head
// but become known only while the text is exported, and writes it all in FinishDocument.
//
// The writer list keeps what each piece is (text, tag, document head, page break) beside its
// bytes: the flush treats a piece by its kind, so exported text that reads like a tag ("_page",
// "rtf1\ansi") stays text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStream;

using TColor = int32_t;

enum TParagraphAlign : uint8_t { paLeft, paCenter, paRight, paJustify };
// Where a help link opens: the main window, a popup, a secondary window.
enum TWindowStyle : uint8_t { wsDefault, wsPopup, wsSecondary };
enum TTableFrame : uint8_t { tfvoid, tfabove, tfbelow, tfhsides, tflhs, tfrhs, tfvsides, tfbox, tfborder };
enum TTableRules : uint8_t { trnone, trgroups, trrows, trcols, trall };

// Zero in Width, Border, CellSpacing or CellPadding means the value is not given.
struct TTableParams {
    int32_t Width = 0;
    int32_t Border = 0;
    TTableFrame Frame = tfvoid;
    TTableRules Rules = trnone;
    int32_t CellSpacing = 0;
    int32_t CellPadding = 0;
};

class TZcExporter {
public:
    explicit TZcExporter(TStream* Stream) : Stream(Stream) {}
    virtual ~TZcExporter() = default;
    TZcExporter(const TZcExporter&) = delete;
    TZcExporter& operator=(const TZcExporter&) = delete;

    // Space before and after each paragraph in twips (written by the RTF exporter when positive).
    int32_t ParagraphSpaceBefore = 0;
    int32_t ParagraphSpaceAfter = 0;
    TStream* Stream;  // not owned here

    // S is already in the target format; the base writes its bytes (nothing for an empty S).
    virtual void WriteString(const std::string& S);
    // Plain text into the target format's text; writes nothing.
    virtual void TranslateString(const std::string& S, std::string& Result) = 0;
    virtual void StartParagraph(TParagraphAlign Align) = 0;
    virtual void FinishParagraph() = 0;
    virtual void StartNonScrolledArea() = 0;
    virtual void FinishNonScrolledArea() = 0;
    virtual void NewLine() = 0;
    virtual void StartFont(const std::string& Name) = 0;
    virtual void StartFontWithCharSet(const std::string& Name, uint8_t CharSet) = 0;
    virtual void FinishFont() = 0;
    virtual void StartBigFont() = 0;
    virtual void FinishBigFont() = 0;
    virtual void StartSmallFont() = 0;
    virtual void FinishSmallFont() = 0;
    virtual void StartFontSize(int Size) = 0;
    virtual void FinishFontSize() = 0;
    virtual void StartItalic() = 0;
    virtual void FinishItalic() = 0;
    virtual void StartBold() = 0;
    virtual void FinishBold() = 0;
    virtual void StartUnderline() = 0;
    virtual void FinishUnderline() = 0;
    virtual void StartStrikeOut() = 0;
    virtual void FinishStrikeOut() = 0;
    virtual void StartNumberedList() = 0;
    virtual void FinishNumberedList() = 0;
    virtual void StartBulletedList() = 0;
    virtual void FinishBulletedList() = 0;
    virtual void StartBulletListItem() = 0;
    virtual void FinishBulletListItem() = 0;
    virtual void StartNumberedListItem() = 0;
    virtual void FinishNumberedListItem() = 0;
    virtual void StartQuote() = 0;
    virtual void FinishQuote() = 0;
    virtual void StartSubScript() = 0;
    virtual void FinishSubScript() = 0;
    virtual void StartSuperScript() = 0;
    virtual void FinishSuperScript() = 0;
    virtual void StartColor(TColor Color) = 0;
    virtual void FinishColor() = 0;
    virtual void StartBackground(TColor Color) = 0;
    virtual void FinishBackground() = 0;
    virtual void StartBackColor(TColor Color) = 0;
    virtual void FinishBackColor() = 0;
    virtual void StartHRef(const std::string& Topic, TWindowStyle Style) = 0;
    virtual void FinishHRef() = 0;
    virtual void StartTable(const TTableParams& Params) = 0;
    virtual void FinishTable() = 0;
    virtual void StartTableRow() = 0;
    virtual void FinishTableRow() = 0;
    virtual void StartTableDataCell(int Width) = 0;
    virtual void FinishTableDataCell() = 0;
    virtual void StartDocument(const std::string& Title) = 0;
    virtual void FinishDocument() = 0;
    virtual void StartPage(const std::string& Title) = 0;
    virtual void FinishPage() = 0;
    virtual void AddSpaces(int Count) = 0;
    virtual void AddImage(const std::string& FileName, int Width, int Height) = 0;
    virtual bool UseTabCharacter() = 0;
    virtual void DrawHorzLine() = 0;
    virtual void WriteExternalURL(const std::string& Text, const std::string& URL) = 0;
};

// ---------------------------------------------------------------------------------------------
// HTML

// The font every exported document is wrapped in.
extern std::string SDefaultFont;

// "&", "<", ">" and the double quote as entities; the bytes of other characters unchanged.
std::string HtmlEscape(const std::string& S);
// "#RRGGBB" of a colour, system colours resolved.
std::string HtmlColor(TColor Color);

// Every formatting operation of an exporter, as the two formats declare them.
// clang-format off
#define QOR_EXPORTER_FORMAT_OVERRIDES \
    void TranslateString(const std::string& S, std::string& Result) override; \
    void StartParagraph(TParagraphAlign Align) override; \
    void FinishParagraph() override; \
    void StartNonScrolledArea() override; \
    void FinishNonScrolledArea() override; \
    void NewLine() override; \
    void StartFont(const std::string& Name) override; \
    void StartFontWithCharSet(const std::string& Name, uint8_t CharSet) override; \
    void FinishFont() override; \
    void StartBigFont() override; \
    void FinishBigFont() override; \
    void StartSmallFont() override; \
    void FinishSmallFont() override; \
    void StartFontSize(int Size) override; \
    void FinishFontSize() override; \
    void StartItalic() override; \
    void FinishItalic() override; \
    void StartBold() override; \
    void FinishBold() override; \
    void StartUnderline() override; \
    void FinishUnderline() override; \
    void StartStrikeOut() override; \
    void FinishStrikeOut() override; \
    void StartNumberedList() override; \
    void FinishNumberedList() override; \
    void StartBulletedList() override; \
    void FinishBulletedList() override; \
    void StartBulletListItem() override; \
    void FinishBulletListItem() override; \
    void StartNumberedListItem() override; \
    void FinishNumberedListItem() override; \
    void StartQuote() override; \
    void FinishQuote() override; \
    void StartSubScript() override; \
    void FinishSubScript() override; \
    void StartSuperScript() override; \
    void FinishSuperScript() override; \
    void StartColor(TColor Color) override; \
    void FinishColor() override; \
    void StartBackground(TColor Color) override; \
    void FinishBackground() override; \
    void StartBackColor(TColor Color) override; \
    void FinishBackColor() override; \
    void StartHRef(const std::string& Topic, TWindowStyle Style) override; \
    void FinishHRef() override; \
    void StartTable(const TTableParams& Params) override; \
    void FinishTable() override; \
    void StartTableRow() override; \
    void FinishTableRow() override; \
    void StartTableDataCell(int Width) override; \
    void FinishTableDataCell() override; \
    void StartDocument(const std::string& Title) override; \
    void FinishDocument() override; \
    void StartPage(const std::string& Title) override; \
    void FinishPage() override; \
    void AddSpaces(int Count) override; \
    void AddImage(const std::string& FileName, int Width, int Height) override; \
    bool UseTabCharacter() override; \
    void DrawHorzLine() override; \
    void WriteExternalURL(const std::string& Text, const std::string& URL) override;
// clang-format on

class TZcHTMLExporter : public TZcExporter {
public:
    using TZcExporter::TZcExporter;

    // The name of the last tag opened through BeginComplexTag: a complex tag of another name
    // starts a new line.
    std::string LastTag;

    void BeginTag(const std::string& Name);
    void EndTag(const std::string& Name);
    void BeginComplexTag(const std::string& Name, const std::string& Text);
    void BeginTagWithLine(const std::string& Name);
    // Attribute pairs with an empty value are left out; values are escaped.
    void BeginTagEx(const std::string& Name, const std::vector<std::string>& AttrNames,
                    const std::vector<std::string>& AttrValues);

    QOR_EXPORTER_FORMAT_OVERRIDES

private:
    // A coloured page opens and closes tags for every run: each tag is written from this
    // buffer, and each colour's tag text is made once.
    std::string tag_;
    std::vector<std::pair<TColor, std::string>> colorTags_;
    // "<Text>" (or "</Text>" when Closing) in one write.
    void writeTag(const std::string& Text, bool Closing);
    // BeginTagEx with one attribute.
    void beginTagWith(const std::string& Name, const char* Attr, const std::string& Value);
};

// The HTML exporter that owns its stream.
class THTMLExporter : public TZcHTMLExporter {
public:
    explicit THTMLExporter(TStream* Stream) : TZcHTMLExporter(Stream), owned_(Stream) {}
    ~THTMLExporter() override;

private:
    TStream* owned_;
};

// The HTML font size (1 to 7) of a point size.
int HtmlFontSize(int Points);

// ---------------------------------------------------------------------------------------------
// RTF

// Plain text as RTF text: a tab as "\tab ", a backslash before "\", "{" and "}", every
// character above 127 as "\uN?" (N the signed 16-bit UTF-16 unit, surrogate pairs for the
// characters beyond the basic plane; a byte that is not UTF-8 counts as that code point).
std::string RtfEscape(const std::string& S);

// What a piece of the writer list is. The flush treats pieces by kind, never by their text.
enum class TRtfPieceKind : uint8_t { Text, Tag, DocumentHead, Page, Writer };

class TRTFWriterList;

// An embedded writer: takes tags (and text) while it is open and writes its collected output
// where it was started when the list is flushed.
class TWriterObject {
public:
    virtual ~TWriterObject() = default;
    int Param = 0;  // argument of the tag handed over by the writer list
    virtual void BeginTag(const std::string& Tag);
    virtual void EndTag(const std::string& Tag);
    virtual bool IsEmbeddedTag(const std::string& Tag);
    virtual void WriteString(TStream* Stream, const std::string& S);
    virtual void Flush(TStream* Stream);
    virtual bool IsEmbeddedString(const std::string& S);
    void WritelnString(TStream* Stream, const std::string& S);
};

// The font table; font 0 is the default font.
class TWriterFontObject : public TWriterObject {
public:
    struct Font {
        std::string Name;  // already RTF text
        uint8_t CharSet;
    };
    std::vector<Font> FontNames;
    bool IgnoreCharSet = false;
    bool IsEmbeddedTag(const std::string& Tag) override;
    // The index of Name (letter case ignored; the first character set stays), appended when new.
    int AddFont(const std::string& Name, uint8_t CharSet);
    void Flush(TStream* Stream) override;
};

// The colour table: one "redR\greenG\blueB" key per distinct RGB.
class TWriterColorObject : public TWriterObject {
public:
    std::vector<std::string> ColorKeys;
    bool IsEmbeddedTag(const std::string& Tag) override;
    int AddColor(TColor Color);
    void Flush(TStream* Stream) override;

private:
    int keyIndex(TColor Color);
    std::vector<std::pair<TColor, int>> seen_;  // colours asked for, with their index
};

// A table being exported: takes row and cell tags and every string written while it is open,
// and writes the rows with their cell edges once all widths are known.
class TWriterTableObject : public TWriterObject {
public:
    struct Cell {
        int Width;
        std::string Content;
    };
    struct Row {
        std::string Opening;
        std::vector<Cell> Cells;
    };
    explicit TWriterTableObject(const TTableParams& Params) : TableParams(Params) {}
    std::vector<Row> TableRows;
    TTableParams TableParams;
    bool IsEmbeddedTag(const std::string& Tag) override;
    void BeginTag(const std::string& Tag) override;
    void EndTag(const std::string& Tag) override;
    bool IsEmbeddedString(const std::string& S) override;
    void Flush(TStream* Stream) override;
    void StartTableRow();
    void StartTableDataCell(int Width);
};

// The collected document: output pieces, the font and colour tables, the stack of open embedded
// writers and the help-topic data.
class TRTFWriterList {
public:
    TRTFWriterList();
    virtual ~TRTFWriterList();
    TRTFWriterList(const TRTFWriterList&) = delete;
    TRTFWriterList& operator=(const TRTFWriterList&) = delete;

    struct Piece {
        TRtfPieceKind Kind;
        std::string Text;  // the page title for a Page piece
        TWriterObject* Object = nullptr;
    };
    std::vector<Piece> Pieces;
    std::vector<TWriterObject*> WriterStack;  // not owning; top = last
    TWriterFontObject FontWriter;
    TWriterColorObject ColorWriter;
    std::string PendingName;  // font name of the next font tag
    int PendingInt = 0;       // colour or cell width of the next tag
    uint8_t PendingCharSet = 0;
    // Sorted, letter case ignored, no duplicates: "topic!section" and "topic!keyword".
    std::vector<std::string> TopicFootnotes;
    std::vector<std::string> KeywordFootnotes;

    bool GetIgnoreCharSet() const { return FontWriter.IgnoreCharSet; }
    void SetIgnoreCharSet(bool Value) { FontWriter.IgnoreCharSet = Value; }

    void WriteString(const std::string& S, TRtfPieceKind Kind = TRtfPieceKind::Text);
    void BeginTag(const std::string& Tag, TRtfPieceKind Kind = TRtfPieceKind::Tag);
    void EndTag(const std::string& Tag);
    void StartWriterObject(std::unique_ptr<TWriterObject> Obj);
    void FinishWriterObject();
    TWriterObject* StackPointer() const { return WriterStack.empty() ? nullptr : WriterStack.back(); }
    void Flush(TStream* Stream);

    static void AddSorted(std::vector<std::string>& List, const std::string& Entry);

private:
    std::vector<std::unique_ptr<TWriterObject>> owned_;
    void writePageHead(TStream* Stream, const std::string& Title);
    // The text of the last piece when bytes of Kind can be appended to it as they stand (no
    // embedded writer open); null otherwise.
    std::string* plainTail(TRtfPieceKind Kind);
    // "{\TagN " for a font or colour entry N.
    void writeNumberedTag(const std::string& Tag, int Index);
};

class TZcRTFExporter : public TZcExporter {
public:
    explicit TZcRTFExporter(TStream* Stream) : TZcExporter(Stream) {}

    int32_t CurrentHalfPoints = 24;
    std::string LinkTopic;
    TWindowStyle LinkStyle = wsDefault;
    // The collected document, made on first use through CreateRTFWriter.
    TRTFWriterList& RtfWriter();

    // Bytes 255 as \'FF, handed to the writer list as text.
    void WriteString(const std::string& S) override;
    QOR_EXPORTER_FORMAT_OVERRIDES

protected:
    virtual std::unique_ptr<TRTFWriterList> CreateRTFWriter();
    // "{\T}" and a line break, as tag pieces.
    void WriteTag(const std::string& T, TRtfPieceKind Kind = TRtfPieceKind::Tag);
    void tag(const std::string& T) { RtfWriter().BeginTag(T); }
    void close() { RtfWriter().EndTag(""); }

private:
    std::unique_ptr<TRTFWriterList> writer_;
};

// Font and colour table entries of an RTF exporter, for converters.
int AddFont(TZcRTFExporter& Exporter, const std::string& Name);
int AddColor(TZcRTFExporter& Exporter, TColor Color);
