// Palette glyphs for classes, from the compiled-in bitmap resources.
#include "components/design/zcglyphs.h"

#include "platform/visual/graphics.h"

#include <QFile>

#include <cctype>

namespace {

// Turns class and resource names into pictures: a name is upper-cased into a path of the
// compiled-in Qt resources, and the path is tested for existence before it is loaded. The class
// search walks up the ancestors and yields a resource name for the loader; when either step fails,
// the unknown glyph stands in. The image-list functions load into a local picture first and then
// add it to the list.
std::string resourcePath(const std::string& Name)
{
    std::string upper = Name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ":/bitmap/" + upper;
}

bool hasBitmap(const std::string& Name) { return QFile::exists(QString::fromStdString(resourcePath(Name))); }

}  // namespace

bool FindObjectBitmapRes(TClass AClass, const std::string& Prefix, std::string& ResName)
{
    // The null test ends the walk for a class that does not descend from TPersistent.
    for (TClass c = AClass; c && c != TPersistent::StaticClass(); c = c->ClassParent())
        if (hasBitmap(Prefix + c->ClassName())) {
            ResName = Prefix + c->ClassName();
            return true;
        }
    return false;
}

bool FindObjectBitmapResEx(TClass AClass, const std::string& Prefix, std::string& ResName)
{
    // ResName is written only on a hit, so it keeps its earlier value when both searches fail.
    return FindObjectBitmapRes(AClass, Prefix, ResName) || FindObjectBitmapRes(AClass, "_" + Prefix, ResName);
}

bool LoadBitmapFromResource(TBitmap* Bitmap, const std::string& Name)
{
    if (!Bitmap || !hasBitmap(Name)) return false;
    try {
        Bitmap->LoadFromFile(resourcePath(Name));
        return true;
    } catch (const std::exception&) {
        // A resource that exists but cannot be read counts as absent, which lets callers fall back
        // to another glyph.
        return false;
    }
}

void LoadUnknownGlyph(TBitmap* Bitmap)
{
    if (!Bitmap || LoadBitmapFromResource(Bitmap, "PAL_UNKNOWNGLYPH")) return;
    // A grey tile with a question mark, the size of a palette glyph.
    Bitmap->SetSize(24, 24);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(clSilver);
    c->FillRect(Rect(0, 0, 24, 24));
    c->GetBrush()->SetColor(clGray);
    c->FrameRect(Rect(2, 2, 22, 22));
    c->GetBrush()->SetStyle(bsClear);
    c->GetFont()->SetColor(clNavy);
    c->GetFont()->SetStyle(fsBold);
    c->GetFont()->SetSize(12);
    // Half the text's extent is taken off the tile's centre, 12: a mark 8 pixels wide starts at x
    // = 8.
    c->TextOut(12 - c->TextWidth("?") / 2, 12 - c->TextHeight("?") / 2, "?");
    c->GetBrush()->SetStyle(bsSolid);
}

void LoadBitmapForClass(TBitmap* Bitmap, TClass AClass)
{
    std::string name;
    if (FindObjectBitmapRes(AClass, "", name) && LoadBitmapFromResource(Bitmap, name)) return;
    LoadUnknownGlyph(Bitmap);
}

bool AddIconFromAnyResource(TCustomImageList* Images, const std::string& Name)
{
    if (!Images) return false;
    std::string upper = Name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A name present in both folders comes from the first; if loading it throws there, the second
    // folder is not tried.
    for (const char* folder : {":/group_icon/", ":/icon/"}) {
        const std::string path = folder + upper;
        if (!QFile::exists(QString::fromStdString(path))) continue;
        try {
            TIcon icon;
            icon.LoadFromFile(path);
            Images->AddIcon(&icon);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

bool AddBitmapFromResource(TCustomImageList* Images, const std::string& Name)
{
    TBitmap bitmap;
    if (!Images || !LoadBitmapFromResource(&bitmap, Name)) return false;
    Images->AddMasked(&bitmap, bitmap.GetTransparentColor());
    return true;
}
