// The link every spell-checker dialog carries: it reaches the spell component and its
// configuration, forwards the dialog's commands to the check loop, and hands the
// component's prompts and the dictionary being edited back to the dialog through events.
// Every operation is harmless while no component is linked.
#pragma once

#include "spell/ortospell.h"

#include <memory>
#include <string>

class TConfigurationDialogCtrl : public TComponent {
    QOR_CLASS(TConfigurationDialogCtrl)
public:
    explicit TConfigurationDialogCtrl(TComponent* AOwner);

    // Only the first component given is kept.
    void WriteOrtoSpell(TOrtoSpell3Base* engine);
    TOrtoSpell3Base* OrtoSpell() const { return engine_; }
    void WriteCustomDictionary(TCustomDictionary* dictionary);
    TCustomDictionary* CustomDictionary() const { return dictionary_; }
    TOrtoConfig* Configuration() const { return config_; }
    qor::spell::TSpellOptions AvailableOptions() const { return available_; }
    std::string Version() const { return qor::spell::GetOrtoVersion(); }

    TNotifyEvent OnConfigurationAvailable;
    TNotifyEvent OnCustomDictionaryAvailable;
    TOrtoSpell3Base::TWordPromptEvent OnPromptWord;

    TStringList* ReadAvailableMain();
    TStringList* ReadAvailableCustom();
    TStringList* ReadAvailableMSWordCustom();
    bool ReadUseExcludeWords() const;
    bool ReadCanUndo() const;
    TCustomDictionary* ReadInternalCustom() const;
    TCustomDictionary* ReadActiveCustom() const;
    qor::spell::TSpellDialogCommands ReadCommandsVisible() const;
    qor::spell::TSpellDialogCommands ReadCommandsEnabled() const;
    int32_t ReadHelpCtxSpellDialog() const;
    int32_t ReadHelpCtxConfigDialog() const;
    int32_t ReadHelpCtxDictionariesDialog() const;
    int32_t ReadHelpCtxDictionaryEditDialog() const;
    void HelpSpellDialog();
    void HelpConfigDialog();
    void HelpDictionariesDialog();
    void HelpDictionaryEditDialog();

    std::unique_ptr<TMainDictionary> GetMainDictionary(const std::string& name);
    std::unique_ptr<TCustomDictionary> GetCustomDictionary(const std::string& name);
    // UTF-8 interface text of a string id.
    std::string GetString(int id);
    std::string GetOptionString(qor::spell::TSpellOption option);

    void Setup();
    void SetupCustomDictionaries();
    void EditCustomDictionary(TCustomDictionary* dictionary);
    void SetupAddDictionaryDir();
    void EnableCustomDictionary(const std::string& name, bool on);
    void EnableWordDictionary(const std::string& name, bool on);
    void RemoveCustomDictionary(const std::string& name);
    void CreateNewCustomDictionary(const std::string& name);
    bool RenameCustomDictionary(const std::string& oldName, const std::string& newName);
    // Why the last Remove or Rename left the file as it was, in words for a box; empty when
    // there is nothing to tell.
    std::string DictionaryRefusal() const;

    // The check loop's commands (words are 8-bit, as everywhere in the checker).
    void Ignore();
    void IgnoreAll();
    void Change(const std::string& text);
    void ChangeAll(const std::string& text);
    void Add();
    void AutoCorrect(const std::string& text);
    void Undo();
    void Cancel();
    void RepeatIgnore();
    void RepeatDelete();
    void ControlEdited();
    void Suggest(const std::string& word, TStrings* list);

    // The first link control among a form's components, or none.
    static TConfigurationDialogCtrl* FindIn(TComponent* form);

private:
    void help(int32_t context);
    TOrtoSpell3Base* engine_ = nullptr;
    TOrtoConfig* config_ = nullptr;
    qor::spell::TSpellOptions available_ = 0;
    TCustomDictionary* dictionary_ = nullptr;
};
