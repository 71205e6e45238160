// Reading Rich Text Format: a small tokenizer, the reader of font and colour tables, RTF to HTML,
// and the plain-text export functions.
//
// The reader takes untrusted bytes: font and colour numbers beyond their tables are ignored,
// "\u" reads a signed number and skips exactly the "\uc" fallback characters that follow it
// (one by default), and unbalanced braces are tolerated (open groups are closed at the end).
#pragma once

#include "components/editor/export/zcexport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Token kinds of the RTF tokenizer.
enum : int {
    rtEnd = 0,
    rtText = 1,
    rtNumber = 4,
    rtKnownWord = 6,
    rtGroupStart = 20,
    rtGroupEnd = 21,
    rtUnknownWord = 22,
    rtHexChar = 23,
};

// The control words the reader knows; a known word's id is its index here.
extern const char* const SRtfResWords[39];

struct TRtfToken {
    int Kind = rtEnd;
    std::string Text;         // a control word with its backslash; a group start's text after "{"
    int ResWordId = -1;       // known words
    uint8_t SpecialChar = 0;  // "\'hh"
};

class TZcRtfParser {
public:
    explicit TZcRtfParser(std::string Text) : text_(std::move(Text)) {}
    TRtfToken Next();
    TRtfToken Peek();
    // A signed decimal parameter at the current position, consumed; false (nothing consumed)
    // when there is none. Values are clamped to 32 bits.
    bool ReadNumber(int32_t& Value);
    // Skips the delimiting space after a control word's parameter and then Count fallback
    // characters (a text character or one "\'hh" each).
    void SkipFallback(int Count);
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The byte at the current position; -1 at the end.
    int PeekChar() const { return pos_ < text_.size() ? (unsigned char)text_[pos_] : -1; }
    void SkipChar()
    {
        if (pos_ < text_.size()) ++pos_;
    }

private:
    TRtfToken scan();
    std::string text_;
    size_t pos_ = 0;
    // The token Peek read, kept for the Next that follows it at the same place.
    TRtfToken peeked_;
    size_t peekedAt_ = std::string::npos, peekedEnd_ = 0;
};

// Font and colour tables of an RTF text.
class TRTFConverter {
public:
    explicit TRTFConverter(const std::string& RtfText) : Parser(RtfText) {}
    virtual ~TRTFConverter() = default;
    std::vector<std::string> ColorTable;
    struct Font {
        std::string Name;
        uint8_t CharSet;
    };
    std::vector<Font> FontTable;
    TZcRtfParser Parser;

    void ProcessFontTable();
    // Each entry as the text Entry(red, green, blue); the automatic colour as "0".
    virtual std::string ColorEntry(int Red, int Green, int Blue);
    virtual bool AutomaticColorStart(const TRtfToken& Token);
    void ProcessColorTable();
    void SkipGroup();
    // Steps to the font table and reads it, when one stands before the first text; otherwise
    // nothing is consumed.
    void SkipToFontTable();
};

class TZcHtmlConverter : public TRTFConverter {
public:
    explicit TZcHtmlConverter(const std::string& RtfText) : TRTFConverter(RtfText) {}
    std::vector<std::string> GroupStack;  // closing tags each open group owes
    int32_t DefaultLanguage = -1;
    std::string Html;

    void ParseRtf();
    std::string ColorEntry(int Red, int Green, int Blue) override;
    bool AutomaticColorStart(const TRtfToken& Token) override;
    void Push();
    void Pop();
    void AddToStack(const std::string& Name);
    void WriteTag(const std::string& Name);
    void WriteTagEx(const std::string& Name, const std::string& AttrName, const std::string& AttrValue);
    void FlushTag(const std::vector<std::string>& Names);
    void ChangeTag(const std::string& Old, const std::string& New, const std::string& AttrName,
                   const std::string& AttrValue);

private:
    int unicodeSkip_ = 1;
    char16_t highSurrogate_ = 0;
    void appendChar(char32_t C);
    void appendText(const std::string& Text);
};

std::string RtfToHtml(const std::string& RtfText);

// A document of 10-point lines through any exporter (the finish calls run also on an exception).
void ZcExportTo(TZcExporter& Exporter, const std::string& Text);
void ZcExportToRTFStream(TStream* Stream, const std::string& Text);
std::string ZcExportToRTF(const std::string& Text);
// Text as an HTML fragment: "&", "<", ">" escaped, line feeds as "<BR>", carriage returns
// removed, runs of spaces kept as "&nbsp;" with one space.
std::string ZcExportToHTML(const std::string& Text);
// "<BR>" kept, every other "<" and ">" escaped; runs of tabs become one "&nbsp;-&nbsp;".
void ZcProcessHTMLSysSymbols(std::string& S);
// The backslash removed from "\\", "\{" and "\}"; with RemoveLeadingSpace one leading space too.
std::string ZcRemoveSlash(const std::string& S, bool RemoveLeadingSpace);

// Re-numbers the fonts and colours of a foreign RTF fragment into an RTF exporter's tables, so
// the fragment can stand inside a document being exported. The document head up to and with
// the font table and the colour table are dropped; numbers beyond the fragment's tables drop
// their control word.
class TZcRTFConverter : public TRTFConverter {
public:
    TZcRTFConverter(const std::string& RtfText, TZcRTFExporter& Exporter)
        : TRTFConverter(RtfText), Writer(Exporter)
    {}
    TZcRTFExporter& Writer;
    std::string Result;
    void ParseRtf();
};

std::string Rtf2Rtf(const std::string& RtfText, TZcRTFExporter& Exporter);
