// The link between the spell-checker dialogs and the spell component.
#include "spell/dialogs/configctrl.h"

#include "platform/visual/forms.h"

// Stands between a dialog and the spell component, so that the dialogs need no null checks of
// their own. A dialog creates this control, sets its events, and is then given the component
// through WriteOrtoSpell, which raises the event in which the dialog fills itself. From then on
// reads and commands are passed straight to the component. Before that, reads answer neutral
// values and commands do nothing. The editor dialog also receives a dictionary through
// WriteCustomDictionary, which has an event of its own.
QOR_IMPLEMENT_CLASS(TConfigurationDialogCtrl, TComponent, "Orto") {}

using namespace qor::spell;

TConfigurationDialogCtrl::TConfigurationDialogCtrl(TComponent* AOwner) : TComponent(AOwner) {}

// Takes effect once: a null component or a second one is ignored, so OnConfigurationAvailable is
// raised at most once by this method. The handler must therefore be set before this call.
void TConfigurationDialogCtrl::WriteOrtoSpell(TOrtoSpell3Base* engine)
{
    if (engine_ || !engine) return;
    engine_ = engine;
    config_ = engine->Configuration();
    // The configuration and the available options are copied into members before the event,
    // because the handlers read them through this control. The options are a snapshot, so a later
    // change in the component does not reach an open dialog.
    available_ = engine->ConfigAvailableOptions;
    if (OnConfigurationAvailable) OnConfigurationAvailable(this);
}

// Keeps a plain pointer and does not own the dictionary, so the caller must keep it alive while
// the dialog uses it. Null clears the pointer without raising the event.
void TConfigurationDialogCtrl::WriteCustomDictionary(TCustomDictionary* dictionary)
{
    dictionary_ = dictionary;
    if (dictionary && OnCustomDictionaryAvailable) OnCustomDictionaryAvailable(this);
}

TStringList* TConfigurationDialogCtrl::ReadAvailableMain()
{
    return engine_ ? engine_->ReadAvailableMain() : nullptr;
}
TStringList* TConfigurationDialogCtrl::ReadAvailableCustom()
{
    return engine_ ? engine_->ReadAvailableCustom() : nullptr;
}
TStringList* TConfigurationDialogCtrl::ReadAvailableMSWordCustom()
{
    return engine_ ? engine_->ReadAvailableWordProcessorCustom() : nullptr;
}
// Unlike the other flags this one answers true while nothing is linked.
bool TConfigurationDialogCtrl::ReadUseExcludeWords() const
{
    return engine_ ? engine_->UseExcludeWords : true;
}
bool TConfigurationDialogCtrl::ReadCanUndo() const { return engine_ && engine_->ReadCanUndo(); }
TCustomDictionary* TConfigurationDialogCtrl::ReadInternalCustom() const
{
    return engine_ ? engine_->InternalDictionary() : nullptr;
}
TCustomDictionary* TConfigurationDialogCtrl::ReadActiveCustom() const
{
    return engine_ ? engine_->ActiveCustomDictionary() : nullptr;
}
TSpellDialogCommands TConfigurationDialogCtrl::ReadCommandsVisible() const
{
    return engine_ ? engine_->CommandsVisible : 0;
}
TSpellDialogCommands TConfigurationDialogCtrl::ReadCommandsEnabled() const
{
    return engine_ ? engine_->CommandsEnabled : 0;
}
int32_t TConfigurationDialogCtrl::ReadHelpCtxSpellDialog() const
{
    return engine_ ? engine_->HelpCtxSpellDialog : 0;
}
int32_t TConfigurationDialogCtrl::ReadHelpCtxConfigDialog() const
{
    return engine_ ? engine_->HelpCtxConfigDialog : 0;
}
int32_t TConfigurationDialogCtrl::ReadHelpCtxDictionariesDialog() const
{
    return engine_ ? engine_->HelpCtxDictionariesDialog : 0;
}
int32_t TConfigurationDialogCtrl::ReadHelpCtxDictionaryEditDialog() const
{
    return engine_ ? engine_->HelpCtxDictionaryEditDialog : 0;
}

// A context of 0 means that no help topic is set, and the request is dropped. The help context
// getters answer 0 while unlinked, so the four Help methods can pass their value on unchecked.
void TConfigurationDialogCtrl::help(int32_t context)
{
    if (engine_ && context != 0) Application->HelpContext(context);
}
void TConfigurationDialogCtrl::HelpSpellDialog() { help(ReadHelpCtxSpellDialog()); }
void TConfigurationDialogCtrl::HelpConfigDialog() { help(ReadHelpCtxConfigDialog()); }
void TConfigurationDialogCtrl::HelpDictionariesDialog() { help(ReadHelpCtxDictionariesDialog()); }
void TConfigurationDialogCtrl::HelpDictionaryEditDialog() { help(ReadHelpCtxDictionaryEditDialog()); }

