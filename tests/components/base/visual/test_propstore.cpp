// The property store on forms and data modules: values and the window placement survive a
// restart through the registry and through an INI file; damaged values change nothing.

#include "visual_app.h"

#include "components/base/visual/zccommon_propstore.h"
#include "platform/classes/inifiles.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// An edit box that publishes its text.
class TStoredEdit : public TEdit {
    QOR_CLASS(TStoredEdit)
public:
    using TEdit::TEdit;
    std::string Text() const { return GetText(); }
};

std::string tempFile(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A form "StoreForm" with an edit box and a store keeping its text and the form's width.
struct StoreForm {
    TForm* form = new TForm(nullptr);
    TStoredEdit* edit = new TStoredEdit(form);
    TZcPropStore* store = new TZcPropStore(form);
    explicit StoreForm(bool ini = false)
    {
        form->SetName("StoreForm");
        edit->SetName("Edit1");
        edit->SetParent(form);
        edit->SetBounds(10, 10, 160, 24);
        store->SetName("Store1");
        store->GetPropList()->SetText("Edit1.Text\nWidth\n");
        if (ini) {
            store->SetUseIniFile(true);
            store->SetIniFile(tempFile("store.ini"));
            store->SetIniSection("StoreForm");
        }
    }
    ~StoreForm() { form->Free(); }
};

int loadedEvents = 0;
void countLoaded(TObject*) { ++loadedEvents; }
struct Handlers : TObject {
    int closeQueries = 0, destroys = 0;
    void closeQuery(TObject*, bool& CanClose)
    {
        ++closeQueries;
        CanClose = true;
    }
    void destroyed(TObject*) { ++destroys; }
    void processLoad(TObject*, bool& Processed) { Processed = true; }
    void loaded(TObject* S) { countLoaded(S); }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TStoredEdit, TEdit, "TestStore")
{
    b.Str("Text", &TStoredEdit::Text, &TStoredEdit::SetText);
}

class PropStore : public VisualTest {};

TEST_F(PropStore, TextWidthAndPlaceSurviveARestart)
{
    for (bool ini : {false, true}) {
        int left = 0, top = 0;
        {
            StoreForm f(ini);
            f.store->Loaded();  // nothing stored yet: the form keeps what it has
            f.form->SetBounds(120, 90, 300, 140);
            f.edit->SetText("remembered text");
            f.form->Show();
            qorTestApp()->processEvents();
            SaveScreenshot(f.form, ini ? "TZcPropStore_ini" : "TZcPropStore_registry");
            left = f.form->GetLeft();  // where the shown frame is
            top = f.form->GetTop();
            f.form->Close();  // asks the store's close query: saved
            qorTestApp()->processEvents();
        }
        StoreForm again(ini);
        again.form->SetBounds(0, 0, 200, 100);
        again.store->Loaded();
        EXPECT_EQ(again.edit->GetText(), "remembered text") << ini;
        EXPECT_EQ(again.form->GetWidth(), 300) << ini;
        EXPECT_EQ(again.form->GetLeft(), left) << ini;  // the placement
        EXPECT_EQ(again.form->GetTop(), top) << ini;
        EXPECT_NE(left, 0);
    }
    const std::string ini = fileText(tempFile("store.ini"));
    EXPECT_NE(ini.find("[StoreForm]"), std::string::npos);
    EXPECT_NE(ini.find("54504630"), std::string::npos) << ini;  // "TPF0" in hexadecimal
}

TEST_F(PropStore, ADamagedIniSectionChangesNothing)
{
    {
        StoreForm f(true);
        f.edit->SetText("good");
        f.store->Save();
    }
    // Cut the first stored line short.
    TIniFile file(tempFile("store.ini"));
    TStringList lines;
    file.ReadSectionLines("StoreForm", &lines);
    ASSERT_GT(lines.Count(), 1);
    lines.Put(0, lines.Get(0).substr(0, 40));
    file.WriteSectionLines("StoreForm", &lines);

    qor::platform::ScriptedUiService ui;
    qor::platform::setUiService(&ui);
    StoreForm f(true);
    f.edit->SetText("before");
    f.store->Load();  // IgnoreErrors: silent
    EXPECT_EQ(f.edit->GetText(), "before");
    EXPECT_EQ(ui.callCount(), 0u);

    f.store->SetIgnoreErrors(false);
    f.store->Load();
    EXPECT_EQ(f.edit->GetText(), "before");
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "Error reading properties");
    EXPECT_EQ(ui.calls()[0].flags & 0xF, unsigned(qor::platform::MB_OKCANCEL));
    qor::platform::setUiService(nullptr);
}

TEST_F(PropStore, HandlersAndTheChainOfTheOwnersEvents)
{
    Handlers h;
    loadedEvents = 0;
    {
        StoreForm f;
        f.form->OnCloseQuery.Bind(&h, &Handlers::closeQuery);
        f.edit->SetText("stored");
        f.store->OnLoadChanges.Bind(&h, &Handlers::processLoad);
        f.store->OnChangesLoaded.Bind(&h, &Handlers::loaded);
        f.store->HookOnClose();
        f.store->HookOnClose();  // a second hook keeps the first old handler
        f.form->Show();
        f.form->Close();
        EXPECT_EQ(h.closeQueries, 1);

        // A handler that did the work itself: the store loads nothing, but the end event fires.
        f.edit->SetText("changed");
        f.store->Load();
        EXPECT_EQ(f.edit->GetText(), "changed");
        EXPECT_EQ(loadedEvents, 1);

        // The store going first gives the form its own handler back.
        f.store->Free();
        f.form->Close();
        EXPECT_EQ(h.closeQueries, 2);
    }

    // A data module saves when it is destroyed, after its own handler.
    auto* module = new TDataModule(nullptr);
    module->SetName("StoreModule");
    module->OnDestroy.Bind(&h, &Handlers::destroyed);
    auto* edit = new TStoredEdit(module);
    edit->SetName("Edit1");
    edit->SetText("module text");
    auto* store = new TZcPropStore(module);
    store->SetName("Store1");
    store->GetPropList()->SetText("Edit1.Text");
    store->Loaded();
    module->Free();
    EXPECT_EQ(h.destroys, 1);

    module = new TDataModule(nullptr);
    module->SetName("StoreModule");
    edit = new TStoredEdit(module);
    edit->SetName("Edit1");
    store = new TZcPropStore(module);
    store->SetName("Store1");
    store->GetPropList()->SetText("Edit1.Text");
    store->Loaded();
    EXPECT_EQ(edit->GetText(), "module text");
    EXPECT_EQ(store->GetKey(), "StoreModule\\Store1");
    module->Free();
}
