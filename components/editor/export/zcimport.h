// Importers: RTF or HTML text read into a sequence of text pieces, each with the font and the
// background colour in force, handed to a receiver (the editor view inserts them when it
// pastes or loads formatted text).
//
// A piece is a text (never empty), the two characters "\r\n" for a line or paragraph break,
// or a tab character. Texts are UTF-8. The font given with a piece is valid only during the
// call; the colour is the background, -1 for none.
//
// The readers take untrusted text: font and colour numbers beyond their tables are ignored, a
// control word without its number does nothing, and groups or tags still open at the end are
// closed.
#pragma once

#include "components/editor/export/zcexport_rtfread.h"
#include "components/editor/syntax/zcparser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

// Font style bits (bold 1, italic 2, underline 4, strike-out 8).
using TImportFontStyles = uint8_t;
enum : TImportFontStyles {
    ifsBold = 1,
    ifsItalic = 2,
    ifsUnderline = 4,
    ifsStrikeOut = 8,
};

struct TImportFont {
    std::string Name;
    uint8_t CharSet = 1;
    int32_t Size = 12;  // points
    TColor Color = 0;   // 0x00BBGGRR
    TImportFontStyles Style = 0;
};

using TParseTextEvent =
    TEvent<void(TObject* Sender, const std::string& S, const TImportFont& Font, TColor BackColor)>;

class TZcImporter : public TObject {
public:
    // Calls OnParseText when assigned.
    virtual void TextChanged(const std::string& S, const TImportFont& Font, TColor BackColor);
    virtual bool IsValidStream(TStream* Stream) = 0;
    virtual void ParseText(const std::string& Text) = 0;

    TParseTextEvent OnParseText;
};

class TZcRtfImporter : public TZcImporter {
public:
    // At least five bytes that begin with "{\rtf"; the stream is left where it was.
    bool IsValidStream(TStream* Stream) override;
    void ParseText(const std::string& Text) override;
};

class TZcHTMLImporter : public TZcImporter {
public:
    bool IsValidStream(TStream* Stream) override;
    void ParseText(const std::string& Text) override;
};

// ---- the formatting state both readers share ------------------------------------------------

// One level of formatting: what an HTML tag (its code) or an RTF group (Key -1) set.
struct TImportRecord {
    int32_t Key = -1;
    std::string FontName;  // empty: none set here
    uint8_t CharSet = 1;
    TImportFontStyles StylesOn = 0;
    TImportFontStyles StylesOff = 0;
    TColor Color = -1;  // -1: none set here
    int32_t Size = -1;  // points; -1: none set here
    TColor BackColor = -1;
    bool StylesSet = false;
    bool BackColorSet = false;
};

class TInternalImporter {
public:
    explicit TInternalImporter(TZcImporter* Target) : TargetImporter(Target) {}

    void PushFormat(int32_t Key);
    // Key -1 removes the top level; another key the nearest level from the top opened with it
    // (nothing when none was).
    void PopFormat(int32_t Key);
    // The top level; an RTF-style level is opened first when there is none.
    TImportRecord& Top();
    bool Empty() const { return FormatStack.empty(); }
    void SetStyle(TImportFontStyles Style, bool On);
    void SetColor(TColor C) { Top().Color = C; }
    void SetSize(int32_t S) { Top().Size = S; }
    void SetBackColor(TColor C);
    void SetFont(const std::string& Name, uint8_t CharSet);
    // Back to plain text in the default font, 12 points, black, no background.
    void ResetFormat();
    void DefaultFont(std::string& Name, uint8_t& CharSet) const;
    // The font of the levels from the bottom of the stack to the top.
    void ComputeFont(TImportFont& Font, TColor& BackColor) const;
    // Hands S (when not empty) to the target with the font in force, after one space when
    // AddSpace is set and S is no line break; then clears AddSpace.
    void EmitText(const std::string& S);

    std::vector<TImportRecord> FormatStack;
    TImportFont CurrentFont;
    TZcImporter* TargetImporter;  // not owned
    // The RTF reader's font table; null for HTML.
    const std::vector<TRTFConverter::Font>* ConverterFonts = nullptr;
    std::string DefaultFontName;
    bool AddSpace = false;
};

// The token reader of the HTML importer: states 0 text, 2 comment, 3 tag.
class TIntHTMLParser : public TCustomZcParser {
    QOR_CLASS(TIntHTMLParser)
public:
    // Token kind of a run of text.
    static constexpr int32_t tokText = 24;

    explicit TIntHTMLParser(TComponent* AOwner = nullptr);
    // The text to read (UTF-8); the parser keeps its own copy.
    void SetText(const std::string& Text);
    // A line break in the text sets it; the importer clears it.
    bool AddSpace = false;

    int32_t ParseText();
    int32_t ParseTextEol();
    int32_t ParseTagStart();
    int32_t ParseTagEnd();
    int32_t ParseAttrName();
    int32_t ParseHexValue();

private:
    std::u32string text_;
};
