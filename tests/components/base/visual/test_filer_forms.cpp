// The component filer making forms and data modules from streams: a run-time form saved and
// made again with its controls and handler names; a data module stream makes a data module;
// a bad stream makes nothing.
#include "components/base/zccommon_filer.h"
#include "platform/visual/forms.h"
#include "platform/visual/published.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

#include "tests/visual_app.h"

#include <memory>

namespace {

class FilerForms : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        RegisterVisualClasses();
    }
};

TEST_F(FilerForms, RunTimeFormIsMadeAgainFromItsStream)
{
    TCompFiler saver;
    std::unique_ptr<TForm> f(new TForm(nullptr));
    f->SetName("Form2");
    f->SetCaption("Made at run time");
    f->SetBounds(0, 0, 240, 120);
    auto* b = new TButton(f.get());
    b->SetName("Button1");
    b->SetParent(f.get());
    b->SetBounds(16, 16, 90, 28);
    b->SetCaption("Press");
    // The handler is not a real method but a number that the saver hands out for the name. The
    // saver must therefore be the filer that writes the form, since it holds the name behind the
    // number.
    b->OnClick = TNotifyEvent(TMethod::Numbered(saver.AddEvent("Button1Click")));
    auto* e = new TEdit(f.get());
    e->SetName("Edit1");
    e->SetParent(f.get());
    e->SetBounds(16, 56, 160, 24);
    e->SetText("kept");
    TMemoryStream ms;
    saver.SaveToStream(&ms, f.get());
    // The first form is gone before loading, so the lookup by name below can only find the new
    // one.
    f.reset();

    // Writing left the stream at its end; without this the loader would find nothing to read.
    ms.SetPosition(0);
    TCompFiler loader;
    loader.UseGlobalFind = true;
    std::unique_ptr<TComponent> c(loader.CreateFromStream(&ms, TForm::StaticClass(), false));
    auto* g = dynamic_cast<TForm*>(c.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetName(), "Form2");
    // The class name in the stream is formed from the component's name, "Form2" to "TForm2",
    // although the object was a plain TForm.
    EXPECT_EQ(loader.RootClassName, "TForm2");
    EXPECT_EQ(g->GetCaption(), "Made at run time");
    EXPECT_EQ(TCompFiler::GlobalFindCompWithoutDesigned("form2"), g);
    auto* b2 = dynamic_cast<TButton*>(g->FindComponent("Button1"));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->GetParent(), g);
    // The loader numbers events in its own table, so the test compares the name behind the number
    // and not the number itself.
    EXPECT_EQ(loader.EventNameByID(int(b2->OnClick.Number())), "Button1Click");
    EXPECT_EQ(dynamic_cast<TEdit*>(g->FindComponent("Edit1"))->GetText(), "kept");
    SaveScreenshot(g, "TCompFiler_form");

    // Made for a designer: designing, and then not found by the lookup that skips those.
    ms.SetPosition(0);
    // The stream is read a second time while the first copy, with the same name, is still alive.
    std::unique_ptr<TComponent> d(loader.CreateFromStream(&ms, TForm::StaticClass(), true));
    EXPECT_TRUE(d->ComponentState() & csDesigning);
}

TEST_F(FilerForms, DataModuleStreamMakesADataModule)
{
    std::unique_ptr<TDataModule> m(new TDataModule(nullptr));
    m->SetName("Data2");
    m->DesignOffset = {10, 20};
    TCompFiler saver;
    TMemoryStream ms;
    saver.SaveToStream(&ms, m.get());
    m.reset();
    ms.SetPosition(0);
    // The check is made between rewinding and loading, so it must put the position back; the load
    // below relies on that.
    EXPECT_TRUE(StreamContainsDataModule(&ms));
    TCompFiler loader;
    // The form class passed in does not win over the stream: the result is a data module.
    std::unique_ptr<TComponent> c(loader.CreateFromStream(&ms, TForm::StaticClass(), false));
    auto* d = dynamic_cast<TDataModule*>(c.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DesignOffset, (TPoint{10, 20}));
}

TEST_F(FilerForms, BadStreamMakesNoForm)
{
    // The count of forms before the attempts is the measure for a form left behind by a failed
    // load.
    int forms = Screen->FormCount();
    const std::string bad = "object Form2: TForm2\r\n  object B: TNoSuchButton\r\n  end\r\nend\r\n";
    TMemoryStream ms;
    ms.WriteBuffer(bad.data(), int64_t(bad.size()));
    ms.SetPosition(0);
    TCompFiler loader;
    EXPECT_THROW(loader.CreateFromStream(&ms, TForm::StaticClass(), false), EClassNotFound);
    EXPECT_EQ(Screen->FormCount(), forms);
    // A property of the wrong kind fails late: the form is freed all the same.
    const std::string late =
        "object Form2: TForm2\r\n  object A: TButton\r\n  end\r\n"
        "  object B: TButton\r\n    Caption = 12\r\n  end\r\nend\r\n";
    TMemoryStream ms2;
    ms2.WriteBuffer(late.data(), int64_t(late.size()));
    ms2.SetPosition(0);
    // The same loader is used again after its first failure, so an exception must not leave it
    // unusable.
    EXPECT_THROW(loader.CreateFromStream(&ms2, TForm::StaticClass(), false), EReadError);
    EXPECT_EQ(Screen->FormCount(), forms);
}

}  // namespace
