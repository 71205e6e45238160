// Classes with a published property of every kind, for the object-stream tests.
#include "fixture_classes.h"

// Describes the fixture's types and binds each published property name to a field, or to a setter
// where a write must do more than store a value. Property access by name goes through these
// tables. A component makes its font, collection and string list in the constructor and frees them
// itself, while its buddy is only watched: SetBuddy asks for the notice and Notification acts on
// it.
const TTypeInfo TypeInfoTShade = MakeEnumType("TShade", {"shNone", "shLight", "shDark"});
const TTypeInfo TypeInfoTStyleBit = MakeEnumType("TStyleBit", {"sbBold", "sbItalic", "sbUnder"});
// A member's place in the TStyleBit name list is its bit, so the names must keep the order of the
// enum: 5 is bits 0 and 2, [sbBold,sbUnder].
const TTypeInfo TypeInfoTStyleBits = MakeSetType("TStyleBits", &TypeInfoTStyleBit);

// Returns false and leaves the string alone for a value without a name; only 0xFF and 0 have one.
static bool colorToIdent(int64_t v, std::string& s)
{
    if (v == 0xFF)
        s = "clRed";
    else if (v == 0)
        s = "clBlack";
    else
        return false;
    return true;
}

static bool identToColor(const std::string& s, int64_t& v)
{
    if (SameText(s, "clRed"))
        v = 0xFF;
    else if (SameText(s, "clBlack"))
        v = 0;
    else
        return false;
    return true;
}

TTypeInfo TypeInfoTTestColor = MakeIntType("TTestColor", otSLong, identToColor, colorToIdent);

QOR_IMPLEMENT_CLASS(TTestFont, TPersistent, "TestUnit")
{
    b.Str("Name", &TTestFont::Name, &TTestFont::Name);
    // Reading goes straight to the field, but writing goes through SetSize and so counts in
    // Changes. The default repeats the field's initial value; keep the two equal, or a size left
    // out as default would come back different.
    b.Int("Size", &TTestFont::Size, &TTestFont::SetSize).Default(10);
    b.Set("Style", &TypeInfoTStyleBits, &TTestFont::Style, &TTestFont::Style).Default(0);
    b.Int("Color", &TTestFont::Color, &TTestFont::Color, &TypeInfoTTestColor).Default(0);
}

void TTestFont::Assign(TPersistent* Source)
{
    if (auto* f = dynamic_cast<TTestFont*>(Source)) {
        // Copies the fields directly, Size too, so an assignment does not count in Changes.
        Name = f->Name;
        Size = f->Size;
        Style = f->Style;
        Color = f->Color;
        return;
    }
    // A null source or one of another class fails the cast and is left to the base class.
    TPersistent::Assign(Source);
}

QOR_IMPLEMENT_CLASS(TTestItem, TCollectionItem, "TestUnit")
{
    // Written through SetCaption so that the collection hears of it; Value below is stored without
    // notice.
    b.Str("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
    b.Int("Value", &TTestItem::Value, &TTestItem::Value).Default(0);
}

QOR_IMPLEMENT_CLASS(TTestCollection, TOwnedCollection, "TestUnit") {}

QOR_IMPLEMENT_CLASS(TTestComponent, TComponent, "TestUnit")
{
    b.Int("Count", &TTestComponent::Count, &TTestComponent::Count);  // nodefault: always written
    b.Bool("Enabled", &TTestComponent::Enabled, &TTestComponent::Enabled).Default(1);
    b.Enum("Shade", &TypeInfoTShade, &TTestComponent::Shade, &TTestComponent::Shade).Default(shNone);
    b.Set("Styles", &TypeInfoTStyleBits, &TTestComponent::Styles, &TTestComponent::Styles).Default(0);
    b.Char("Letter", &TTestComponent::Letter, &TTestComponent::Letter).Default('a');
    b.Int64("Big", &TTestComponent::Big, &TTestComponent::Big).Default(0);
    b.Float("Ratio", &TTestComponent::Ratio, &TTestComponent::Ratio);
    b.Float("Small", &TTestComponent::Small, &TTestComponent::Small, &TypeInfoSingle);
    b.Float("Money", &TTestComponent::Money, &TTestComponent::Money, &TypeInfoCurrency);
    b.Float("When", &TTestComponent::When, &TTestComponent::When, &TypeInfoDateTime);
    b.Str("Text", &TTestComponent::Text, &TTestComponent::Text);
    b.Var("Any", &TTestComponent::Any, &TTestComponent::Any);
    b.Int("Color", &TTestComponent::Color, &TTestComponent::Color, &TypeInfoTTestColor).Default(0);
    b.Obj("Font", &TTestComponent::GetFont, &TTestComponent::SetFont, &TTestFont::StaticClass);
    b.Obj("Items", &TTestComponent::GetItems, &TTestComponent::SetItems, &TTestCollection::StaticClass);
    b.Obj("Lines", &TTestComponent::GetLines, &TTestComponent::SetLines, &TStringList::StaticClass);
    // Goes through SetBuddy rather than the field, so that a buddy set by name is watched as well.
    b.Obj("Buddy", &TTestComponent::Buddy, &TTestComponent::SetBuddy, &TComponent::StaticClass);
    b.Event("OnClick", &TTestComponent::OnClick, &TTestComponent::OnClick);
    b.Method("ButtonClick", &TTestComponent::ButtonClick);
}

TTestComponent::TTestComponent(TComponent* owner)
    : TComponent(owner), Font(new TTestFont), Items(new TTestCollection(this)), Lines(new TStringList)
{}

TTestComponent::~TTestComponent()
{
    delete Font;
    delete Items;
    delete Lines;
}

void TTestComponent::SetBuddy(TComponent* b)
{
    Buddy = b;
    // Without this request the buddy's end would not be reported here, and Buddy would be left
    // dangling.
    if (b) b->FreeNotification(this);
}

void TTestComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    Notes.push_back({AComponent, Operation});
    // Other components' removals are recorded in Notes too, but only the buddy's own clears the
    // reference.
    if (Operation == opRemove && AComponent == Buddy) Buddy = nullptr;
}

void TTestComponent::DefineProperties(TFiler* Filer)
{
    TComponent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Blob",
        [this](TStream* s) {
            // The string takes the stream's full size first, because ReadBuffer fills memory that
            // must already be there.
            Blob.resize(size_t(s->Size()));
            s->ReadBuffer(Blob.data(), int64_t(Blob.size()));
        },
        [this](TStream* s) { s->WriteBuffer(Blob.data(), int64_t(Blob.size())); }, !Blob.empty());
}

void TTestComponent::Loaded()
{
    TComponent::Loaded();
    ++LoadedCalls;
}

void TTestComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    (void)Root;
    // Hands over the owned components in index order, whatever the root is.
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
}
