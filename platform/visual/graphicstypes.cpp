// Names of the graphics types in object streams.
#include "platform/visual/graphicstypes.h"

#include "platform/classes/sysutils.h"

namespace {

// Gives colours and the other drawing types their text form in object streams. One table pairs
// colour values with identifiers; ColorToIdent and IdentToColor search it in opposite directions,
// and ColorToString and StringToColor add a numeric form for colours outside it. TypeInfoTColor
// hands the same two searches to the type information, while the records after it describe
// enumerations and one set by their names.
struct ColorName {
    TColor value;
    const char* name;
};

// clang-format off
const ColorName colorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
};

// clang-format on

}  // namespace

// Color is narrowed to TColor before it is compared. Ident keeps its old content when nothing
// matches.
bool ColorToIdent(int64_t Color, std::string& Ident)
{
    for (const ColorName& n : colorNames)
        if (n.value == TColor(Color)) {
            Ident = n.name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::string& Ident, int64_t& Color)
{
    // SameText ignores case, so "CLRED" finds clRed; Color is written only on a match.
    for (const ColorName& n : colorNames)
        if (SameText(Ident, n.name)) {
            Color = n.value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor Color)
{
    std::string s;
    if (ColorToIdent(Color, s)) return s;
    // Going through uint32_t holds a negative value to eight digits: -2 gives $FFFFFFFE, and
    // 0x123456 is padded to $00123456.
    return "$" + IntToHex(uint32_t(Color), 8);
}

TColor StringToColor(const std::string& S)
{
    int64_t v;
    if (IdentToColor(S, v)) return TColor(v);
    // Eight hex digits can exceed the signed 32-bit range, hence the 64-bit parse: $FFFFFFFE reads
    // as 4294967294 and the cast turns it back into -2.
    return TColor(StrToInt64(S));
}

// clang-format off
const TTypeInfo TypeInfoTColor = MakeIntType("TColor", otSLong, &IdentToColor, &ColorToIdent);
// Only names are passed, so a name's position ties it to its enumerator: fsBold is 0, fsStrikeOut
// 3.
const TTypeInfo TypeInfoTFontStyle = MakeEnumType("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
// Points at the element type's record, which must therefore stay defined above.
const TTypeInfo TypeInfoTFontStyles = MakeSetType("TFontStyles", &TypeInfoTFontStyle);
const TTypeInfo TypeInfoTFontPitch = MakeEnumType("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
const TTypeInfo TypeInfoTPenStyle = MakeEnumType("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
const TTypeInfo TypeInfoTPenMode = MakeEnumType("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
const TTypeInfo TypeInfoTBrushStyle = MakeEnumType("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
// clang-format on
