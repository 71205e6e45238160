// The dialog components: running the form, handing it the settings, taking back what the
// person chose, and the state record in a stream and in the registry.
#include "shell/sxdialogs.h"

#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"
#include "shell/sxmodalform.h"
#include "shell/sxshconsts.h"

#include <QWidget>
#include <QtEndian>

#include <cstring>

// The defaults declared here equal the initial values of the fields in the header (-1 for both
// sizes). Change the two together, or a form file and a new component will disagree about what an
// unset property means.
QOR_IMPLEMENT_CLASS(TSxDialog, TComponent, "FSxOpenDlg")
{
    b.Int("FormWidth", &TSxDialog::GetFormWidth, &TSxDialog::SetFormWidth).Default(-1);
    b.Int("FormHeight", &TSxDialog::GetFormHeight, &TSxDialog::SetFormHeight).Default(-1);
    b.Str("Title", &TSxDialog::GetTitle, &TSxDialog::SetTitle);
    b.Event("OnInitialized", &TSxDialog::OnInitialized, &TSxDialog::OnInitialized);
    b.Event("OnFormShow", &TSxDialog::OnFormShow, &TSxDialog::OnFormShow);
    b.Event("OnFormClose", &TSxDialog::OnFormClose, &TSxDialog::OnFormClose);
}
QOR_IMPLEMENT_CLASS(TSxFileDlg, TSxDialog, "FSxOpenDlg")
{
    // Options has no declared default because the starting value depends on the class: 0 in
    // TSxFileDlg, SxFileDlgDefaultOptions in the open and save dialogs.
    b.Int("Options", &TSxFileDlg::GetOptions, &TSxFileDlg::SetOptions);
    b.Str("DefaultExt", &TSxFileDlg::GetDefaultExt, &TSxFileDlg::SetDefaultExt);
    b.Str("Filter", &TSxFileDlg::GetFilter, &TSxFileDlg::SetFilter);
    b.Int("FilterIndex", &TSxFileDlg::GetFilterIndex, &TSxFileDlg::SetFilterIndex).Default(1);
    b.Int("HelpContext", &TSxFileDlg::GetHelpContext, &TSxFileDlg::SetHelpContext).Default(0);
    b.Str("InitialDir", &TSxFileDlg::GetInitialDir, &TSxFileDlg::SetInitialDir);
    b.Int("FormSplitterPos", &TSxFileDlg::GetFormSplitterPos, &TSxFileDlg::SetFormSplitterPos).Default(-1);
    b.Event("OnFolderChanged", &TSxFileDlg::OnFolderChanged, &TSxFileDlg::OnFolderChanged);
    b.Event("OnSelectionChanged", &TSxFileDlg::OnSelectionChanged, &TSxFileDlg::OnSelectionChanged);
    b.Event("OnTypeChanged", &TSxFileDlg::OnTypeChanged, &TSxFileDlg::OnTypeChanged);
}
QOR_IMPLEMENT_CLASS(TSxCustomOpenDlg, TSxFileDlg, "FSxOpenDlg") {}
QOR_IMPLEMENT_CLASS(TSxCustomSaveDlg, TSxFileDlg, "FSxOpenDlg") {}
QOR_IMPLEMENT_CLASS(TSxOpenDlg, TSxCustomOpenDlg, "FSxOpenDlg") {}
QOR_IMPLEMENT_CLASS(TSxSaveDlg, TSxCustomSaveDlg, "FSxOpenDlg") {}

namespace {
// The longest state value the registry read accepts.
constexpr int MaxStateBytes = 128;

// The number is put together from little-endian bytes, so a record reads the same on any machine:
// 80 02 00 00 gives 640, and FF FF FF FF gives -1, the "form's own" size.
int32_t readInt32(TStream* S)
{
    uint8_t b[4];
    S->ReadBuffer(b, 4);
    return qFromLittleEndian<int32_t>(b);
}

uint8_t readByte(TStream* S)
{
    uint8_t b = 0;
    S->ReadBuffer(&b, 1);
    return b;
}

void writeInt32(TStream* S, int32_t V)
{
    uint8_t b[4];
    qToLittleEndian<int32_t>(V, b);
    S->WriteBuffer(b, 4);
}

void writeByte(TStream* S, uint8_t V) { S->WriteBuffer(&V, 1); }
}  // namespace

