// Text styles, their default table and colour-style files.
#include "components/editor/buffer/zovedu_textstyles.h"

#include "components/base/zccommon_fonts.h"
#include "components/editor/buffer/zcstring.h"
#include "platform/classes/filer.h"
#include "platform/visual/graphicstypes.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Keeps a table of fonts and colours for a view and moves changes both ways between the two. A
// style either follows the view's font and colour or holds its own; changing its font or colour
// ends the following and, for styles with UpdateMemoColors set, pushes the colours into the view.
// Every route to the view goes from the style through its collection to the collection's owner, so
// a table without a host is plain data, which is how colour files are read. Font and case changes
// inside a BeginParserUpdate batch only set a flag, and the outermost EndParserUpdate informs the
// buffer and the view.
const TTypeInfo TypeInfoTUpdateMemoColors =
    MakeEnumType("TUpdateMemoColors", {"mcNone", "mcText", "mcSelection", "mcSearchMatch"});

}  // namespace

QOR_IMPLEMENT_CLASS(TMemoFont, TPersistent, "Zovedu")
{
    // The default equals the initial value of charset_. Keep the two equal, so that a font stored
    // without this property reads back the same.
    b.Int("Charset", &TMemoFont::GetCharset, &TMemoFont::SetCharset).Default(1);
    b.Int("Color", &TMemoFont::GetColor, &TMemoFont::SetColor, &TypeInfoTColor);
    b.Int("Height", &TMemoFont::GetHeight, &TMemoFont::SetHeight);
    b.Str("Name", &TMemoFont::GetName, &TMemoFont::SetName);
    b.Enum("Pitch", &TypeInfoTFontPitch, &TMemoFont::GetPitch, &TMemoFont::SetPitch).Default(0);
    // Size is computed from Height and sets it, so only Height is stored.
    b.Int("Size", &TMemoFont::GetSize, &TMemoFont::SetSize).Stored(false);
    b.Set("Style", &TypeInfoTFontStyles, &TMemoFont::GetStyle, &TMemoFont::SetStyle).Default(0);
}

QOR_IMPLEMENT_CLASS(TTextStyle, TZcNamedItem, "Zovedu")
{
    b.Str("Name", &TTextStyle::GetName, &TTextStyle::SetName);
    b.Int("Color", &TTextStyle::GetColor, &TTextStyle::SetColor, &TypeInfoTColor)
        .Stored(&TTextStyle::IsColorStored);
    b.Obj("Font", &TTextStyle::GetFont, &TTextStyle::SetFont, &TMemoFont::StaticClass)
        .Stored(&TTextStyle::IsFontStored);
    // The enum's value names are matched by position, so they must stay in the order of
    // TUpdateMemoColors.
    b.Enum("UpdateMemoColors", &TypeInfoTUpdateMemoColors, &TTextStyle::GetUpdateMemoColors,
           &TTextStyle::SetUpdateMemoColors);
    // Setting Color or changing the font clears these flags. Declared after both, the flags have
    // the last word when the properties are applied in this order.
    b.Bool("UseMemoColor", &TTextStyle::GetUseMemoColor, &TTextStyle::SetUseMemoColor);
    b.Bool("UseMemoFont", &TTextStyle::GetUseMemoFont, &TTextStyle::SetUseMemoFont);
    b.Bool("UpperCase", &TTextStyle::GetUpperCase, &TTextStyle::SetUpperCase).Default(0);
}

QOR_IMPLEMENT_CLASS(TTextStyles, TZcNamedItems, "Zovedu") {}

// ---- fonts -----------------------------------------------------------------------------------

void TMemoFont::Assign(TPersistent* Source)
{
    if (auto* f = dynamic_cast<TMemoFont*>(Source)) {
        // An equal font, or the font itself, raises no OnChange. A style thus keeps UseMemoFont
        // when it is given the font it already has.
        if (SameAs(*f)) return;
        name_ = f->name_;
        height_ = f->height_;
        color_ = f->color_;
        style_ = f->style_;
        pitch_ = f->pitch_;
        charset_ = f->charset_;
        // One notification covers all six fields; going through the setters would fire once for
        // each field that differs.
        changed();
        return;
    }
    TPersistent::Assign(Source);
}

