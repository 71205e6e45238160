// Fixed-size forms that grow to fit their texts, and the measures they use.
#pragma once

#include <QFont>

#include <string>

class TControl;
class TCustomForm;

// The width of a line of text as wide as the face draws it at any scale.
int FittingTextWidth(const QFont& Font, const std::string& Text);
// The height of a text wrapped at Width, as tall as the face draws it at any scale.
int FittingTextHeight(const QFont& Font, const std::string& Text, int Width);
// The width the control needs to show its caption whole as the style draws it (0: it shows no
// caption of its own, sizes itself, or wraps it).
int TextWidthNeeded(TControl* Control);
// Grows a dialog-bordered form, and the controls in it, until every caption fits; a form whose
// captions fit is left exactly as it is.
void FitFormToTexts(TCustomForm* Form);

class TWinControl;

// Gives a control whose children reach past its edges (a form or a page made smaller than its
// design to fit a small screen) scroll bars that move them, turned also by the wheel and
// following the focus, so that every control stays reachable. Once per control; nothing more
// while everything fits.
void ScrollChildrenWhenCut(TWinControl* Host);
