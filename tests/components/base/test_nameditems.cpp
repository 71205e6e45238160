// Named collections: lookup by name, change events, copying items by property name, surviving
// the owner, and persistence as an object image.
#include "components/base/vovadeviru_props.h"
#include "components/base/zcsystem_nameditems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises named collections with two item classes whose published properties only partly
// overlap, so that copying by property name has something to match and something to skip. TNiItems
// creates items of the class it was constructed with, and Recorder logs the two collection events
// as text so that their order can be compared. The persistence tests write a collection to a
// stream, rewind it and read it into a second collection.
class TNiItem : public TZcNamedItem {
    QOR_CLASS(TNiItem)
public:
    explicit TNiItem(TCollection* c) : TZcNamedItem(c) {}
    int32_t Color = 0;
    std::string Note;
};

// Shares Name and Color with TNiItem.
class TNiOtherItem : public TZcNamedItem {
    QOR_CLASS(TNiOtherItem)
public:
    explicit TNiOtherItem(TCollection* c) : TZcNamedItem(c) {}
    int32_t Color = 0;
    int32_t Size = 3;
};

class TNiItems : public TZcNamedItems {
    QOR_CLASS(TNiItems)
public:
    // The item class is a parameter so that the same collection type can also hold TNiOtherItem.
    explicit TNiItems(TComponent* owner, TZcNamedItemClass cls = TNiItem::StaticClass())
        : TZcNamedItems(owner, cls)
    {}
    TNiItem* Add(const std::string& name, int32_t color)
    {
        // The cast is valid only while the collection creates TNiItem objects; a collection built
        // with another item class has to use TCollection::Add directly, as the assign test does.
        // The qualifier is needed because this Add hides the inherited one.
        auto* it = static_cast<TNiItem*>(TCollection::Add());
        it->Name = name;
        it->Color = color;
        return it;
    }
};

struct Recorder : TObject {
    std::vector<std::string> calls;
    void Changed(TObject* Sender) { calls.push_back(Sender ? "change" : "change(nil)"); }
    void ItemUpdated(TObject*, TCollectionItem* Item)
    {
        // A nil item means that the update concerns the collection as a whole.
        calls.push_back(Item ? "item " + static_cast<TZcNamedItem*>(Item)->Name : "item nil");
    }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TNiItem, TZcNamedItem, "TestNi")
{
    b.Str("Name", &TNiItem::Name, &TNiItem::Name);
    // A value equal to the declared default is left out of the written image, so the "Url" item
    // below has no Color line.
    b.Int("Color", &TNiItem::Color, &TNiItem::Color).Default(0);
    b.Str("Note", &TNiItem::Note, &TNiItem::Note);
}

QOR_IMPLEMENT_CLASS(TNiOtherItem, TZcNamedItem, "TestNi")
{
    b.Str("Name", &TNiOtherItem::Name, &TNiOtherItem::Name);
    b.Int("Color", &TNiOtherItem::Color, &TNiOtherItem::Color).Default(0);
    b.Int("Size", &TNiOtherItem::Size, &TNiOtherItem::Size).Default(3);
}

QOR_IMPLEMENT_CLASS(TNiItems, TZcNamedItems, "TestNi") {}

TEST(NamedItems, IndexOfNameIgnoresCaseAndTakesTheFirst)
{
    TNiItems items(nullptr);
    items.Add("Comment", 1);
    items.Add("String", 2);
    items.Add("string", 3);
    TNiItem* unnamed = items.Add("", 4);
    EXPECT_EQ(items.IndexOfName("COMMENT"), 0);
    EXPECT_EQ(items.IndexOfName("String"), 1);
    EXPECT_EQ(items.IndexOfName("Url"), -1);
    // The stored name counts, not the display name.
    EXPECT_NE(unnamed->GetDisplayName(), "");
    EXPECT_EQ(items.IndexOfName(unnamed->GetDisplayName()), -1);
    // An empty name is searched like any other and finds the item whose stored name is empty.
    EXPECT_EQ(items.IndexOfName(""), 3);
    EXPECT_EQ(items.IndexOf(unnamed), 3);
    TNiItems other(nullptr);
    // IndexOf compares identity, so an item of another collection is not found even though its
    // name and color match those of item 0.
    EXPECT_EQ(items.IndexOf(other.Add("Comment", 1)), -1);
}

TEST(NamedItems, DisplayNameIsTheName)
{
    TNiItems items(nullptr);
    TNiItem* it = items.Add("", 0);
    std::string inherited = it->GetDisplayName();
    it->SetDisplayName("Keyword");
    EXPECT_EQ(it->Name, "Keyword");
    EXPECT_EQ(it->GetDisplayName(), "Keyword");
    // Clearing the name brings back the inherited display text instead of showing an empty one.
    it->SetDisplayName("");
    EXPECT_EQ(it->GetDisplayName(), inherited);
}