bool TMemoFont::SameAs(const TMemoFont& o) const
{
    return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
           pitch_ == o.pitch_ && charset_ == o.charset_;
}

void TMemoFont::changed()
{
    if (OnChange) OnChange(this);
}

#define QOR_FONT_SETTER(Setter, Field, Type) \
    void TMemoFont::Setter(Type v)           \
    {                                        \
        if (v == Field) return;              \
        Field = v;                           \
        changed();                           \
    }
QOR_FONT_SETTER(SetName, name_, const std::string&)
QOR_FONT_SETTER(SetHeight, height_, int32_t)
QOR_FONT_SETTER(SetColor, color_, TColor)
QOR_FONT_SETTER(SetStyle, style_, TMemoFontStyles)
QOR_FONT_SETTER(SetPitch, pitch_, int32_t)
QOR_FONT_SETTER(SetCharset, charset_, int32_t)
#undef QOR_FONT_SETTER

int32_t TMemoFont::GetSize() const { return -(height_ * 72 - (height_ < 0 ? 48 : -48)) / 96; }
// The 36 is half the divisor and rounds to the nearest pixel: size 10 gives -(960 + 36) / 72 =
// -13, and GetSize turns -13 back into 984 / 96 = 10. The negative height is what marks a size
// given in points.
void TMemoFont::SetSize(int32_t v) { SetHeight(-(v * 96 + 36) / 72); }

// ---- one style -------------------------------------------------------------------------------

TTextStyle::TTextStyle(TCollection* Collection) : TZcNamedItem(Collection)
{
    font_ = new TMemoFont();
    SetUseMemoColor(true);
    SetUseMemoFont(true);
    if (!Memo()) useMemoColor_ = useMemoFont_ = true;
    // Hooked up last: the assignments above may change the font, and OnFontChange would take that
    // for an edit and clear UseMemoFont.
    font_->OnChange = MakeEvent(this, &TTextStyle::OnFontChange);
}

TTextStyle::~TTextStyle() { delete font_; }

TTextStyles* TTextStyle::styles() const { return dynamic_cast<TTextStyles*>(GetCollection()); }

TTextStyleHost* TTextStyle::Memo() const
{
    // Null when the style is in no TTextStyles collection or when the collection's owner is not a
    // host. Callers must expect both.
    TTextStyles* s = styles();
    return s ? s->Memo() : nullptr;
}

void TTextStyle::SetColor(TColor v)
{
    // Setting the colour the style already has leaves UseMemoColor as it was. AddStyleEx therefore
    // sets the flag explicitly afterwards.
    if (v == color_) return;
    color_ = v;
    useMemoColor_ = false;
    DoUpdateMemoColors();
    Changed(false);
}

void TTextStyle::SetFont(TMemoFont* v)
{
    if (v) font_->Assign(v);
}

void TTextStyle::OnFontChange(TObject*)
{
    // AssignFontNameAndSize sets this flag so that taking over the view's face and height does not
    // count as the style getting a font of its own.
    if (assigningFont_) return;
    useMemoFont_ = false;
    DoUpdateMemoColors();
    Changed(false);
    DoParserChanged(false);
}

void TTextStyle::SetUseMemoFont(bool v)
{
    // A style that pushes its colours into the view may not also start following the view, or each
    // would feed the other. Turning the flag off is always allowed and leaves the font as it
    // stands.
    if (v == useMemoFont_ || (v && updateMemoColors_ != mcNone)) return;
    useMemoFont_ = v;
    if (v) AssignMemoFont();
    Changed(false);
}

void TTextStyle::SetUseMemoColor(bool v)
{
    if (v == useMemoColor_ || (v && updateMemoColors_ != mcNone)) return;
    useMemoColor_ = v;
    if (v) AssignMemoColor();
    Changed(false);
}

