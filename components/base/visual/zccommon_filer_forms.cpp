// The parts of the component filer that make forms and data modules (windowed build only).
#include "components/base/visual/zccommon_forms.h"
#include "components/base/zccommon_filer.h"
#include "components/base/zcsystem_classreg.h"
#include "platform/visual/forms.h"

namespace {

TComponent* findWithoutDesigned(TObject*, const std::string& Name)
{
    return TCompFiler::GlobalFindCompWithoutDesigned(Name);
}

}  // namespace

TComponent* TCompFiler::GlobalFindCompWithoutDesigned(const std::string& Name)
{
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (SameText(f->GetName(), Name) && !(f->ComponentState() & csDesigning)) return f;
    }
    for (int i = 0; i < Screen->DataModuleCount(); ++i) {
        TDataModule* d = Screen->DataModules(i);
        if (SameText(d->GetName(), Name) && !(d->ComponentState() & csDesigning)) return d;
    }
    return nullptr;
}

TComponent* TCompFiler::CreateFromStream(TStream* Stream, TClass FormClass, bool Design)
{
    TMemoryStream image;
    FormStreamImage(Stream, image);
    // Checked before anything is made: a bad stream makes no form.
    CheckFormStream(&image);
    TComponent* c =
        StreamContainsDataModule(&image)
            ? static_cast<TComponent*>(CreateDataModuleWithClass(TDataModule::StaticClass()))
            : static_cast<TComponent*>(CreateFormWithClass(FormClass ? FormClass : TForm::StaticClass()));
    bool findInstalled = false;
    try {
        if (Design) c->SetDesigning(true);
        if (UseGlobalFind) findInstalled = SetFindGlobalCompProc(&findWithoutDesigned, this);
        std::string name;
        DoLoadFromStream(&image, c, name);
        // A form being designed keeps its name while reading: it takes the stream's now.
        if (Design && !name.empty() && c->GetName() != name) c->SetName(name);
    } catch (...) {
        if (findInstalled) RemoveFindGlobalCompProc();
        c->Free();
        throw;
    }
    if (findInstalled) RemoveFindGlobalCompProc();
    return c;
}

TComponent* TCompFiler::CreateFromFile(const std::string& FileName, TClass FormClass, bool Design)
{
    TFileStream f(FileName, DefaultOpenMode);
    return CreateFromStream(&f, FormClass, Design);
}
