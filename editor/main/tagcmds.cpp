// Markup insertion into the focused editor view: the Tags menu and the colour command.
#include "editor/main/tagcmds.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/storehelpers.h"
#include "editor/main/mainform.h"
#include "editor/main/tagcmds_table.h"
#include "platform/visual/dialogs.h"
#include "toolbars/BarItem.h"

// Turns the Tags menu's commands and the colour command into text entered at the caret of the
// focused editor view. BindTagCommands builds the menu from a table and gives its command items
// binding objects owned by the window; a click on a tag reaches RunTagCommand, which picks the
// HTML or XHTML texts and hands them to InsertTagPair. That function keeps the whole edit in one
// undo block, changes the buffer's options meanwhile and puts them back, and lets InsertKeyText
// turn control characters into key presses. The colour command joins the same path with no end
// text.
void BindInserterCommands(TQorQEForm* Form);  // tagcmds_inserters.cpp

namespace {

// The 8-bit text of a command or an inserter item as buffer characters: UTF-8 sequences
// where they are valid, any other byte as its Windows-1252 character (an entity of an
// inserter file decodes to one such byte, which may stand beside UTF-8 text).
TMemoString keyTextRun(const char* p, size_t n)
{
    TMemoString out;
    // A character takes at least one byte, so n is room enough.
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        // The length comes from the top bits of the lead byte; 0 marks a byte that cannot start a
        // sequence. The bytes C3 A9 give 2 and become one character. A lone E9 at the end of the
        // text claims 3, fails the bounds test and is read as its Windows-1252 character.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len > 1 && i + len <= n && IsValidUtf8(p + i, len)) {
            out += Utf8ToMemo(std::string(p + i, len));
            i += len;
            continue;
        }
        out += b < 0x80 ? char32_t(b) : Cp1252ToChar(b);
        ++i;
    }
    return out;
}

bool uppercaseOption()
{
    return prg && prg->cfg && (prg->cfg->Flags40 & prgconfigclass::InsertHTMLUppercase);
}

// The stream selection as one text with "\n" between its lines.
TMemoString selectionText(TCustomMemoSource* Source)
{
    TMemoString text;
    const TMemoLines lines = Source->GetSelectionLines(true);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += U'\n';
        text += lines[i];
    }
    return text;
}

// One command of the Tags menu; owned by the main window, so it lives as long as its item.
class TTagBinding : public TComponent {
public:
    // The command is kept by address, not copied, so it must outlive this object; buildTagsMenu
    // passes entries of the TagCommands table.
    TTagBinding(TQorQEForm* Form, const TagCommand* Command) : TComponent(Form), form_(Form), command_(Command) {}
    void Click(TObject*) { RunTagCommand(form_, *command_); }

private:
    TQorQEForm* form_;
    const TagCommand* command_;
};

class TColorBinding : public TComponent {
public:
    explicit TColorBinding(TQorQEForm* Form) : TComponent(Form), form_(Form) {}
    void Click(TObject*) { TagsColorClick(form_); }

private:
    TQorQEForm* form_;
};

// A command without a key gets 0, whatever its modifiers say. Key 'B' with TagKeyCtrl and
// TagKeyShift gives ShortCut('B', ssCtrl | ssShift).
TShortCut tagShortCut(const TagCommand& Command)
{
    if (!Command.key) return 0;
    TShiftState shift = 0;
    if (Command.keyMods & TagKeyAlt) shift |= ssAlt;
    if (Command.keyMods & TagKeyCtrl) shift |= ssCtrl;
    if (Command.keyMods & TagKeyShift) shift |= ssShift;
    return ShortCut(Command.key, shift);
}

TBarCustomItem* newItem(TQorQEForm* Form, TBarCustomItem* Parent, const char* Name, const std::string& Caption)
{
    auto* item = new TBarItem(Form);
    item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
}