void TTextStyle::AssignMemoFont()
{
    if (TTextStyleHost* h = Memo())
        if (const TMemoFont* f = h->GetHostFont()) font_->Assign(const_cast<TMemoFont*>(f));
    // Needed after Assign: if the font differed, OnFontChange has just cleared the flag.
    useMemoFont_ = true;
}

void TTextStyle::AssignMemoColor()
{
    if (TTextStyleHost* h = Memo()) {
        // Written to the field directly, because SetColor would clear UseMemoColor and could push
        // the colour back to the view.
        color_ = h->GetHostColor();
        useMemoColor_ = true;
    } else {
        color_ = clWindow;
    }
}

void TTextStyle::AssignFontNameAndSize()
{
    TTextStyleHost* h = Memo();
    const TMemoFont* f = h ? h->GetHostFont() : nullptr;
    if (!f) return;
    assigningFont_ = true;
    // Only face and height are taken; colour, style bits, pitch and character set remain the
    // style's own.
    font_->SetName(f->GetName());
    font_->SetHeight(f->GetHeight());
    assigningFont_ = false;
}

void TTextStyle::SetUpperCase(bool v)
{
    if (v == upperCase_) return;
    upperCase_ = v;
    // Forced, so the buffer hears of a case change even when the view uses a mono-spaced font.
    DoParserChanged(true);
    Changed(false);
}

void TTextStyle::SetUpdateMemoColors(TUpdateMemoColors v)
{
    if (v == updateMemoColors_) return;
    updateMemoColors_ = v;
    // Takes effect at once: the current colours go to the view unless the new kind is mcNone.
    DoUpdateMemoColors();
}

void TTextStyle::DoUpdateMemoColors()
{
    TTextStyleHost* h = Memo();
    if (!h || updateMemoColors_ == mcNone) return;
    h->SetHostColors(updateMemoColors_, font_->GetColor(), color_);
}

void TTextStyle::DoParserChanged(bool Force)
{
    TTextStyleHost* h = Memo();
    if (!h || (!Force && h->GetHostUseMonoFont())) return;
    TTextStyles* s = styles();
    // Inside a batch the change is only noted, and EndParserUpdate reports it once for all styles.
    if (s && s->ParserUpdateCount() > 0) {
        s->NeedRecolor();
        return;
    }
    if (TCustomMemoSource* src = h->GetHostSource()) src->ParserChanged();
    h->StylesChanged(true);
}

// ---- the collection --------------------------------------------------------------------------

TTextStyles::TTextStyles(TComponent* AOwner) : TZcNamedItems(AOwner, TTextStyle::StaticClass()) {}

TTextStyle* TTextStyles::AddStyle(const std::string& Name, TColor FontColor, TColor Color)
{
    BeginUpdate();
    TTextStyle* s = nullptr;
    try {
        s = static_cast<TTextStyle*>(Add());
        s->SetColor(Color);
        s->Name = Name;
        s->GetFont()->SetColor(FontColor);
    } catch (...) {
        // The update count must be balanced on failure too, or the collection would stay locked in
        // its update.
        EndUpdate();
        throw;
    }
    EndUpdate();
    return s;
}

