// Classes with a published property of every kind, for the object-stream tests.
#pragma once

#include "platform/classes/classes.h"

// Declares small classes that cover the property kinds and keep a record of what the library does
// to them. Counters, the last item reported and the list of notifications are public, so a test
// can reset and read them directly. Item changes travel from the item to its collection's Update,
// and component removals arrive in Notification.
enum TShade { shNone, shLight, shDark };
enum TStyleBit { sbBold, sbItalic, sbUnder };

// A const at namespace scope is local to its source file unless declared extern first, so the
// defining file must include these lines.
extern const TTypeInfo TypeInfoTShade;
extern const TTypeInfo TypeInfoTStyleBit;
extern const TTypeInfo TypeInfoTStyleBits;
extern TTypeInfo TypeInfoTTestColor;  // an integer with names: clRed = 0xFF, clBlack = 0

// A nested persistent object (written with dotted names).
class TTestFont : public TPersistent {
    QOR_CLASS(TTestFont)
public:
    std::string Name;
    int32_t Size = 10;
    uint32_t Style = 0;  // set of TStyleBit
    int32_t Color = 0;
    int Changes = 0;
    // Counts every call, even one that sets the size it already has.
    void SetSize(int32_t v)
    {
        Size = v;
        ++Changes;
    }
    void Assign(TPersistent* Source) override;
};

class TTestItem : public TCollectionItem {
    QOR_CLASS(TTestItem)
public:
    explicit TTestItem(TCollection* c) : TCollectionItem(c) {}
    std::string Caption;
    int32_t Value = 0;
    void SetCaption(const std::string& s)
    {
        Caption = s;
        // False reports this item alone, so the collection's Update gets the item and not null.
        Changed(false);
    }
    void Assign(TPersistent* Source) override
    {
        auto* i = dynamic_cast<TTestItem*>(Source);
        if (!i) return TCollectionItem::Assign(Source);
        // Sets the field without SetCaption, so copying sends no change notice from here.
        Caption = i->Caption;
        Value = i->Value;
    }
};

class TTestCollection : public TOwnedCollection {
    QOR_CLASS(TTestCollection)
public:
    explicit TTestCollection(TPersistent* owner) : TOwnedCollection(owner, TTestItem::StaticClass()) {}
    int Updates = 0;
    // The start value is no real item: it tells "never updated" from an update with null, which
    // stands for the collection as a whole. Compare it only, never follow it.
    TCollectionItem* LastItem = reinterpret_cast<TCollectionItem*>(1);
    void Update(TCollectionItem* Item) override
    {
        ++Updates;
        LastItem = Item;
    }
};

class TTestComponent : public TComponent {
    QOR_CLASS(TTestComponent)
public:
    explicit TTestComponent(TComponent* owner);
    ~TTestComponent() override;

    int32_t Count = 0;
    bool Enabled = true;
    TShade Shade = shNone;
    uint32_t Styles = 0;
    char Letter = 'a';
    int64_t Big = 0;
    double Ratio = 0;
    float Small = 0;
    double Money = 0;
    double When = 0;
    std::string Text;
    Variant Any;
    int32_t Color = 0;
    // Font, Items and Lines are owned, and their setters copy the contents with Assign, so these
    // pointers stay the same for the component's life.
    TTestFont* Font;
    TTestCollection* Items;
    TStringList* Lines;
    // Not owned; set it through SetBuddy, since a direct store asks for no notice of its end.
    TComponent* Buddy = nullptr;
    TNotifyEvent OnClick;
    std::string Blob;  // streamed as a binary defined property

    TTestFont* GetFont() const { return Font; }
    void SetFont(TTestFont* f) { Font->Assign(f); }
    TTestCollection* GetItems() const { return Items; }
    void SetItems(TTestCollection* c) { Items->Assign(c); }
    TStringList* GetLines() const { return Lines; }
    void SetLines(TStringList* l) { Lines->Assign(l); }
    void SetBuddy(TComponent* b);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

    void ButtonClick(TObject* Sender) { Clicked = Sender; }
    TObject* Clicked = nullptr;
    int LoadedCalls = 0;
    // Each notification in order of arrival. The components may be gone by the time this is read,
    // so use the pointers for comparison only.
    std::vector<std::pair<TComponent*, TOperation>> Notes;
};
