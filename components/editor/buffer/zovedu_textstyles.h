// Text styles: the style table a view draws colour bytes with (index = colour byte), its 25
// default styles, and the ".RGB" colour-style files that save and load a table in the object
// text format of the class library.
//
// The view side is reached through TTextStyleHost, which the editor view implements (the
// collection's owner component, when it is one):
//   - GetHostColor / GetHostFont: the view's background colour and font, which styles with
//     UseMemoColor / UseMemoFont follow;
//   - SetHostColors(kind, fore, back): a style with UpdateMemoColors pushes its colours into the
//     view (mcText: font colour and colour; mcSelection: SelColor and SelBackColor;
//     mcSearchMatch: MatchColor and MatchBackColor);
//   - GetHostSource: the view's buffer, told that its parser changed when styles change;
//   - GetHostUseMonoFont, StylesChanged(recoloured): after a batch of style changes the view
//     recomputes its mono-spaced flag, line height, scroll ranges and character size.
// TMemoFont is a window-system-free font description (name, height, colour, style bits,
// pitch, character set); the view turns it into the font it draws with.
#pragma once

#include "components/base/zcsystem_nameditems.h"
#include "platform/classes/persistent.h"

#include <cstdint>
#include <string>

class TCustomMemoSource;
class TStream;

using TColor = int32_t;

enum TUpdateMemoColors { mcNone, mcText, mcSelection, mcSearchMatch };

// Font style bits (bold 1, italic 2, underline 4, strike-out 8) and pitches (default,
// variable, fixed), as the class library's fonts number them.
using TMemoFontStyles = uint8_t;

class TMemoFont : public TPersistent {
    QOR_CLASS(TMemoFont)
public:
    TMemoFont() = default;
    void Assign(TPersistent* Source) override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& v);
    int32_t GetHeight() const { return height_; }
    void SetHeight(int32_t v);
    // Points at 96 pixels per inch.
    int32_t GetSize() const;
    void SetSize(int32_t v);
    TColor GetColor() const { return color_; }
    void SetColor(TColor v);
    TMemoFontStyles GetStyle() const { return style_; }
    void SetStyle(TMemoFontStyles v);
    int32_t GetPitch() const { return pitch_; }
    void SetPitch(int32_t v);
    int32_t GetCharset() const { return charset_; }
    void SetCharset(int32_t v);
    bool SameAs(const TMemoFont& o) const;

    // Fired after every actual change.
    TNotifyEvent OnChange;

private:
    void changed();
    std::string name_ = "Courier New";
    int32_t height_ = -13;
    TColor color_ = int32_t(0x80000008);  // the window text colour
    TMemoFontStyles style_ = 0;
    int32_t pitch_ = 0;
    int32_t charset_ = 1;
};

class TTextStyleHost {
public:
    virtual ~TTextStyleHost() = default;
    virtual TColor GetHostColor() = 0;
    virtual const TMemoFont* GetHostFont() = 0;
    virtual void SetHostColors(TUpdateMemoColors Kind, TColor Fore, TColor Back) = 0;
    virtual TCustomMemoSource* GetHostSource() = 0;
    virtual bool GetHostUseMonoFont() = 0;
    virtual void StylesChanged(bool Recoloured) = 0;
};

class TTextStyles;

class TTextStyle : public TZcNamedItem {
    QOR_CLASS(TTextStyle)
public:
    explicit TTextStyle(TCollection* Collection);
    ~TTextStyle() override;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& v) { Name = v; }
    TColor GetColor() const { return color_; }
    void SetColor(TColor v);
    TMemoFont* GetFont() const { return font_; }
    void SetFont(TMemoFont* v);
    // The brush colour, always the style's colour.
    TColor GetBrushColor() const { return color_; }
    bool GetUseMemoFont() const { return useMemoFont_; }
    void SetUseMemoFont(bool v);
    bool GetUseMemoColor() const { return useMemoColor_; }
    void SetUseMemoColor(bool v);
    bool GetUpperCase() const { return upperCase_; }
    void SetUpperCase(bool v);
    TUpdateMemoColors GetUpdateMemoColors() const { return updateMemoColors_; }
    void SetUpdateMemoColors(TUpdateMemoColors v);
    bool IsColorStored() const { return !useMemoColor_; }
    bool IsFontStored() const { return !useMemoFont_; }

    void AssignMemoFont();
    void AssignMemoColor();
    void AssignFontNameAndSize();
    void DoUpdateMemoColors();
    void DoParserChanged(bool Force);
    // The view that owns the collection, or null.
    TTextStyleHost* Memo() const;

private:
    void OnFontChange(TObject* Sender);
    TTextStyles* styles() const;
    TColor color_ = int32_t(0x80000005);  // the window colour
    TMemoFont* font_ = nullptr;
    bool useMemoFont_ = false;
    bool useMemoColor_ = false;
    bool upperCase_ = false;
    TUpdateMemoColors updateMemoColors_ = mcNone;
    bool assigningFont_ = false;
};

class TTextStyles : public TZcNamedItems {
    QOR_CLASS(TTextStyles)
public:
    explicit TTextStyles(TComponent* AOwner);

    TTextStyle* GetItem(int Index) const { return static_cast<TTextStyle*>(Items(Index)); }
    TTextStyle* AddStyle(const std::string& Name, TColor FontColor, TColor Color);
    TTextStyle* AddStyleEx(const std::string& Name, TColor FontColor, TColor Color, TMemoFontStyles FontStyle,
                           TUpdateMemoColors UpdateMemoColors, bool UseMemoFont, bool UseMemoColor);
    // The 25 default styles, "Whitespace" to "Script ResWord".
    void SetDefaultStyles();
    void BeginParserUpdate() { ++parserUpdateCount_; }
    void EndParserUpdate();
    int32_t ParserUpdateCount() const { return parserUpdateCount_; }
    void NeedRecolor() { recolor_ = true; }
    void Assign(TPersistent* Source) override;
    void UpdateParams();
    // The largest average character width / font height over the styles' fonts as the window
    // system draws them; -1 for an empty collection.
    int32_t GetMaxCharWidth() const;
    int32_t GetMaxCharHeight() const;
    TTextStyleHost* Memo() const { return dynamic_cast<TTextStyleHost*>(Owner); }

    // The ".RGB" colour-style file: the collection as "P" of a holder object, in object text.
    // Reading replaces the styles with the file's only when the whole file reads; otherwise
    // the styles stay as they were and the read error passes on.
    void LoadColorStylesFromFile(const std::string& FileName);
    void LoadColorStylesFromStream(TStream* Stream);
    // Writes FileName with its extension replaced by ".RGB".
    void SaveColorStylesToFile(const std::string& FileName);
    // The same through the buffer UI's file choosers; a cancelled chooser changes nothing.
    void LoadColorStyles();
    void SaveColorStyles();

private:
    int32_t parserUpdateCount_ = 0;
    bool recolor_ = false;
};

// Deletes the styles after "Search Match" that the message pane does not use ("Emphasis" to
// "Script ResWord"), last first.
void RemoveExtraStyles(TTextStyles* Styles);
// The names of the styles, in index order.
std::vector<std::string> EnumTextStyles(const TTextStyles* Styles);
