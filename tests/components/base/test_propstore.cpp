// The property store's data: chosen properties of an owner's components written by group and
// read back through a name filter, with nothing changed by data that is damaged or refused.
#include "components/base/zcsystem_options.h"
#include "components/base/zcsystem_propstore.h"
#include "platform/classes/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how listed properties of an owner's components are written to a stream by group and put
// back, with lists that changed, images holding children, cut data and refused values. A typical
// test fills a Fixture, saves it with storedData, overwrites it with other values, reads through
// Reading and compares the one-line text from state(). Reading passes ReadStoredProps a handler
// that records each message and answers with its handle flag, which decides between skipping a
// refused value and undoing the whole read. TStOther publishes Count as a text, so that its data
// holds a value TStComp cannot take.
class TStComp : public TComponent {
    QOR_CLASS(TStComp)
public:
    explicit TStComp(TComponent* owner) : TComponent(owner) {}
    std::string Text;
    bool Flag = false;
    int32_t Count = 0;
    // Offers all owned components to the writer. Without this override the children test would
    // have no child in the stored image to ignore.
    void GetChildren(const TGetChildProc& Proc, TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
    }
};

// Publishes Count as a text: its stored values are refused by TStComp.
class TStOther : public TComponent {
    QOR_CLASS(TStOther)
public:
    explicit TStOther(TComponent* owner) : TComponent(owner) {}
    std::string Text;
    bool Flag = false;
    std::string Count;
};

class TStOwner : public TComponent {
    QOR_CLASS(TStOwner)
public:
    explicit TStOwner(TComponent* owner) : TComponent(owner) {}
    std::string Title;
};

// Each line names a property as component and property joined by a dot, or as the property alone
// when it belongs to Owner itself.
std::string storedData(TComponent* Owner, const std::vector<std::string>& Lines)
{
    TStringList list;
    for (const std::string& l : Lines) list.Add(l);
    TStringStream out;
    WriteStoredProps(&out, Owner, &list, nullptr);
    return out.DataString();
}

// Reads Data into Owner with the list; the handler's answers and the messages it saw.
struct Reading {
    // The answer given for every refused value: true skips that value and goes on, false ends the
    // read with an error and restores the old state.
    bool handle = false;
    std::vector<std::string> messages;
    void read(TComponent* Owner, const std::vector<std::string>& Lines, const std::string& Data)
    {
        TStringList list;
        for (const std::string& l : Lines) list.Add(l);
        TStringStream in(Data);
        ReadStoredProps(&in, Owner, &list, nullptr, [this](const std::string& m) {
            // Messages pile up over several reads with the same object, because nothing clears
            // them.
            messages.push_back(m);
            return handle;
        });
    }
};

// An owner "Form1" with two components.
struct Fixture {
    // Has to stay declared before the two components: members are initialised in declaration
    // order, and both initialisers hand &owner to a constructor.
    TStOwner owner{nullptr};
    TStComp* edit1 = new TStComp(&owner);
    TStComp* edit2 = new TStComp(&owner);
    Fixture()
    {
        owner.SetName("Form1");
        edit1->SetName("Edit1");
        edit2->SetName("Edit2");
    }
    void set(const std::string& title, const std::string& t1, int c1, bool f1, const std::string& t2)
    {
        owner.Title = title;
        edit1->Text = t1;
        edit1->Count = c1;
        edit1->Flag = f1;
        edit2->Text = t2;
    }
    // Order is title, Edit1's text, count and flag, then Edit2's text, for example "x|y|9|0|z".
    // Edit2's own Count and Flag do not appear, so a change to them would go unnoticed here.
    std::string state() const
    {
        return owner.Title + "|" + edit1->Text + "|" + std::to_string(edit1->Count) + "|" +
               (edit1->Flag ? "1" : "0") + "|" + edit2->Text;
    }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TStComp, TComponent, "TestSt")
{
    b.Str("Text", &TStComp::Text, &TStComp::Text);
    // Flag is the one property here with a declared default, which matters when a refused read has
    // to bring back a false.
    b.Bool("Flag", &TStComp::Flag, &TStComp::Flag).Default(0);
    b.Int("Count", &TStComp::Count, &TStComp::Count);
}
QOR_IMPLEMENT_CLASS(TStOther, TComponent, "TestSt")
{
    b.Str("Text", &TStOther::Text, &TStOther::Text);
    b.Bool("Flag", &TStOther::Flag, &TStOther::Flag).Default(0);
    b.Str("Count", &TStOther::Count, &TStOther::Count);
}
QOR_IMPLEMENT_CLASS(TStOwner, TComponent, "TestSt") { b.Str("Title", &TStOwner::Title, &TStOwner::Title); }