// ---- TSxDialog ---------------------------------------------------------------------------------

TSxDialog::TSxDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TSxDialog::Execute()
{
    // This throw stands before the try block, so a nested call, say from an event handler while
    // the form is up, leaves the flag of the outer run set.
    if (executing_) throw Exception(ClassName() + " already executing");
    executing_ = true;
    try {
        const bool result = DoExecute();
        executing_ = false;
        return result;
    } catch (...) {
        // The flag is cleared on failure as well; otherwise one exception would block every later
        // Execute of this component.
        executing_ = false;
        throw;
    }
}

// The base has no form to run, so a descendant must override this, as TSxFileDlg does.
bool TSxDialog::DoExecute() { throw EAbstractError("Abstract error"); }

void TSxDialog::DoInitialized()
{
    if (OnInitialized) OnInitialized(this);
}

// The order must match WriteStateToStream, as the record has no header or field names. Fields are
// set one at a time, so an exception halfway keeps those already read.
void TSxDialog::ReadStateFromStream(TStream* Stream)
{
    FormWidth = readInt32(Stream);
    FormHeight = readInt32(Stream);
    const uint8_t state = readByte(Stream);
    // Any byte other than 1 or 2 falls back to a normal window, so a 7 in the record does no more
    // than that.
    FormWindowState = state == 1 ? wsMinimized : state == 2 ? wsMaximized : wsNormal;
}

void TSxDialog::WriteStateToStream(TStream* Stream)
{
    writeInt32(Stream, FormWidth);
    writeInt32(Stream, FormHeight);
    writeByte(Stream, uint8_t(FormWindowState));
}

void TSxDialog::WriteStateToRegistry(qor::platform::HKEY Root, const std::string& Key, const std::string& Value)
{
    qor::platform::TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.OpenKey(Key, true)) throw ERegistryException("Failed to create key " + Key);
    TMemoryStream stream;
    // The call is virtual, so a file dialog stores its longer record here: 4 + 4 + 1 + 1 + 4 = 14
    // bytes.
    WriteStateToStream(&stream);
    reg.WriteBinaryData(Value, stream.Memory(), int(stream.Size()));
}

void TSxDialog::ReadStateFromRegistry(qor::platform::HKEY Root, const std::string& Key, const std::string& Value)
{
    // Opened for reading only, so a missing key raises below and is not created.
    qor::platform::TRegistry reg(qor::platform::KEY_READ);
    reg.SetRootKey(Root);
    if (!reg.OpenKeyReadOnly(Key)) throw ERegistryException("Failed to get data for '" + Value + "'");
    uint32_t type = 0;
    std::string data;
    if (!reg.ReadValue(Value, type, data)) throw ERegistryException("Failed to get data for '" + Value + "'");
    // The length is checked before anything is parsed, so an oversized value changes no field.
    // Bytes beyond the record but within the limit are simply not read.
    if (data.size() > size_t(MaxStateBytes)) throw EReadError("Stream read error");
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), int64_t(data.size()));
    // Writing left the position at the end; without the rewind the first read would find no data.
    stream.SetPosition(0);
    ReadStateFromStream(&stream);
}

// ---- TSxFileDlg --------------------------------------------------------------------------------

TSxFileDlg::TSxFileDlg(TComponent* AOwner)
    : TSxDialog(AOwner), historyList_(std::make_unique<TStringList>()), files_(std::make_unique<TStringList>())
{
}

TSxFileDlg::~TSxFileDlg() = default;

