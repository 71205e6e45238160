// Feeds arbitrary bytes to the property store's reader. Any input must end in an exception
// with every property as it was, or in a read that applied values: never a crash, a hang or a
// huge allocation.
#include "components/base/zcsystem_propstore.h"
#include "platform/classes/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
class TFuzzComp : public TComponent {
    QOR_CLASS(TFuzzComp)
public:
    explicit TFuzzComp(TComponent* owner) : TComponent(owner) {}
    std::string Text = "text";
    bool Flag = false;
    int32_t Count = 3;
    // The component owns this list for its whole life: the destructor deletes it, and SetLines
    // copies into it with Assign instead of taking over the caller's pointer, which would lead to
    // a double delete.
    TStringList* Lines = new TStringList;
    ~TFuzzComp() override { delete Lines; }
    TStringList* GetLines() const { return Lines; }
    void SetLines(TStringList* l) { Lines->Assign(l); }
};

// Flattens the owner's components into one comparable string; a fresh Edit1 gives
// "Edit1|text|0|3|" and a line break, and the component count ends the text. The cast is
// unchecked, so the owner may hold only TFuzzComp objects.
std::string state(TComponent* owner)
{
    std::string s;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* c = static_cast<TFuzzComp*>(owner->Components(i));
        s += c->GetName() + "|" + c->Text + "|" + (c->Flag ? "1" : "0") + "|" + std::to_string(c->Count) +
             "|" + c->Lines->Text() + "\n";
    }
    return s + std::to_string(owner->ComponentCount());
}
}  // namespace

QOR_IMPLEMENT_CLASS(TFuzzComp, TComponent, "Fuzz")
{
    b.Str("Text", &TFuzzComp::Text, &TFuzzComp::Text);
    b.Bool("Flag", &TFuzzComp::Flag, &TFuzzComp::Flag).Default(0);
    b.Int("Count", &TFuzzComp::Count, &TFuzzComp::Count);
    b.Obj("Lines", &TFuzzComp::GetLines, &TFuzzComp::SetLines, &TStringList::StaticClass);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TComponent owner(nullptr);
    owner.SetName("Form1");
    // The owner frees these components when it goes out of scope.
    for (const char* name : {"Edit1", "Edit2", "Gone"}) (new TFuzzComp(&owner))->SetName(name);
    TStringList list;
    // Edit2.Flag, Edit2.Lines and most of Gone are left unlisted, yet the snapshot still covers
    // them.
    list.SetText("Edit1.Text\nEdit1.Flag\nEdit1.Count\nEdit1.Lines\nGone.Text\nEdit2.Text\nEdit2.Count\n");
    const std::string before = state(&owner);
    TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ReadStoredProps(&in, &owner, &list, nullptr, nullptr);
    } catch (const Exception&) {
        // Compared only after an exception, since a successful read may change values.
        if (state(&owner) != before) std::abort();
    }
    return 0;
}
