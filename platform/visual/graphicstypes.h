// Names of the graphics types in object streams: colours by name ("clRed", "clBtnFace"),
// font styles and pitches, pen and brush styles. Part of the graphics library (no widgets),
// so that anything that streams a font, a pen or a colour can use it.
#pragma once

#include "platform/classes/typinfo.h"
#include "platform/visual/graphics.h"

#include <string>

// Colour names and back; false for a value or a name without one.
bool ColorToIdent(int64_t Color, std::string& Ident);
bool IdentToColor(const std::string& Ident, int64_t& Color);
// "clRed", or "$00BBGGRR" for a colour without a name; StringToColor reads both (and
// decimal) and raises EConvertError for anything else.
std::string ColorToString(TColor Color);
TColor StringToColor(const std::string& S);

extern const TTypeInfo TypeInfoTColor;
extern const TTypeInfo TypeInfoTFontStyle;
extern const TTypeInfo TypeInfoTFontStyles;
extern const TTypeInfo TypeInfoTFontPitch;
extern const TTypeInfo TypeInfoTPenStyle;
extern const TTypeInfo TypeInfoTPenMode;
extern const TTypeInfo TypeInfoTBrushStyle;