void buildTagsMenu(TQorQEForm* Form)
{
    TBarCustomItem* menu = Form->Item("TagsMenu");
    if (!menu) return;
    // Emptied first, so that filling the menu again does not double its items.
    menu->Clear();
    TBarCustomItem* color = newItem(Form, menu, "TagsColor", "Insert &Color");
    color->SetShortCut(ShortCut('I', ssAlt));
    color->SetHint("Insert a hexadecimal color value");
    auto* colorBinding = new TColorBinding(Form);
    color->OnClick = TNotifyEvent(colorBinding, &TColorBinding::Click);
    menu->Add(new TBarSeparatorItem(Form));

    std::vector<TBarCustomItem*> submenus;
    // The submenus are made before the commands because the loop below finds a parent by index:
    // submenus[s] must stay in step with TagSubmenus[s].
    for (int i = 0; i < TagSubmenuCount; ++i) {
        auto* sub = new TBarSubmenuItem(Form);
        sub->SetName(TagSubmenus[i].name);
        sub->SetCaption(TagSubmenus[i].caption);
        if (TagSubmenus[i].hint) sub->SetHint(TagSubmenus[i].hint);
        menu->Add(sub);
        submenus.push_back(sub);
    }
    for (int i = 0; i < TagCommandCount; ++i) {
        const TagCommand& c = TagCommands[i];
        // A command whose menu text equals no submenu caption goes straight into the Tags menu.
        // The whole caption is compared, so a caption changed in the table must be changed in its
        // commands too.
        TBarCustomItem* parent = menu;
        for (int s = 0; s < TagSubmenuCount; ++s)
            if (std::strcmp(TagSubmenus[s].caption, c.menu) == 0) parent = submenus[size_t(s)];
        // An entry without a name stands for a separator in its menu.
        if (!c.name) {
            parent->Add(new TBarSeparatorItem(Form));
            continue;
        }
        TBarCustomItem* item = newItem(Form, parent, c.name, c.caption);
        item->SetShortCut(tagShortCut(c));
        if (c.hint) item->SetHint(c.hint);
        auto* binding = new TTagBinding(Form, &c);
        item->OnClick = TNotifyEvent(binding, &TTagBinding::Click);
    }
}

}  // namespace

// Splits the text at the control characters and inserts each stretch between them in one call:
// "<ul>", 13, 9, "<li>" becomes insert, Enter, Tab, insert. Character 10 is not among them and
// goes in as part of the text.
int InsertKeyText(TCustomMemoSource* Buffer, const char* Text)
{
    if (!Text) return 1;
    if (!Buffer) return 2;
    const char* run = Text;
    for (const char* p = Text;; ++p) {
        const char c = *p;
        if (c != 0 && c != 13 && c != 9 && c != 8) continue;
        // Two control characters in a row leave an empty run, which is skipped. The closing zero
        // also ends a run, so the last stretch goes in before the loop stops.
        if (p > run) Buffer->InsertString(keyTextRun(run, size_t(p - run)));
        if (c == 0) break;
        if (c == 13)
            Buffer->PressEnter();
        else if (c == 9)
            Buffer->PressTab();
        else
            Buffer->DeleteCharLeft();
        run = p + 1;
    }
    return 0;
}