// The setters store the value and also pass it to a running form. In the other direction, changes
// made in the form reach options_ only through SaveFormSettings, so GetOptions can lag behind
// while the dialog is up.
void TSxFileDlg::SetOptions(TSxOpenOptions Value)
{
    options_ = Value;
    if (dialogForm_) dialogForm_->SetOptions(Value);
}

std::string TSxFileDlg::GetFilename() const
{
    if (dialogForm_) return dialogForm_->GetFilename();
    return files_->Count() ? files_->Get(0) : std::string();
}

// Replaces all chosen files with this one name. An empty Value still leaves one entry, so the list
// then has a count of 1.
void TSxFileDlg::SetFilename(const std::string& Value)
{
    files_->Clear();
    files_->Add(Value);
    if (dialogForm_) dialogForm_->SetFilename(Value);
}

void TSxFileDlg::SetFilter(const std::string& Value)
{
    filter_ = Value;
    if (dialogForm_) dialogForm_->SetFilter(Value);
}

// Unlike the options and the splitter position, the index is read live from the form while it
// runs.
int TSxFileDlg::GetFilterIndex() const { return dialogForm_ ? dialogForm_->GetFilterIndex() : filterIndex_; }

void TSxFileDlg::SetFilterIndex(int Value)
{
    filterIndex_ = Value;
    if (dialogForm_) dialogForm_->SetFilterIndex(Value);
}

void TSxFileDlg::SetFormSplitterPos(int Value)
{
    formSplitterPos_ = Value;
    if (dialogForm_) dialogForm_->SetFormSplitterPos(Value);
}

void TSxFileDlg::ReadStateFromStream(TStream* Stream)
{
    TSxDialog::ReadStateFromStream(Stream);
    // Only the tree bit changes: the default 0x003A8010 with a flag of 1 becomes 0x003B8010. The
    // fields are written directly, not through the setters, so a running form does not notice;
    // read the state before Execute.
    if (readByte(Stream))
        options_ |= SxOpenOption(ptofShowTree);
    else
        options_ &= ~SxOpenOption(ptofShowTree);
    formSplitterPos_ = readInt32(Stream);
}

// Writes the stored values, which are brought up to date when a run ends, so call it after Execute
// to keep what the person changed.
void TSxFileDlg::WriteStateToStream(TStream* Stream)
{
    TSxDialog::WriteStateToStream(Stream);
    writeByte(Stream, HasOption(ptofShowTree) ? 1 : 0);
    writeInt32(Stream, formSplitterPos_);
}

// A descendant can return its own form class here; InitForm then fills it in the same way.
TSxFrmOpenDlg* TSxFileDlg::CreateForm() { return new TSxFrmOpenDlg(Application); }

bool TSxFileDlg::DoExecute()
{
    if (dialogForm_) throw Exception(GetName() + " already executing");
    TSxModalFormRun<TSxFrmOpenDlg> run(dialogForm_);
    // In the designer each trial run starts without the files chosen in the one before, because
    // InitForm would otherwise offer the first of them as the name.
    if (ComponentState() & csDesigning) files_->Clear();
    run.Form = CreateForm();
    InitForm(run.Form);
    // Set only after InitForm, which reads GetFilename: with dialogForm_ already set, that would
    // return the new form's own text and the stored name would be lost. It is set before
    // DoInitialized so that an OnInitialized handler can reach the form, and the setters it calls
    // take effect there.
    dialogForm_ = run.Form;
    DoInitialized();
    const bool result = run.Form->ShowModal() == mrOk;
    // Runs after a cancelled dialog too, so size, filter and options are remembered either way;
    // only the files depend on the result.
    SaveFormSettings(run.Form);
    return result;
}

