// Finds what a window shows cut off: a caption wider than its control as the style draws it, a
// wrapped text taller than its label, a control that runs past its parent's edge. A test of
// every form in every language fails on the first cut text and names it.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/forms_fit.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/stdctrls_qt.h"

#include <QWidget>

#include <string>
#include <vector>

namespace form_texts {

inline std::string plain(std::string s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;  // "&&" shows one '&'; "&x" an underlined x
        out += s[i];
    }
    return out;
}

inline std::string named(TControl* c)
{
    std::string n = c->ClassName();
    if (!c->GetName().empty()) n += " " + c->GetName();
    return n + " \"" + plain(c->GetText()) + "\"";
}

inline void check(TControl* c, std::vector<std::string>& cut)
{
    if (auto* w = dynamic_cast<TWinControl*>(c))
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* k = w->Controls(i); k->GetVisible()) check(k, cut);
    const int need = TextWidthNeeded(c);
    if (need > c->GetWidth())
        cut.push_back(named(c) + " needs " + std::to_string(need) + " px, has " +
                      std::to_string(c->GetWidth()));
    if (auto* l = dynamic_cast<TLabel*>(c); l && l->WordWrap && !l->GetText().empty()) {
        const std::string text = l->ShowAccelChar ? plain(l->GetText()) : l->GetText();
        const int h = FittingTextHeight(l->GetFont()->GetQFont(), text, l->GetWidth());
        if (h > l->GetHeight())
            cut.push_back(named(c) + " needs " + std::to_string(h) + " px of height, has " +
                          std::to_string(l->GetHeight()));
    }
    TWinControl* p = c->GetParent();
    if (p && !dynamic_cast<TTabSheet*>(c) && c->GetAlign() == alNone) {
        const TRect r = c->BoundsRect(), in = p->GetClientRect();
        const TRect area = {0, 0, p->GetWidth(), p->GetHeight()};
        // Children of a page control sit in its client rectangle; others in the whole control.
        const TRect& room = dynamic_cast<TPageControl*>(p) ? in : area;
        if (r.Left < room.Left || r.Top < room.Top || r.Right > room.Right || r.Bottom > room.Bottom)
            cut.push_back(named(c) + " at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " to " +
                          std::to_string(r.Right) + "," + std::to_string(r.Bottom) +
                          " runs past its parent's " + std::to_string(room.Right) + " x " +
                          std::to_string(room.Bottom));
    }
}

}  // namespace form_texts

// The captions of the window's controls that do not show whole, and the controls that run past
// their parent's edges (empty when none).
inline std::vector<std::string> CutTexts(TWinControl* Form)
{
    std::vector<std::string> cut;
    form_texts::check(Form, cut);
    return cut;
}

// The same for a window known by its widget.
inline std::vector<std::string> CutTexts(QWidget* Window)
{
    if (auto* q = dynamic_cast<QorWidgetBase*>(Window); q && q->control) return CutTexts(q->control);
    return {"the window is not a form of this program"};
}
