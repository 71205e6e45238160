// Small helpers shared by the spell checker's dialogs: controls placed in code, and the
// conversion between the checker's 8-bit words and the controls' UTF-8 text.
#pragma once

#include "foundation/utf8.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"
#include "spell/codepage.h"
#include "spell/ortospell.h"

#include <string>

namespace qor::spell::dlg {

template <class T>
T* place(TComponent* owner, TWinControl* parent, int left, int top, int width = -1, int height = -1)
{
    auto* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(left, top, width < 0 ? c->GetWidth() : width, height < 0 ? c->GetHeight() : height);
    return c;
}

// The dialogs' own face: 8 points of the small sans face (height -11).
inline void dialogFont(TControl* form)
{
    form->GetFont()->SetName("MS Sans Serif");
    form->GetFont()->SetHeight(-11);
}

inline std::string shown(const std::string& word) { return toUtf8(word, CodePage::Cp1252); }
inline std::string typed(const std::string& text) { return fromUtf8(text, CodePage::Cp1252); }

// A dictionary's file name as the person reads it. Names are kept as typed, in UTF-8; a name
// that is not UTF-8 (written by an 8-bit system) reads as Windows-1252, so it can still be
// chosen, renamed and deleted.
inline std::string shownFileName(const std::string& name)
{
    return utf8::wellFormed(name.data(), name.size()) == name.size() ? name : shown(name);
}

inline bool hasCommand(TSpellDialogCommands set, int command) { return (set >> command) & 1u; }

// The file name without its folder.
inline std::string fileNameOnly(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qor::spell::dlg