// Handlers are copied once per run, so one assigned to the component while the form is up waits
// for the next Execute. Descendants call this first and then set their captions.
void TSxFileDlg::InitForm(TSxFrmOpenDlg* Form)
{
    // The shell controls draw through their own events; the base view's do not fire on them.
    Form->SxShellList1->OnAddItem = OnAddListItem;
    Form->SxShellTree1->OnAddItem = OnAddTreeItem;
    Form->SxShellList1->OnCustomDrawSh = OnLvCustomDrawSh;
    Form->SxShellList1->OnCustomDrawShEx = OnLvCustomDrawShEx;
    Form->SxShellTree1->OnCustomDrawSh = OnTvCustomDrawSh;
    Form->SxShellTree1->OnCustomDrawShEx = OnTvCustomDrawShEx;
    Form->OnFormClose = OnFormClose;
    Form->OnFormShow = OnFormShow;
    Form->OnTypeChanged = OnTypeChanged;
    Form->OnFolderChanged = OnFolderChanged;
    Form->OnSelectionChanged = OnSelectionChanged;
    Form->SetInitialDir(InitialDir);
    Form->SetFilename(GetFilename());
    Form->DefaultExt = DefaultExt;
    Form->SetOptions(options_);
    // Zero and negative sizes, including the initial -1 or a bad stored record, leave the form's
    // own size alone.
    if (FormWidth > 0) Form->SetWidth(FormWidth);
    if (FormHeight > 0) Form->SetHeight(FormHeight);
    Form->SetWindowState(FormWindowState);
    Form->SetFilter(filter_);
    // The index picks one of the filter's entries, so the filter has to be in place first.
    Form->SetFilterIndex(filterIndex_);
    Form->SetFormSplitterPos(formSplitterPos_);
    Form->LookInTxt->SetCaption(SxLoadStr("Look &in:"));
    Form->FilesOfTypeTxt->SetCaption(SxLoadStr("Files of &type:"));
    Form->HelpContextId = HelpContext;
    Form->OnHelp = OnHelp;
}

void TSxFileDlg::SaveFormSettings(TSxFrmOpenDlg* Form)
{
    options_ = Form->GetOptions();
    // After a cancel the list stays empty, and GetFilename then answers "" even if a name was set
    // before Execute.
    files_->Clear();
    if (Form->GetModalResult() == mrOk) files_->Assign(Form->GetFiles());
    // The normal bounds are taken rather than the current ones, so that a maximised form does not
    // save the screen's size as its restored size; the maximised state is kept separately below.
    const TRect r = Form->NormalBounds();
    FormWidth = r.Width();
    FormHeight = r.Height();
    FormWindowState = Form->GetWindowState();
    filterIndex_ = Form->GetFilterIndex();
    formSplitterPos_ = Form->GetFormSplitterPos();
}

// ---- open and save -------------------------------------------------------------------------------

TSxCustomOpenDlg::TSxCustomOpenDlg(TComponent* AOwner) : TSxFileDlg(AOwner)
{
    // The base starts with no options, so the set is given here; the tree is allowed in it but not
    // shown at first.
    options_ = SxFileDlgDefaultOptions;
}

void TSxCustomOpenDlg::InitForm(TSxFrmOpenDlg* Form)
{
    TSxFileDlg::InitForm(Form);
    // A title set by the program is used as it stands; only the fallback goes through SxLoadStr.
    Form->SetCaption(Title.empty() ? SxLoadStr("Open") : Title);
    Form->OpenBtn->SetCaption(SxLoadStr("&Open"));
}

TSxCustomSaveDlg::TSxCustomSaveDlg(TComponent* AOwner) : TSxFileDlg(AOwner)
{
    options_ = SxFileDlgDefaultOptions;
}

void TSxCustomSaveDlg::InitForm(TSxFrmOpenDlg* Form)
{
    TSxFileDlg::InitForm(Form);
    // Open and save share one form class, and this flag is what tells the form to treat a symbolic
    // link by its own name. It has to be set before ShowModal, which DoExecute calls after this
    // method.
    Form->Saving = true;
    Form->SetCaption(Title.empty() ? SxLoadStr("Save As") : Title);
    Form->OpenBtn->SetCaption(SxLoadStr("&Save"));
}
