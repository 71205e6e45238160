// The masked one-line inner editor and the reading of edit masks.
#include "components/design/zcmaskedit.h"

#include "platform/visual/published.h"

#include <QLineEdit>

#include <vector>

// Translates edit masks into QLineEdit input masks and keeps the widget's mask in step with the
// stored one. The mask is applied when the widget is created and again on each change while a
// window exists. Text queries that arrive as messages are answered from maskedText, which reads
// the translated mask a second time to tell typed characters from literals.
QOR_IMPLEMENT_CLASS(TZcMaskEdit, TZcSimpleEdit, "Zcedit")
{
    b.Str("EditMask", &TZcMaskEdit::GetEditMask, &TZcMaskEdit::SetEditMask);
}

namespace {

// Characters the toolkit reads as mask characters: a literal one of them needs a backslash.
bool isInputMaskChar(char c)
{
    static const std::string special = "AaNnXx90Dd#HhBb><!\\[]{}";
    return special.find(c) != std::string::npos;
}

}  // namespace

std::string ZcMaskToInputMask(const std::string& EditMask, bool& KeepLiterals)
{
    KeepLiterals = true;
    if (EditMask.empty()) return std::string();
    std::string picture = EditMask;
    std::string blank = "_";
    // For "00/00;0;_" the picture is "00/00", KeepLiterals becomes false and the blank is "_"; the
    // result is "99/99;_".
    if (auto semi = EditMask.find(';'); semi != std::string::npos) {
        picture = EditMask.substr(0, semi);
        std::string rest = EditMask.substr(semi + 1);
        auto semi2 = rest.find(';');
        std::string keep = rest.substr(0, semi2);
        KeepLiterals = keep != "0";
        // An empty third field leaves the default blank in place.
        if (semi2 != std::string::npos && semi2 + 1 < rest.size()) blank = rest.substr(semi2 + 1, 1);
    }
    std::string out;
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        switch (c) {
            // The two notations use "0" and "9" the opposite way round: the toolkit's "9" demands
            // a digit and its "0" permits one.
            case '0': out += '9'; break;
            case '9': out += '0'; break;
            case '#': out += '#'; break;
            case 'L': out += 'A'; break;
            case 'l': out += 'a'; break;
            case 'A': out += 'N'; break;
            case 'a': out += 'n'; break;
            case 'C': out += 'X'; break;
            case 'c': out += 'x'; break;
            // Must not be copied through, because "!" in the toolkit's mask ends case conversion.
            case '!': break;
            case '>':
                out += '>';
                break;
            case '<':
                // Looks one character ahead and consumes both, otherwise the ">" would switch to
                // upper case.
                if (i + 1 < picture.size() && picture[i + 1] == '>') {
                    out += '!';
                    ++i;
                } else {
                    out += '<';
                }
                break;
            case '\\':
                if (i + 1 < picture.size()) {
                    char lit = picture[++i];
                    if (isInputMaskChar(lit)) out += '\\';
                    out += lit;
                }
                break;
            default:
                if (isInputMaskChar(c)) out += '\\';
                out += c;
                break;
        }
    }
    // maskedText relies on this ending: exactly one ";" and one blank character.
    return out + ";" + blank;
}

void TZcMaskEdit::SetEditMask(const std::string& Value)
{
    editMask_ = Value;
    applyMask();
}

QWidget* TZcMaskEdit::CreateWidget(QWidget* Parent)
{
    QWidget* w = TZcSimpleEdit::CreateWidget(Parent);
    bool keep = true;
    // A mask set before the window existed was only stored, so it takes effect here.
    static_cast<QLineEdit*>(w)->setInputMask(QString::fromStdString(ZcMaskToInputMask(editMask_, keep)));
    return w;
}

void TZcMaskEdit::applyMask()
{
    if (!HandleAllocated()) return;
    bool keep = true;
    Q()->setInputMask(QString::fromStdString(ZcMaskToInputMask(editMask_, keep)));
}

std::string TZcMaskEdit::maskedText()
{
    bool keep = true;
    std::string mask = ZcMaskToInputMask(editMask_, keep);
    if (keep || !HandleAllocated()) return GetText();
    // One flag per shown character: whether it is a literal of the picture.
    const char blank = mask.back();
    // Cuts off the ";" and the blank, leaving the picture alone.
    mask.resize(mask.size() - 2);
    std::vector<bool> literal;
    for (size_t m = 0; m < mask.size(); ++m) {
        char c = mask[m];
        // Case switches take up no place in the shown text, so they get no flag; one would shift
        // all later positions.
        if (c == '>' || c == '<' || c == '!') continue;
        if (c == '\\') {
            // The backslash and the character after it make up a single shown position.
            ++m;
            literal.push_back(true);
            continue;
        }
        literal.push_back(std::string("AaNnXx90Dd#HhBb").find(c) == std::string::npos);
    }
    const std::string shown = Q()->displayText().toStdString();
    std::string out;
    // With the picture "99/99" the third flag alone is set, so "12/3_" comes out as "123".
    for (size_t i = 0; i < shown.size() && i < literal.size(); ++i)
        if (!literal[i] && shown[i] != blank) out += shown[i];
    return out;
}

void TZcMaskEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_GETTEXT:
        // Both queries use the same text, so the reported length matches what is then fetched.
        case WM_GETTEXTLENGTH: ZcAnswerTextQuery(M, maskedText()); return;
        default: TZcSimpleEdit::WndProc(M); return;
    }
}
