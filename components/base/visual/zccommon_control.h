// The custom-control base of the keyboard-driven controls: a named keyboard scheme, the
// control's own key list with two-key chords, and typed characters handed to InsertChar.
//
// The scheme's bindings are built on first need (the first key, or the first look at Keys()),
// not in the constructor: a C++ constructor cannot reach the concrete class's
// InitDefaultKeyMapping. Bindings an application adds after construction stay.
#pragma once

#include "components/base/zccommon_keys.h"
#include "platform/visual/controls.h"

#include <string>

// Shift, Ctrl, Alt (either side) and Caps Lock: keys that are never a binding of their own.
bool IsBareModifierKey(uint16_t Key);

class TZcCustomControl : public TCustomControl {
    QOR_CLASS(TZcCustomControl)
public:
    explicit TZcCustomControl(TComponent* AOwner);
    ~TZcCustomControl() override;

    bool WantTabs = false;
    bool WantReturns = true;
    bool OemConvert = false;
    int KeyState = 0;

    const std::string& GetKeyMapping() const { return keyMapping_; }
    // A different name (compared exactly) looks the scheme up again and rebuilds the bindings.
    void SetKeyMapping(const std::string& Value);
    // The bindings (built first when they are not yet).
    TKeyList* Keys();
    TKeyboardInitProc KeyboardInitProc() const { return initProc_; }

    // Rebuilds the bindings for the current scheme.
    virtual void UpdateKeyMapping();
    // The class's own bindings, when no scheme of the name is registered for it.
    virtual void InitDefaultKeyMapping() = 0;
    // Inserts one typed character; true when it was consumed.
    virtual bool InsertChar(char32_t Ch);
    void ClearKeys();

    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;

private:
    void ensureKeys();
    std::string keyMapping_ = "Default";
    TKeyboardInitProc initProc_ = nullptr;
    TKeyList* keys_;
    bool keysPending_ = true;
    bool building_ = false;
};

// A control wrapping an embedded object, described by four operations (no concrete class).
class TCustomZcOleControl : public TCustomControl {
    QOR_CLASS(TCustomZcOleControl)
public:
    explicit TCustomZcOleControl(TComponent* AOwner) : TCustomControl(AOwner) {}
    virtual std::string GetOleName() = 0;
    virtual TObject* GetOleObject() = 0;
    virtual void SetEvent(int Index, const std::string& Value) = 0;
    virtual std::string GetEvent(int Index) = 0;
};