TEST(PropStoreData, GroupsOfTheListAndTheComponentsTheyName)
{
    TStringList list;
    list.SetText("Edit1.Text\nEdit1.Count\n  \nTitle\nEdit1.Flag\nForm2.Edit9.Text\n");
    const auto groups = StoredPropGroups(&list);
    // Neighbouring lines for the same component share a group and the blank line is dropped. Edit1
    // comes up again after Title and opens a new group, so the order of the list is kept: Edit1,
    // the owner, Edit1, Form2.Edit9.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].ComponentName, "Edit1");
    EXPECT_EQ(groups[0].PropNames, (std::vector<std::string>{"Text", "Count"}));
    EXPECT_EQ(groups[1].ComponentName, "");
    EXPECT_EQ(groups[2].PropNames, (std::vector<std::string>{"Flag"}));
    // The split is at the last dot, so what precedes it may itself be a qualified name.
    EXPECT_EQ(groups[3].ComponentName, "Form2.Edit9");

    Fixture f;
    TStComp elsewhere(nullptr);
    std::vector<std::string> asked;
    // Notes each name it is asked for, so the test can check both whether and in which order the
    // outside lookup is used.
    auto global = [&](const std::string& n) -> TComponent* {
        asked.push_back(n);
        return n == "Edit9" ? &elsewhere : nullptr;
    };
    EXPECT_EQ(FindStoredPropComponent(&f.owner, "", global), &f.owner);
    EXPECT_EQ(FindStoredPropComponent(&f.owner, "edit2", global), f.edit2);
    // The owner and its own components are found without asking outside.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(FindStoredPropComponent(&f.owner, "Edit9", global), &elsewhere);
    // The name is tried with the owner's name in front first, and bare only after that fails.
    EXPECT_EQ(asked, (std::vector<std::string>{"Form1.Edit9", "Edit9"}));
}

TEST(PropStoreData, ListedPropertiesComeBackAndNothingElse)
{
    Fixture f;
    f.set("Title A", "one", 5, true, "two");
    const std::vector<std::string> list{"Edit1.Text", "Edit1.Count", "Title", "Edit2.Text"};
    const std::string data = storedData(&f.owner, list);
    // Every value is replaced before the read, so whatever matches the saved state afterwards must
    // have come from the data.
    f.set("x", "y", 9, false, "z");
    Reading r;
    r.read(&f.owner, list, data);
    EXPECT_EQ(f.state(), "Title A|one|5|0|two");  // Flag was not listed
    EXPECT_TRUE(r.messages.empty());
}

TEST(PropStoreData, ListChangedSinceTheSave)
{
    Fixture f;
    f.set("T", "one", 5, true, "two");
    const std::string data = storedData(&f.owner, {"Edit1.Text", "Gone.Text", "Edit2.Text"});

    // A component that was missing at the save gets nothing; the groups after it still do.
    auto* gone = new TStComp(&f.owner);
    gone->SetName("Gone");
    gone->Text = "kept";
    f.set("x", "y", 9, false, "z");
    Reading r;
    r.read(&f.owner, {"Edit1.Text", "Gone.Text", "Edit2.Text"}, data);
    EXPECT_EQ(f.state(), "x|one|9|0|two");
    EXPECT_EQ(gone->Text, "kept");

    // A property the stored group does not name is left alone; moved groups still match.
    f.set("x", "y", 9, false, "z");
    r.read(&f.owner, {"Edit2.Text", "Edit1.Count", "Edit1.Text"}, data);
    EXPECT_EQ(f.state(), "x|one|9|0|two");

    // Only the listed properties of a stored group are applied.
    f.set("x", "y", 9, false, "z");
    // Saving an empty list still gives data that can be read; it has no group to match
    // Edit1.Count, so nothing changes.
    r.read(&f.owner, {"Edit1.Count"}, storedData(&f.owner, {}));
    EXPECT_EQ(f.state(), "x|y|9|0|z");
    // Uses a fixture of its own, so preparing the data leaves f as it was.
    const std::string both = [&] {
        Fixture g;
        g.set("", "stored", 7, false, "");
        return storedData(&g.owner, {"Edit1.Text", "Edit1.Count"});
    }();
    r.read(&f.owner, {"Edit1.Count"}, both);
    // The data also holds the text "stored", but only Count is on the reading list, so only the 7
    // arrives.
    EXPECT_EQ(f.state(), "x|y|7|0|z");
}