// The caller owns the dictionary it gets and must also expect null, which is the answer while
// nothing is linked.
std::unique_ptr<TMainDictionary> TConfigurationDialogCtrl::GetMainDictionary(const std::string& name)
{
    return engine_ ? engine_->GetMainDictionary(name) : nullptr;
}
std::unique_ptr<TCustomDictionary> TConfigurationDialogCtrl::GetCustomDictionary(const std::string& name)
{
    return engine_ ? engine_->GetCustomDictionary(name) : nullptr;
}
std::string TConfigurationDialogCtrl::GetString(int id)
{
    return engine_ ? engine_->GetString(id) : std::string();
}

// The four user options take their text from the component's properties. For the others the
// option's own number is used as the string id, so the two numberings have to stay aligned:
// renumbering either one would put wrong captions on the check boxes.
std::string TConfigurationDialogCtrl::GetOptionString(TSpellOption option)
{
    if (!engine_) return {};
    switch (option) {
        case soUser1: return engine_->ConfigUserOption1;
        case soUser2: return engine_->ConfigUserOption2;
        case soUser3: return engine_->ConfigUserOption3;
        case soUser4: return engine_->ConfigUserOption4;
        default: return GetString(int(option));
    }
}

void TConfigurationDialogCtrl::Setup()
{
    if (engine_) engine_->Setup();
}
void TConfigurationDialogCtrl::SetupCustomDictionaries()
{
    if (engine_) engine_->SetupCustomDictionaries();
}
void TConfigurationDialogCtrl::EditCustomDictionary(TCustomDictionary* dictionary)
{
    if (engine_) engine_->EditCustomDictionary(dictionary);
}
void TConfigurationDialogCtrl::SetupAddDictionaryDir()
{
    if (engine_) engine_->SetupAddDictionaryDir();
}
void TConfigurationDialogCtrl::EnableCustomDictionary(const std::string& name, bool on)
{
    if (engine_) engine_->EnableCustomDictionary(name, on);
}
void TConfigurationDialogCtrl::EnableWordDictionary(const std::string& name, bool on)
{
    if (engine_) engine_->EnableWordDictionary(name, on);
}
void TConfigurationDialogCtrl::RemoveCustomDictionary(const std::string& name)
{
    if (engine_) engine_->RemoveCustomDictionary(name);
}
void TConfigurationDialogCtrl::CreateNewCustomDictionary(const std::string& name)
{
    if (engine_) engine_->CreateNewCustomDictionary(name);
}
bool TConfigurationDialogCtrl::RenameCustomDictionary(const std::string& oldName, const std::string& newName)
{
    return engine_ && engine_->RenameCustomDictionary(oldName, newName);
}
std::string TConfigurationDialogCtrl::DictionaryRefusal() const
{
    return engine_ ? engine_->DictionaryRefusal() : std::string();
}

void TConfigurationDialogCtrl::Ignore()
{
    if (engine_) engine_->Check_Ignore();
}
void TConfigurationDialogCtrl::IgnoreAll()
{
    if (engine_) engine_->Check_IgnoreAll();
}
void TConfigurationDialogCtrl::Change(const std::string& text)
{
    if (engine_) engine_->Check_Change(text);
}
void TConfigurationDialogCtrl::ChangeAll(const std::string& text)
{
    if (engine_) engine_->Check_ChangeAll(text);
}
void TConfigurationDialogCtrl::Add()
{
    if (engine_) engine_->Check_Add();
}
void TConfigurationDialogCtrl::AutoCorrect(const std::string& text)
{
    if (engine_) engine_->Check_AutoCorrect(text);
}
void TConfigurationDialogCtrl::Undo()
{
    if (engine_) engine_->Check_Undo();
}
void TConfigurationDialogCtrl::Cancel()
{
    if (engine_) engine_->Check_Cancel();
}
void TConfigurationDialogCtrl::RepeatIgnore()
{
    if (engine_) engine_->Check_RepeatIgnore();
}
void TConfigurationDialogCtrl::RepeatDelete()
{
    if (engine_) engine_->Check_RepeatDelete();
}
void TConfigurationDialogCtrl::ControlEdited()
{
    if (engine_) engine_->Check_ControlEdited();
}

// Appends the suggestions to the list in the order the component gives them. The list is not
// cleared first, so a caller that reuses one must empty it itself.
void TConfigurationDialogCtrl::Suggest(const std::string& word, TStrings* list)
{
    if (!engine_ || !list) return;
    TSuggestionList found;
    engine_->Suggest(word, found);
    for (auto& s : found) list->Add(s);
}

// Searches the form's own component list and does not descend into the components of those
// components. A null form gives null.
TConfigurationDialogCtrl* TConfigurationDialogCtrl::FindIn(TComponent* form)
{
    if (!form) return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TConfigurationDialogCtrl*>(form->Components(i))) return c;
    return nullptr;
}
