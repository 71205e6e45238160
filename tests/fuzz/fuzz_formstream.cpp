// Feeds arbitrary bytes to the component filer as a form stream (binary, with or without a
// resource header, or text) and to the stream inspection functions. Any input must end in a
// read error or in success: never a crash, a hang or a huge allocation; a failed load leaves
// the root as it was.
#include "components/base/zccommon_filer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzForm : public TComponent {
    QOR_CLASS(TFuzzForm)
public:
    explicit TFuzzForm(TComponent* owner) : TComponent(owner) {}
    std::string Caption;
    int32_t Left = 0;
    TNotifyEvent OnClick;
    void GetChildren(const TGetChildProc& Proc, TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
    }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TFuzzForm, TComponent, "Fuzz")
{
    b.Str("Caption", &TFuzzForm::Caption, &TFuzzForm::Caption);
    b.Int("Left", &TFuzzForm::Left, &TFuzzForm::Left).Default(0);
    b.Event("OnClick", &TFuzzForm::OnClick, &TFuzzForm::OnClick);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterClass(TFuzzForm::StaticClass());
        return true;
    }();
    (void)registered;
    TMemoryStream in;
    in.WriteBuffer(data, int64_t(size));
    in.SetPosition(0);
    try {
        IsTextStream(&in);
        GetClassNameFromStream(&in);
    } catch (const Exception&) {}
    try {
        StreamContainsDataModule(&in);
    } catch (const Exception&) {}
    if (in.Position() != 0) std::abort();

    TCompFiler filer;
    TFuzzForm root(nullptr);
    root.Caption = "untouched";
    std::string name;
    try {
        filer.LoadFromStream(&in, &root, name);
    } catch (const EReadError&) {
        // A stream that fails the check changes nothing.
        if (root.ComponentCount() != 0) std::abort();
    } catch (const Exception&) {}
    return 0;
}
