// Glyphs of the menus and toolbars: the desktop's icon theme by freedesktop name, with a small
// picture of our own drawn in its place when the theme has none.
#pragma once

#include <string>

class QColor;
class TImageList;

// Adds the 16 x 16 glyph of the freedesktop icon name to the list and answers its index.
int AddThemeGlyph(TImageList* List, const std::string& IconName);

// The five images of validation results, at the list's size, in this order: errors, warnings,
// messages, comments, none. Each is a shape of its own in its own colour (ResultImageColors).
void AddResultImages(TImageList* List);
extern const QColor ResultImageColors[5];