int InsertTagPair(TQorQEForm* Form, const char* StartText, const char* EndText, int Flags)
{
    StrStore start(StartText ? StartText : "");
    StrStore end(EndText ? EndText : "");
    if (!(Flags & TagKeepCase) && uppercaseOption()) {
        toUpperCase(start);
        toUpperCase(end);
    }
    if (!Form) return 0;
    TWinControl* active = Form->GetActiveControl();
    // The cast below relies on this exact match of the class name. Like the other early exits it
    // comes before BeginUndoBlock, so no undo block is left open.
    if (!active || active->ClassName() != "TZOVedu") return 0;
    auto* view = static_cast<TZOVedu*>(active);
    TCustomMemoSource* source = view->GetSource();
    if (!source) return 0;
    if (source->GetReadOnly()) {
        Form->ShowNotice("Document is read only. Cannot insert text.", "ZEVE Rezevazev: Read Only", NoticeError);
        return 1;
    }

    source->BeginUndoBlock();
    // A text without an end part replaces the selection when the overwrite option is on. This has
    // to be settled before the options change below, which turns soOverwriteBlocks off.
    const bool noEnd = end.getStringLength() == 0;
    if (noEnd && source->CanCopy() && source->HasOption(soOverwriteBlocks) && !selectionText(source).empty())
        source->DeleteBlock();

    const TStringsOptions savedOptions = source->GetOptions();
    const bool savedOverwrite = TCustomMemoSource::GetOverwrite();
    // With persistent blocks on and overwriting blocks off, the insertions do not replace a
    // selection that is still there.
    source->SetOptions((savedOptions | OptionBit(soBackUnindents) | OptionBit(soAutoIndent) |
                        OptionBit(soPersistentBlocks)) &
                       ~OptionBit(soOverwriteBlocks));
    source->SetInsertMode();
    // A text such as "<!-- " keeps its trailing blank.
    source->KeepTrailingBlanks = true;

    const int32_t line = source->GetCurLine(), column = source->GetCurChar();
    const TSelectionType selType = source->GetSelectionType();
    TMemoString selected;
    bool wrapped = false;
    if (!noEnd && selType == stStreamSel) {
        // Copied now, because a wrapped block is deleted before the tags go in and is inserted
        // again between them.
        selected = selectionText(source);
        const TMemoRect r = source->GetSelectionRect();
        wrapped = !selected.empty() && ((line > r.Top && line < r.Bottom) ||
                                        (line == r.Top && column >= r.Left) ||
                                        (line == r.Bottom && column <= r.Right));
    }
    if (wrapped) source->DeleteBlock();

    InsertKeyText(source, start.getString());
    // Inserting the end text moves the caret on, so its place after the start text is kept. For
    // "<b>" and "</b>" at column 0 that is column 3.
    const int32_t betweenLine = source->GetCurLine(), betweenColumn = source->GetCurChar();
    InsertKeyText(source, end.getString());
    source->JumpToLine(betweenLine);
    source->JumpToChar(betweenColumn);

    // The saved options return before the selection does, so its text goes in under them and not
    // under the forced ones.
    source->SetOptions(savedOptions);
    if (wrapped) {
        const int32_t fromLine = source->GetCurLine(), fromColumn = source->GetCurChar();
        source->InsertString(selected);
        // In the same example a wrapped "x" goes in at column 3 and is selected again from 3 to 4.
        source->SetSelection(selType, fromColumn, fromLine, source->GetCurChar(), source->GetCurLine());
    }
    if ((Flags & TagPressEnter) && noEnd) source->PressEnter();

    source->EndUndoBlock();
    source->KeepTrailingBlanks = false;
    // The mode is read through a static call and is not tied to one buffer, so leaving it changed
    // would be felt beyond this view.
    source->SetOverwrite(savedOverwrite);
    return 0;
}

bool IsCurrentDocumentXHTML(TQorQEForm* Form)
{
    fileinfoclass* doc = Form ? Form->GetCurrentDocument() : nullptr;
    return doc && (doc->GetInfo(1) & DoctypeXHTML);
}

void RunTagCommand(TQorQEForm* Form, const TagCommand& Command)
{
    // A command without an XHTML form uses its HTML form in every document.
    const TagInsertion& use = Command.xhtml.start && IsCurrentDocumentXHTML(Form) ? Command.xhtml : Command.html;
    InsertTagPair(Form, use.start, use.end, use.flags);
    // The first insertion leaves the caret between its start and end texts, so after a plain
    // insertion this text lands there, as an undo step of its own. Having no end text, it can also
    // take the Enter of TagPressEnter.
    if (Command.then) InsertTagPair(Form, Command.then, "", use.flags);
}

std::function<bool(uint32_t&)>& TagColorChooser()
{
    static std::function<bool(uint32_t&)> chooser = [](uint32_t& Color) {
        // Made on first use and kept until the program ends, with its last colour.
        static std::unique_ptr<TColorDialog> dialog(new TColorDialog(nullptr));
        if (!dialog->Execute()) return false;
        Color = uint32_t(dialog->Color);
        return true;
    };
    return chooser;
}

void TagsColorClick(TQorQEForm* Form)
{
    uint32_t color = 0;
    if (!TagColorChooser() || !TagColorChooser()(color)) return;
    char text[16];
    // The low byte is red, so the order is turned round: 0x000080FF gives "#ff8000". No flag keeps
    // the case, so the upper-case option makes it "#FF8000". Seven characters and the closing zero
    // fit the buffer.
    std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    InsertTagPair(Form, text, "", 0);
}

void BindTagCommands(TQorQEForm* Form)
{
    // Neither function below tests the window for null, so this check covers both.
    if (!Form) return;
    buildTagsMenu(Form);
    BindInserterCommands(Form);
}