TTextStyle* TTextStyles::AddStyleEx(const std::string& Name, TColor FontColor, TColor Color,
                                    TMemoFontStyles FontStyle, TUpdateMemoColors UpdateMemoColors,
                                    bool UseMemoFont, bool UseMemoColor)
{
    BeginUpdate();
    TTextStyle* s = nullptr;
    try {
        s = static_cast<TTextStyle*>(Add());
        s->SetColor(Color);
        s->Name = Name;
        s->GetFont()->SetColor(FontColor);
        s->GetFont()->SetStyle(FontStyle);
        // The flags come after the colours because setting a colour clears them. A true flag then
        // replaces the given values with the view's, UseMemoFont taking the font's colour and
        // style as well.
        s->SetUseMemoColor(UseMemoColor);
        s->SetUseMemoFont(UseMemoFont);
        // Must come last: once it is set, the two flags above can no longer be turned on, and here
        // it pushes the finished colours to the view once.
        s->SetUpdateMemoColors(UpdateMemoColors);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return s;
}

void TTextStyles::SetDefaultStyles()
{
    struct Def {
        const char* name;
        TColor fore, back;
        TMemoFontStyles style;
        TUpdateMemoColors update;
    };
    constexpr TMemoFontStyles B = 1, I = 2, U = 4;
    // The position in this table is the style's index, which is the colour byte, so reordering or
    // inserting rows changes how text is coloured.
    static const Def defs[] = {
        {"Whitespace", clBlack, clWindow, 0, mcNone},
        {"String", clMaroon, clWindow, 0, mcNone},
        {"Comment", clGray, clWindow, I, mcNone},
        {"Identifier", clBlack, clWindow, 0, mcNone},
        {"Integer", clGreen, clWindow, 0, mcNone},
        {"Float", clGreen, clWindow, 0, mcNone},
        {"Reserved words", clBlue, clWindow, B, mcNone},
        {"Delimiters", clBlack, clWindow, 0, mcNone},
        {"Defines", clGreen, clWindow, 0, mcNone},
        {"Assembler", clGreen, clWindow, 0, mcNone},
        {"Html tags", clBlue, clWindow, 0, mcNone},
        {"Html params", clBlue, clWindow, 0, mcNone},
        {"Url", clBlue, clWindow, U, mcNone},
        {"BreakPoint", clWindow, clRed, 0, mcNone},
        {"Error line", clWindow, clMaroon, 0, mcNone},
        {"Marked Block", clWhite, clNavy, 0, mcSelection},
        {"Search Match", clLime, clBlack, 0, mcSearchMatch},
        {"Emphasis", clBlack, clWindow, B, mcNone},
        {"System Variable", clBlue, clWindow, 0, mcNone},
        {"Script Whitespace", clTeal, clWindow, 0, mcNone},
        {"Script Delimiters", clBlack, clWindow, 0, mcNone},
        {"Script Comment", clGray, clWindow, I, mcNone},
        {"Script String", clMaroon, clWindow, 0, mcNone},
        {"Script Number", clBlue, clWindow, 0, mcNone},
        {"Script ResWord", clBlack, clWindow, B, mcNone},
    };
    BeginParserUpdate();
    try {
        Clear();
        // No default style follows the view's font. Those on clWindow follow its background:
        // "String" stays maroon on whatever colour the view has, while "BreakPoint" keeps its red.
        for (const Def& d : defs)
            AddStyleEx(d.name, d.fore, d.back, d.style, d.update, false, d.back == clWindow);
    } catch (...) {
        EndParserUpdate();
        throw;
    }
    EndParserUpdate();
}

void TTextStyles::EndParserUpdate()
{
    // Stops at zero, so a surplus call cannot make the count negative.
    if (parserUpdateCount_ > 0) --parserUpdateCount_;
    if (parserUpdateCount_ > 0) return;
    TTextStyleHost* h = Memo();
    if (!h) {
        recolor_ = false;
        return;
    }
    const bool recolor = recolor_;
    // Cleared before the calls below, so a request made during them is not lost.
    recolor_ = false;
    if (recolor)
        if (TCustomMemoSource* src = h->GetHostSource()) src->ParserChanged();
    // Sent even when no recolouring was asked for; the argument tells the view which case it is.
    h->StylesChanged(recolor);
}

void TTextStyles::Assign(TPersistent* Source)
{
    BeginParserUpdate();
    try {
        TZcNamedItems::Assign(Source);
    } catch (...) {
        EndParserUpdate();
        throw;
    }
    EndParserUpdate();
}

void TTextStyles::UpdateParams()
{
    TTextStyleHost* h = Memo();
    BeginParserUpdate();
    for (int i = 0; i < Count(); ++i) {
        TTextStyle* s = GetItem(i);
        if (s->GetUseMemoColor()) s->AssignMemoColor();
        if (s->GetUseMemoFont()) s->AssignMemoFont();
        // With a host, even styles that have their own font take the view's face and height.
        if (h) s->AssignFontNameAndSize();
    }
    EndParserUpdate();
}

void TTextStyles::LoadColorStylesFromFile(const std::string& FileName)
{
    // Without an owner the temporary table has no host, so nothing reaches the view while reading.
    // A read error leaves before Assign and the current styles stay whole.
    TTextStyles read(nullptr);
    ReadObjFromTextFile(&read, FileName);
    Assign(&read);
}

void TTextStyles::LoadColorStylesFromStream(TStream* Stream)
{
    TTextStyles read(nullptr);
    ReadObjFromTextStream(Stream, &read);
    Assign(&read);
}

void TTextStyles::SaveColorStylesToFile(const std::string& FileName)
{
    std::string name = FileName;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // Only a dot after the last slash starts an extension: "/a.b/dark" becomes "/a.b/dark.RGB",
    // and "/a/dark.rgb" becomes "/a/dark.RGB".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    WriteObjToTextFile(this, name + ".RGB");
}

namespace {

const char* const ColorStylesFilter = "Color scheme (*.rgb)|*.RGB";

}  // namespace

void TTextStyles::LoadColorStyles()
{
    std::unique_ptr<TMemoFileDialog> d = MemoSourceUI().CreateOpenFileDialog();
    // The user interface may supply no chooser; the styles then stay as they are.
    if (!d) return;
    d->Title = "Load color styles";
    d->Filter = ColorStylesFilter;
    d->HideReadOnly = true;
    if (d->Execute()) LoadColorStylesFromFile(d->FileName);
}

void TTextStyles::SaveColorStyles()
{
    std::unique_ptr<TMemoFileDialog> d = MemoSourceUI().CreateSaveFileDialog();
    if (!d) return;
    d->Title = "Save color styles";
    d->Filter = ColorStylesFilter;
    d->HideReadOnly = true;
    if (d->Execute()) SaveColorStylesToFile(d->FileName);
}

namespace {

// Measures a style font: the window system's font of the same face, height, style, pitch and
// character set.
template <class Measure>
int32_t largestOverFonts(const TTextStyles& Styles, Measure M)
{
    if (Styles.Count() == 0) return -1;
    int32_t best = -1;
    TFont f;
    for (int i = 0; i < Styles.Count(); ++i) {
        const TMemoFont* mf = Styles.GetItem(i)->GetFont();
        if (!mf) continue;
        f.SetName(mf->GetName());
        f.SetHeight(mf->GetHeight());
        f.SetStyle(TFontStyles(mf->GetStyle()));
        // Pitch is a plain integer in TMemoFont, so it is brought into the three values 0 to 2
        // before the cast.
        f.SetPitch(TFontPitch(std::clamp(mf->GetPitch(), 0, 2)));
        f.SetCharset(uint8_t(mf->GetCharset()));
        best = std::max(best, int32_t(M(&f)));
    }
    return best;
}

}  // namespace

int32_t TTextStyles::GetMaxCharWidth() const { return largestOverFonts(*this, GetAveFontWidth); }

int32_t TTextStyles::GetMaxCharHeight() const { return largestOverFonts(*this, GetMaxFontHeight); }

void RemoveExtraStyles(TTextStyles* Styles)
{
    static const char* extra[] = {"Emphasis",          "System Variable", "Script Whitespace",
                                  "Script Delimiters", "Script Comment",  "Script String",
                                  "Script Number",     "Script ResWord"};
    // Running backwards keeps the indices still to be visited valid after a Delete. The default
    // table shrinks from 25 styles to 17, and indices 0 to 16 keep their meaning.
    for (int i = Styles->Count() - 1; i >= 0; --i)
        for (const char* e : extra)
            if (SameText(Styles->GetItem(i)->Name, e)) {
                Styles->Delete(i);
                // Item i is gone, so it must not be compared with the remaining names.
                break;
            }
}

std::vector<std::string> EnumTextStyles(const TTextStyles* Styles)
{
    std::vector<std::string> r;
    for (int i = 0; i < Styles->Count(); ++i) r.push_back(Styles->GetItem(i)->Name);
    return r;
}