TEST(PropStoreData, ChildrenInTheStoredImageAreNeverRead)
{
    Fixture f;
    auto* child = new TStComp(f.edit1);
    child->SetName("Sub");
    child->Text = "child";
    f.edit1->Text = "one";
    const std::string data = storedData(&f.owner, {"Edit1.Text"});
    EXPECT_NE(data.find("child"), std::string::npos);  // the writer takes the children along

    child->Text = "changed";
    f.edit1->Text = "y";
    Reading r;
    r.read(&f.owner, {"Edit1.Text"}, data);
    EXPECT_EQ(f.edit1->Text, "one");
    EXPECT_EQ(child->Text, "changed");
    // A reader that went on into the children could also have created a second one; the count
    // rules that out.
    EXPECT_EQ(f.edit1->ComponentCount(), 1);
}

TEST(PropStoreData, DamagedDataChangesNothing)
{
    Fixture f;
    f.set("Title A", "one", 5, true, "two");
    const std::vector<std::string> list{"Edit1.Text", "Edit1.Count", "Edit1.Flag", "Title", "Edit2.Text"};
    const std::string data = storedData(&f.owner, list);
    Reading r;
    r.handle = true;  // even with every error handled
    for (size_t n = 0; n < data.size(); ++n) {
        f.set("x", "y", 9, false, "z");
        // A cut stream raises even though the handler accepts everything: the handler covers
        // refused values, not broken data.
        EXPECT_THROW(r.read(&f.owner, list, data.substr(0, n)), EReadError) << n;
        EXPECT_EQ(f.state(), "x|y|9|0|z") << "cut at " << n;
    }
    // A byte count past the end of the data.
    std::string huge = data;
    // The image's byte count is the four bytes just before its signature. With the low byte first,
    // offset 3 is the highest byte, so 0x7f there claims more than two billion bytes.
    const size_t count = huge.find("TPF0") - 4;
    huge[count + 3] = '\x7f';
    EXPECT_THROW(r.read(&f.owner, list, huge), EReadError);
    EXPECT_EQ(f.state(), "x|y|9|0|z");
}

TEST(PropStoreData, ARefusedValueEitherIsSkippedOrPutsEverythingBack)
{
    // Stored by a build where Edit1 published Count as a text.
    TStOwner other(nullptr);
    other.SetName("Form1");
    auto* e1 = new TStOther(&other);
    e1->SetName("Edit1");
    e1->Text = "one";
    e1->Flag = true;
    e1->Count = "many";
    auto* e2 = new TStComp(&other);
    e2->SetName("Edit2");
    e2->Text = "two";
    // The refused Edit1.Count comes last, after three acceptable values, so stopping there has
    // earlier changes to undo.
    const std::vector<std::string> list{"Edit2.Text", "Edit1.Text", "Edit1.Flag", "Edit1.Count"};
    const std::string data = storedData(&other, list);

    Fixture f;
    f.set("x", "y", 9, false, "z");
    Reading stop;
    EXPECT_THROW(stop.read(&f.owner, list, data), EReadError);
    ASSERT_EQ(stop.messages.size(), 1u);
    EXPECT_NE(stop.messages[0].find("Edit1.Count"), std::string::npos);
    EXPECT_EQ(f.state(), "x|y|9|0|z");  // Flag was at its default before: back to it

    Reading skip;
    skip.handle = true;
    skip.read(&f.owner, list, data);
    EXPECT_EQ(skip.messages.size(), 1u);
    // Only Count keeps its old 9; the values before it are applied.
    EXPECT_EQ(f.state(), "x|one|9|1|two");
}

TEST(PropStoreData, HexadecimalTextOfTheIniForm)
{
    std::string bytes;
    // Multiplying by 37 spreads the bytes over the whole range: 0, 37 and 74 are 00, 25 and 4A in
    // hexadecimal, the start of the first line.
    for (int i = 0; i < 70; ++i) bytes += char(i * 37);
    TStringList lines;
    BufferToText(bytes.data(), int(bytes.size()), &lines);
    // 32 bytes per line at two digits each give 64 characters, so 70 bytes take two full lines and
    // one of 6 bytes.
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Get(0).size(), 64u);
    EXPECT_EQ(lines.Get(0).substr(0, 6), "00254A");
    TStringStream back;
    TextToStream(&lines, &back);
    EXPECT_EQ(back.DataString(), bytes);

    // A character that is no hexadecimal digit, an odd number of digits, and a blank inside the
    // line.
    for (const char* bad : {"0G", "ABC", "12 4"}) {
        TStringList l;
        l.Add("00FF");
        l.Add(bad);
        TStringStream out;
        EXPECT_THROW(TextToStream(&l, &out), EReadError) << bad;
        // The valid first line must not have been written either, so the output may only be
        // touched once all lines are known to decode.
        EXPECT_EQ(out.Size(), 0) << bad;
    }
}
