// The published properties of TZOVedu, in stream order. The global options are copied into a
// view through these names.
#include "components/editor/zovedu.h"
#include "platform/visual/graphicstypes.h"

// Binds the view's property names to its accessors, with defaults for the plain numbers, colours
// and flags. Entries for sub-objects also name the class expected there. The order of the calls
// matters, because it is the order in which the values are streamed.
QOR_IMPLEMENT_CLASS(TZOVedu, TCustomZOVedu, "Zovedu")
{
    using V = TZOVedu;
    b.Int("ReadOnlyColor", &V::GetReadOnlyColor, &V::SetReadOnlyColor, &TypeInfoTColor).Default(clWindow);
    b.Str("KeyMapping", &V::GetKeyMapping, &V::SetKeyMapping);
    // Precedes Font, so the flag is already set when the font is read.
    b.Bool("UseMonoFont", &V::GetUseMonoFont, &V::SetUseMonoFont).Default(1);
    b.Set("Options", &TypeInfoTMemoOptions, &V::GetOptions, &V::SetOptions);
    b.Int("MarginPos", &V::GetMarginPos, &V::SetMarginPos).Default(80);
    b.Obj("GutterBrush", &V::GetGutterBrush, &V::SetGutterBrush, &TBrush::StaticClass);
    b.Obj("MarginPen", &V::GetMarginPen, &V::SetMarginPen, &TPen::StaticClass);
    b.Int("GutterWidth", &V::GetGutterWidth, &V::SetGutterWidth).Default(32);
    b.Obj("LineSeparator", &V::GetLineSeparator, &V::SetLineSeparator, &TLineSeparator::StaticClass);
    b.Obj("LineHighlight", &V::GetLineHighlight, &V::SetLineHighlight, &TLineHighlight::StaticClass);
    b.Obj("SpecialSymbols", &V::GetSpecialSymbols, &V::SetSpecialSymbols, &TSpecialSymbols::StaticClass);
    b.Obj("Font", &V::GetFont, &V::SetFont, &TMemoFont::StaticClass);
    b.Obj("TextStyles", &V::GetTextStyles, &V::SetTextStyles, &TTextStyles::StaticClass);
    b.Int("Color", &V::GetColor, &V::SetColor, &TypeInfoTColor).Default(clWindow);
    // Comes last, so the view's own values have been read by the time this flag is set.
    b.Bool("UseGlobalOptions", &V::GetUseGlobalOptions, &V::SetUseGlobalOptions).Default(0);
}