TEST(NamedItems, UpdateFiresBothEventsInOrder)
{
    TNiItems items(nullptr);
    TNiItem* it = items.Add("Tag", 10);
    Recorder r;
    items.OnCollectionChange = MakeEvent(&r, &Recorder::Changed);
    items.OnItemUpdate = MakeEvent(&r, &Recorder::ItemUpdated);
    // The nil passed here does not reach the collection's handler as its sender: the log reads
    // "change", not "change(nil)".
    it->OnChange(nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"change", "item Tag"}));
    r.calls.clear();
    items.BeginUpdate();
    it->OnChange(nullptr);  // held back by the bracket
    items.Add("Param", 11);
    EXPECT_TRUE(r.calls.empty());
    // The two changes made inside the bracket come out as one pair of events, with a nil item
    // because no single item stands for both.
    items.EndUpdate();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"change", "item nil"}));
}

TEST(NamedItems, AssignCopiesTheSharedPropertiesByName)
{
    TNiItems a(nullptr);
    TNiItem* src = a.Add("Bold", 0xFF);
    src->Note = "n";
    TNiItems b(nullptr, TNiOtherItem::StaticClass());
    auto* dst = static_cast<TNiOtherItem*>(b.TCollection::Add());
    // Name and Color exist on both sides and are copied. Note has no counterpart in the target and
    // is skipped, and Size keeps its initial 3.
    dst->Assign(src);
    EXPECT_EQ(dst->Name, "Bold");
    EXPECT_EQ(dst->Color, 0xFF);
    EXPECT_EQ(dst->Size, 3);

    // The whole collection copies item by item the same way.
    TNiItems c(nullptr);
    c.Assign(&a);
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(static_cast<TNiItem*>(c.Items(0))->Note, "n");

    TStringList notAnItem;
    EXPECT_THROW(dst->Assign(&notAnItem), EConvertError);
}

TEST(NamedItems, OutlivesItsOwner)
{
    auto* owner = new TComponent(nullptr);
    auto* items = new TNiItems(owner);
    EXPECT_EQ(items->GetOwner(), owner);
    // The end of the owner clears the collection's reference to it but does not free the
    // collection, so the test deletes that itself.
    owner->Free();
    EXPECT_EQ(items->GetOwner(), nullptr);
    delete items;  // must not reach the old owner

    // The other order: the collection goes first and takes its notification with it, so the
    // owner's end reaches nothing freed.
    owner = new TComponent(nullptr);
    items = new TNiItems(owner);
    auto* second = new TNiItems(owner);
    delete items;
    owner->Free();
    EXPECT_EQ(second->GetOwner(), nullptr);
    delete second;
}

TEST(NamedItems, TextImageIsAHolderWithTheCollectionAsP)
{
    TNiItems items(nullptr);
    items.Add("Comment", 0x008000)->Note = "it's";
    items.Add("Url", 0);
    TMemoryStream ms;
    // The collection is written as property P of a holder object. 0x008000 appears as decimal
    // 32768, the quote in "it's" is doubled, and the empty Note of "Url" is omitted like its
    // default Color.
    WriteObjToTextStream(&ms, &items);
    std::string text(reinterpret_cast<const char*>(ms.Bytes().data()), ms.Bytes().size());
    EXPECT_EQ(text,
              "object TPersHolder\r\n"
              "  P = <\r\n"
              "    item\r\n"
              "      Name = 'Comment'\r\n"
              "      Color = 32768\r\n"
              "      Note = 'it''s'\r\n"
              "    end\r\n"
              "    item\r\n"
              "      Name = 'Url'\r\n"
              "    end>\r\n"
              "end\r\n");

    TNiItems back(nullptr);
    back.Add("Stale", 1);
    // Writing left the position at the end, so it has to go back to 0 before reading.
    ms.SetPosition(0);
    // Reading replaces the content, so "Stale" is gone and two items remain.
    ReadObjFromTextStream(&ms, &back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.IndexOfName("url"), 1);
    EXPECT_EQ(static_cast<TNiItem*>(back.Items(0))->Note, "it's");
    EXPECT_EQ(static_cast<TNiItem*>(back.Items(0))->Color, 0x008000);
}

TEST(NamedItems, StreamAndFilePersistence)
{
    TNiItems items(nullptr);
    for (int i = 0; i < 30; ++i) items.Add("Style" + std::to_string(i), i * 1000);
    TMemoryStream ms;
    items.SaveToStream(&ms);
    // TPF0 is the signature that opens a binary object image.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Bytes().data()), 4), "TPF0");
    ms.SetPosition(0);
    TNiItems back(nullptr);
    back.LoadFromStream(&ms);
    ASSERT_EQ(back.Count(), 30);
    EXPECT_EQ(static_cast<TNiItem*>(back.Items(29))->Color, 29000);

    std::string file = ::testing::TempDir() + "/k2_named.bin";
    items.SaveToFile(file);
    TNiItems fromFile(nullptr);
    fromFile.LoadFromFile(file);
    EXPECT_EQ(fromFile.IndexOfName("STYLE7"), 7);

    // A bad image raises and leaves no half-read surprise for the caller to crash on.
    TMemoryStream cut;
    // Only the first half of the bytes is copied, so the data runs out in the middle of the image
    // and the read raises.
    cut.WriteBuffer(ms.Bytes().data(), int64_t(ms.Bytes().size() / 2));
    cut.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(&cut), EReadError);
    EXPECT_THROW(back.LoadFromFile(::testing::TempDir() + "/k2_none.bin"), EFOpenError);
}
