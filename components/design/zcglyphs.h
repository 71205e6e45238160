// Palette glyphs for classes: a class's bitmap is the compiled-in bitmap resource named by a
// prefix and the class name (":/bitmap/<NAME>"), looked for from the class up to its first
// persistent ancestor; a class without one gets the unknown-glyph picture.
#pragma once

#include "platform/classes/persistent.h"

#include <string>

class TBitmap;

// The resource name of the first class from AClass upwards (TPersistent excluded) that has a
// bitmap named Prefix + its class name; false when none has.
bool FindObjectBitmapRes(TClass AClass, const std::string& Prefix, std::string& ResName);
// FindObjectBitmapRes with Prefix, then with "_" + Prefix.
bool FindObjectBitmapResEx(TClass AClass, const std::string& Prefix, std::string& ResName);
// Loads the named bitmap resource; false when there is none.
bool LoadBitmapFromResource(TBitmap* Bitmap, const std::string& Name);
// "PAL_UNKNOWNGLYPH": the resource when the program has one, else the same picture drawn here.
void LoadUnknownGlyph(TBitmap* Bitmap);
// The class's palette glyph, else the unknown glyph.
void LoadBitmapForClass(TBitmap* Bitmap, TClass AClass);

class TCustomImageList;
// Adds the compiled-in icon (":/group_icon/" or ":/icon/" + NAME) to the list; false when the
// program has none of that name.
bool AddIconFromAnyResource(TCustomImageList* Images, const std::string& Name);
// Adds the compiled-in bitmap, masked with its own transparent colour; false when there is none.
bool AddBitmapFromResource(TCustomImageList* Images, const std::string& Name);
