// Access letters of menu captions: no two shown items of one menu may share one, or pressing
// the letter moves between them instead of choosing one.
#pragma once

#include "platform/visual/menus.h"

#include <QAction>
#include <QMenu>

#include <cctype>
#include <map>
#include <string>
#include <vector>

// The access letter of a caption ("Save &As..." has 'a'); 0 when it has none ("&&" is an '&').
inline char AccessLetter(const std::string& caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == '&') {
            if (caption[i + 1] != '&') return char(std::tolower(static_cast<unsigned char>(caption[i + 1])));
            ++i;
        }
    return 0;
}

// One line per pair of shown items of one menu (its submenus included) that share a letter:
// `path: "A" and "B"`. Items is a list of (caption, submenu or null) read from any kind of menu.
template <class Menu, class Walk>
void CollectSharedAccessLetters(Menu* M, const std::string& Path, Walk&& Items, std::vector<std::string>& Out)
{
    std::map<char, std::string> taken;
    for (auto [caption, sub] : Items(M)) {
        if (const char letter = AccessLetter(caption)) {
            auto [at, fresh] = taken.emplace(letter, caption);
            if (!fresh) Out.push_back(Path + ": \"" + at->second + "\" and \"" + caption + "\"");
        }
        if (sub) CollectSharedAccessLetters(sub, Path + " > " + caption, Items, Out);
    }
}

inline std::vector<std::string> SharedAccessLetters(QMenu* M, const std::string& Path)
{
    std::vector<std::string> out;
    CollectSharedAccessLetters(
        M, Path,
        [](QMenu* m) {
            std::vector<std::pair<std::string, QMenu*>> items;
            for (QAction* a : m->actions())
                if (a->isVisible() && !a->isSeparator())
                    items.emplace_back(a->text().section('\t', 0, 0).toStdString(), a->menu());
            return items;
        },
        out);
    return out;
}

inline std::vector<std::string> SharedAccessLetters(TMenuItem* M, const std::string& Path)
{
    std::vector<std::string> out;
    CollectSharedAccessLetters(
        M, Path,
        [](TMenuItem* m) {
            std::vector<std::pair<std::string, TMenuItem*>> items;
            for (int i = 0; i < m->Count(); ++i)
                if (TMenuItem* item = m->Items(i); item->Visible && !item->IsLine())
                    items.emplace_back(item->GetCaption(), item->Count() ? item : nullptr);
            return items;
        },
        out);
    return out;
}
