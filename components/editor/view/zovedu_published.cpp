// The published properties of TZOVedu, in stream order, and the setters behind them. The global
// options are copied into a view through the same names.
//
// Properties the buffer keeps (options, parser, tab stops, delimiters, read-only, lines) are
// stored only while the view shows its own buffer: an assigned buffer stores them itself.
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zctemplates.h"
#include "components/editor/view/zovedu.h"
#include "platform/visual/forms.h"
#include "platform/visual/graphicstypes.h"
#include "platform/visual/published.h"

namespace {

// clang-format off
const TTypeInfo TypeInfoTZcPrintOption = MakeEnumType("TZcPrintOption", {"poWrapLines", "poInColor", "poPrintSel", "poPrintHeader", "poLineNumbers", "poPrintSyntax", "poShowProgress"});
// The set description keeps the element type by address, so the enum constant has to stand above
// it; constants in one file are initialised from top to bottom.
const TTypeInfo TypeInfoTZcPrintOptions = MakeSetType("TZcPrintOptions", &TypeInfoTZcPrintOption);
const TTypeInfo TypeInfoTWordSelectionType = MakeEnumType("TWordSelectionType", {"wsWordOnly", "wsWordWithSpace", "wsUntilNextWord"});
const TTypeInfo TypeInfoTScrollStyle = MakeEnumType("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
const TTypeInfo TypeInfoTGutterImgsAlign = MakeEnumType("TGutterImgsAlign", {"iaLeft", "iaRight"});
const TTypeInfo TypeInfoTClipboardType = MakeEnumType("TClipboardType", {"cbNormal", "cbRtf"});
const TTypeInfo TypeInfoTGetColorStyleEvent = MakeMethodType("TGetColorStyleEvent");
const TTypeInfo TypeInfoTMemoStateEvent = MakeMethodType("TMemoStateEvent");
const TTypeInfo TypeInfoTJumpToUrlEvent = MakeMethodType("TJumpToUrlEvent");
const TTypeInfo TypeInfoTClickGutterEvent = MakeMethodType("TClickGutterEvent");
const TTypeInfo TypeInfoTHintPopupEvent = MakeMethodType("THintPopupEvent");
const TTypeInfo TypeInfoTTemplateInsertEvent = MakeMethodType("TTemplateInsertEvent");
const TTypeInfo TypeInfoTHintInsertEvent = MakeMethodType("THintInsertEvent");
const TTypeInfo TypeInfoTCreateDialogFormEvent = MakeMethodType("TCreateDialogEvent");
const TTypeInfo TypeInfoTMemoScrollEvent = MakeMethodType("TMemoScrollEvent");
const TTypeInfo TypeInfoTVerticalScrollEvent = MakeMethodType("TVerticalScrollEvent");
const TTypeInfo TypeInfoTCustomStringEvent = MakeMethodType("TCustomStringEvent");
const TTypeInfo TypeInfoTCustomDrawEvent = MakeMethodType("TCustomDrawEvent");
const TTypeInfo TypeInfoTDrawGutterEvent = MakeMethodType("TDrawGutterEvent");
const TTypeInfo TypeInfoTCollapseStateChangingEvent = MakeMethodType("TCollapseStateChangingEvent");
const TTypeInfo TypeInfoTCollapseStateChangedEvent = MakeMethodType("TCollapseStateChangedEvent");
const TTypeInfo TypeInfoTExportStringEvent = MakeMethodType("TExportStringEvent");
const TTypeInfo TypeInfoTFindStringInPopupEvent = MakeMethodType("TFindStringInPopupEvent");
const TTypeInfo TypeInfoTGetLineNumberEvent = MakeMethodType("TGetLineNumberEvent");
const TTypeInfo TypeInfoTBeforePrintEvent = MakeMethodType("TBeforePrintEvent");
// clang-format on

bool ownBuffer(const TZOVedu* V) { return V->GetMemoSource() == nullptr; }

}  // namespace

// Where a data member fills both slots, as with PrintOptions, writing the property changes the
// field and does nothing else. Where a Set method fills the second slot, the write goes through
// that method, which can compare, redraw or pass the value to the buffer. A field that gains a
// visible effect therefore needs a setter here too, or changes made by name will not show.
QOR_IMPLEMENT_CLASS(TZOVedu, TCustomZOVedu, "Zovedu")
{
    using V = TZOVedu;
    // Can be read and set by name, but is left out of the stream.
    b.Str("Version", &V::GetVersion, &V::SetVersion).Stored(false);
    b.Int("DisabledColor", &V::DisabledColor, &V::SetDisabledColor, &TypeInfoTColor).Default(clGrayText);
    b.Int("ReadOnlyColor", &V::GetReadOnlyColor, &V::SetReadOnlyColor, &TypeInfoTColor).Default(clWindow);
    // MemoPrintBit turns the enum value into its bit in the set, so the default is the set that
    // holds poShowProgress alone.
    b.Set("PrintOptions", &TypeInfoTZcPrintOptions, &V::PrintOptions, &V::PrintOptions)
        .Default(MemoPrintBit(memoprint::poShowProgress));
    b.Bool("WantReturns", &V::WantReturns, &V::WantReturns).Default(1);
    b.Bool("WantTabs", &V::WantTabs, &V::WantTabs).Default(0);
    b.Int("LineNumColor", &V::LineNumColor, &V::SetLineNumColor, &TypeInfoTColor).Default(clWindowText);
    b.Enum("LineNumAlign", &TypeInfoTAlignment, &V::LineNumAlign, &V::SetLineNumAlign);
    b.Set("StringsOptions", &TypeInfoTStringsOptions, &V::GetStringsOptions, &V::SetStringsOptions)
        .Stored(&ownBuffer);
    // TAttributeParser descends from TSimpleParser, so the parser that GetSelAttributes creates by
    // itself also fits this property.
    b.Obj("SyntaxParser", &V::GetSyntaxParser, &V::SetSyntaxParser, &TSimpleParser::StaticClass)
        .Stored(&ownBuffer);
    b.Str("TabStops", &V::GetTabStops, &V::SetTabStops).Stored(&ownBuffer);
    // The spelling is part of the property's name. Streams and copies by name depend on it, so it
    // has to stay as it is.
    b.Str("Delimeters", &V::GetDelimeters, &V::SetDelimeters).Stored(&ownBuffer);
    b.Str("KeyMapping", &V::GetKeyMapping, &V::SetKeyMapping);
    b.Bool("UseMonoFont", &V::GetUseMonoFont, &V::SetUseMonoFont).Default(1);
    b.Enum("WordSelectionType", &TypeInfoTWordSelectionType, &V::WordSelectionType, &V::WordSelectionType)
        .Default(wsWordOnly);
    b.Bool("AllowUndo", &V::GetAllowUndo, &V::SetAllowUndo).Default(1);
    b.Int("UndoLimit", &V::GetUndoLimit, &V::SetUndoLimit).Default(0);
    b.Int("SelColor", &V::SelColor, &V::SetSelColor, &TypeInfoTColor).Default(clHighlightText);
    b.Int("SelBackColor", &V::SelBackColor, &V::SetSelBackColor, &TypeInfoTColor).Default(clHighlight);
    b.Int("MatchColor", &V::MatchColor, &V::SetMatchColor, &TypeInfoTColor).Default(clLime);
    b.Int("MatchBackColor", &V::MatchBackColor, &V::SetMatchBackColor, &TypeInfoTColor).Default(clWindowText);
    b.Int("LineBookmarkColor", &V::GetLineBookmarkColor, &V::SetLineBookmarkColor, &TypeInfoTColor)
        .Default(clRed);
    b.Int("GutterBackColor", &V::GetGutterBackColor, &V::SetGutterBackColor, &TypeInfoTColor);
    b.Int("HorzMaxPos", &V::GetHorzMaxPos, &V::SetHorzMaxPos).Default(512);
    b.Bool("HideSelection", &V::HideSelection, &V::SetHideSelection).Default(0);
    b.Bool("HideScrollBars", &V::GetHideScrollBars, &V::SetHideScrollBars).Default(0);
    // Once this is not null, ownBuffer returns false and six properties drop out of the view's
    // stream: StringsOptions, SyntaxParser, TabStops, Delimeters, ReadOnly and Lines.
    b.Obj("MemoSource", &V::GetMemoSource, &V::SetSource, &TCustomMemoSource::StaticClass);
    b.Enum("BorderStyle", &TypeInfoTControlBorderStyle, &V::GetBorderStyle, &V::SetBorderStyle)
        .Default(bsSingle);
    b.Enum("ScrollBars", &TypeInfoTScrollStyle, &V::GetScrollBars, &V::SetScrollBars).Default(ssNone);
    b.Set("Options", &TypeInfoTMemoOptions, &V::GetOptions, &V::SetOptions);
    b.Int("MarginPos", &V::GetMarginPos, &V::SetMarginPos).Default(80);
    b.Obj("GutterBrush", &V::GetGutterBrush, &V::SetGutterBrush, &TBrush::StaticClass);
    b.Obj("MarginPen", &V::GetMarginPen, &V::SetMarginPen, &TPen::StaticClass);
    b.Int("GutterLineColor", &V::GutterLineColor, &V::SetGutterLineColor, &TypeInfoTColor).Default(clGray);
    b.Int("GutterWidth", &V::GetGutterWidth, &V::SetGutterWidth).Default(32);
    b.Obj("GutterImgs", &V::GetGutterImgs, &V::SetGutterImgs, &TZcGutterImages::StaticClass)
        .Stored(&V::GutterImgsStored);
    b.Enum("GutterImgsAlign", &TypeInfoTGutterImgsAlign, &V::GutterImgsAlign, &V::SetGutterImgsAlign)
        .Default(iaLeft);
    b.Int("LeftIndent", &V::GetLeftIndent, &V::SetLeftIndent).Default(0);
    b.Int("PrintIndent", &V::PrintIndent, &V::PrintIndent).Default(0);
    b.Enum("BlockOption", &TypeInfoTBlockOption, &V::GetBlockOption, &V::SetBlockOption).Default(bkBoth);
    b.Bool("WordWrap", &V::GetWordWrap, &V::SetWordWrap).Default(0);
    // The buffer's own default (new documents get LF line ends).
    b.Enum("OutFormat", &TypeInfoTOutFormatType, &V::GetOutFormat, &V::SetOutFormat).Default(ofUnix);
    // Background and BkgndOption are shortcuts into the object that MemoBackground publishes whole
    // just below, so both routes change the same state. The lambdas reach through
    // GetMemoBackground without a check, so that object has to exist whenever the properties are
    // used.
    b.Obj(
        "Background", [](V* v) { return v->GetMemoBackground()->GetBackground(); },
        [](V* v, TBitmap* p) { v->GetMemoBackground()->SetBackground(p); }, &TBitmap::StaticClass);
    b.Enum(
         "BkgndOption", &TypeInfoTBkgndOption, [](V* v) { return v->GetMemoBackground()->GetBkgndOption(); },
         [](V* v, TBkgndOption o) { v->GetMemoBackground()->SetBkgndOption(o); })
        .Default(boNone);
    b.Obj("MemoBackground", &V::GetMemoBackground, &V::SetMemoBackground, &TControlBackground::StaticClass);
    b.Obj("GutterBackground", &V::GetGutterBackground, &V::SetGutterBackground,
          &TGutterBackground::StaticClass);
    b.Obj("LineSeparator", &V::GetLineSeparator, &V::SetLineSeparator, &TLineSeparator::StaticClass);
    b.Obj("LineHighlight", &V::GetLineHighlight, &V::SetLineHighlight, &TLineHighlight::StaticClass);
    b.Obj("SpecialSymbols", &V::GetSpecialSymbols, &V::SetSpecialSymbols, &TSpecialSymbols::StaticClass);
    b.Int("LineNumBackColor", &V::LineNumBackColor, &V::SetLineNumBackColor, &TypeInfoTColor)
        .Default(clWindow);
    b.Int("GutterLineIndent", &V::GutterLineIndent, &V::SetGutterLineIndent).Default(0);
    b.Bool("UseDefaultMenu", &V::UseDefaultMenu, &V::UseDefaultMenu);
    b.Enum("ClipboardType", &TypeInfoTClipboardType, &V::GetClipboardType, &V::SetClipboardType)
        .Default(cbNormal);
    b.Bool("PlainText", &V::GetPlainText, &V::SetPlainText).Default(1);
    b.Bool("OemConvert", &V::OemConvert, &V::OemConvert).Default(0);
    b.Event("OnGetColorStyle", &V::OnGetColorStyle, &V::OnGetColorStyle, &TypeInfoTGetColorStyleEvent);
    b.Event("OnStateChange", &V::OnStateChange, &V::OnStateChange, &TypeInfoTMemoStateEvent);
    // This event and OnChange pass no type descriptor, unlike the view's other events listed here.
    b.Event("OnSelectionChange", &V::OnSelectionChange, &V::OnSelectionChange);
    b.Event("OnJumpToUrl", &V::OnJumpToUrl, &V::OnJumpToUrl, &TypeInfoTJumpToUrlEvent);
    b.Event("OnClickGutter", &V::OnClickGutter, &V::OnClickGutter, &TypeInfoTClickGutterEvent);
    b.Event("OnHintPopup", &V::OnHintPopup, &V::OnHintPopup, &TypeInfoTHintPopupEvent);
    b.Event("OnTemplateInsert", &V::OnTemplateInsert, &V::OnTemplateInsert, &TypeInfoTTemplateInsertEvent);
    b.Event("OnHintInsert", &V::OnHintInsert, &V::OnHintInsert, &TypeInfoTHintInsertEvent);
    b.Event("OnCreateDialog", &V::OnCreateDialog, &V::OnCreateDialog, &TypeInfoTCreateDialogFormEvent);
    b.Event("OnMemoScroll", &V::OnMemoScroll, &V::OnMemoScroll, &TypeInfoTMemoScrollEvent);
    b.Event("OnVerticalScroll", &V::OnVerticalScroll, &V::OnVerticalScroll, &TypeInfoTVerticalScrollEvent);
    b.Event("OnCustomString", &V::OnCustomString, &V::OnCustomString, &TypeInfoTCustomStringEvent);
    b.Event("OnCustomDraw", &V::OnCustomDraw, &V::OnCustomDraw, &TypeInfoTCustomDrawEvent);
    b.Event("OnDrawGutter", &V::OnDrawGutter, &V::OnDrawGutter, &TypeInfoTDrawGutterEvent);
    b.Event("OnCollapseStateChanging", &V::OnCollapseStateChanging, &V::OnCollapseStateChanging,
            &TypeInfoTCollapseStateChangingEvent);
    b.Event("OnCollapseStateChanged", &V::OnCollapseStateChanged, &V::OnCollapseStateChanged,
            &TypeInfoTCollapseStateChangedEvent);
    b.Event("OnExportString", &V::OnExportString, &V::OnExportString, &TypeInfoTExportStringEvent);
    b.Event("OnFindStringInPopup", &V::OnFindStringInPopup, &V::OnFindStringInPopup,
            &TypeInfoTFindStringInPopupEvent);
    b.Event("OnGetLineNumber", &V::OnGetLineNumber, &V::OnGetLineNumber, &TypeInfoTGetLineNumberEvent);
    b.Event("OnBeforePrint", &V::OnBeforePrint, &V::OnBeforePrint, &TypeInfoTBeforePrintEvent);
    b.Bool("ReadOnly", &V::GetReadOnly, &V::SetReadOnly).Default(0).Stored(&ownBuffer);
    // Lines follows the options, parser, tab stops and delimiters in the list, so text read from a
    // stream arrives in a buffer that already has them.
    b.Obj("Lines", &V::GetLines, &V::SetLines, &TStrings::StaticClass).Stored(&ownBuffer);
    b.Obj("Font", &V::GetFont, &V::SetFont, &TMemoFont::StaticClass);
    b.Obj("TextStyles", &V::GetTextStyles, &V::SetTextStyles, &TTextStyles::StaticClass)
        .Stored(&V::TextStylesStored);
    b.Obj("PrinterFont", &V::GetPrinterFont, &V::SetPrinterFont, &TMemoFont::StaticClass);
    b.Obj("TemplateFont", &V::GetTemplateFont, &V::SetTemplateFont, &TFont::StaticClass);
    b.Bool("UsePrinterFont", &V::UsePrinterFont, &V::UsePrinterFont).Default(0);
    b.Int("BlockIndent", &V::GetBlockIndent, &V::SetBlockIndent).Default(1);
    b.Int("SpacesInTab", &V::GetSpacesInTab, &V::SetSpacesInTab).Default(8);
    // The control properties this platform has.
    published::Align(b);
    published::ShowHint(b);
    published::Visible(b);
    published::Enabled(b);
    published::ParentColor(b, false);
    published::Color(b, clWindow);
    published::DragMode(b);
    published::ParentShowHint(b);
    published::PopupMenu(b);
    published::MouseEvents(b, false);
    published::KeyEvents(b);
    published::WheelEvents(b);
    b.Event("OnChange", &V::OnChange, &V::OnChange);
    b.Obj("CodeTemplates", &V::GetCodeTemplates, &V::SetCodeTemplates, &TMemoCodeTemplates::StaticClass);
    b.Str("TemplatesType", &V::GetTemplatesType, &V::SetTemplatesType);
    b.Bool("HideCaret", &V::HideCaret, &V::SetHideCaret).Default(0);
    b.Bool("HighlightUrls", &V::GetHighlightUrls, &V::SetHighlightUrls).Default(0);
    // Being the last entry, it is read after the view's own values, so switching to the global
    // options does not happen halfway through them.
    b.Bool("UseGlobalOptions", &V::GetUseGlobalOptions, &V::SetUseGlobalOptions).Default(0);
}

// ---- setters -------------------------------------------------------------------------------

namespace {
// Writes the field and reports whether it really changed, which lets a setter skip the repaint for
// an equal value: with 5 in the field, storing 5 returns false and storing 6 returns true. T is
// deduced from both arguments, so the value must have exactly the field's type or the call does
// not compile.
template <class T>
bool store(T& Field, T Value)
{
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

// This and the next four setters repaint the whole view, but only on a real change. Copying a full
// set of options into a view that already has them therefore costs no redraw here.
void TCustomZOVedu::SetSelColor(TColor Value)
{
    if (store(SelColor, Value)) Invalidate();
}

void TCustomZOVedu::SetSelBackColor(TColor Value)
{
    if (store(SelBackColor, Value)) Invalidate();
}

void TCustomZOVedu::SetMatchColor(TColor Value)
{
    if (store(MatchColor, Value)) Invalidate();
}

void TCustomZOVedu::SetMatchBackColor(TColor Value)
{
    if (store(MatchBackColor, Value)) Invalidate();
}

void TCustomZOVedu::SetGutterLineColor(TColor Value)
{
    if (store(GutterLineColor, Value)) Invalidate();
}

void TCustomZOVedu::SetGutterImgsAlign(TGutterImgsAlign Value)
{
    if (store(GutterImgsAlign, Value)) Invalidate();
}

// store stands first in the condition on purpose: it has to run even while the view is enabled, or
// the new colour would be lost. Only the repaint depends on the second test, because an enabled
// view does not show this colour. The setters below that test an option or the focus rely on the
// same order.
void TCustomZOVedu::SetDisabledColor(TColor Value)
{
    if (store(DisabledColor, Value) && !GetEnabled()) Invalidate();
}

void TCustomZOVedu::SetLineNumColor(TColor Value)
{
    if (store(LineNumColor, Value) && HasOption(moLineNumbers)) Invalidate();
}

void TCustomZOVedu::SetLineNumBackColor(TColor Value)
{
    // Numbers count as standing on the gutter only when both options are set. With
    // moLineNumbersOnGutter set but moDrawGutter clear, onGutter is false, and a new background
    // colour still repaints as long as line numbers are shown.
    const bool onGutter = HasOption(moLineNumbersOnGutter) && HasOption(moDrawGutter);
    if (store(LineNumBackColor, Value) && HasOption(moLineNumbers) && !onGutter) Invalidate();
}

void TCustomZOVedu::SetGutterLineIndent(int32_t Value)
{
    // The indent matters only for numbers placed on the gutter, so both number options have to be
    // set before a change repaints.
    if (store(GutterLineIndent, Value) && HasOption(moLineNumbers) && HasOption(moLineNumbersOnGutter))
        Invalidate();
}

void TCustomZOVedu::SetLineNumAlign(TAlignment Value)
{
    if (store(LineNumAlign, Value) && HasOption(moLineNumbers)) Invalidate();
}

void TCustomZOVedu::SetHideCaret(bool Value)
{
    if (!store(HideCaret, Value)) return;
    // The repaint needs a window handle, while the blink is restarted after each real change, with
    // or without one.
    if (HandleAllocated()) Invalidate();
    restartBlink();
}

void TCustomZOVedu::SetHideSelection(bool Value)
{
    // The setting affects only a view without the focus, so a focused one keeps its picture and
    // just remembers the value.
    if (store(HideSelection, Value) && !Focused()) Invalidate();
}

// Copies the contents into the view's own image list; the pointer itself is not kept, so the
// caller still owns Value. Null and the view's own list skip the copy, yet the view is repainted
// in those cases too.
void TCustomZOVedu::SetGutterImgs(TZcGutterImages* Value)
{
    if (Value && Value != gutterImgs_) gutterImgs_->Assign(Value);
    Invalidate();
}

void TCustomZOVedu::SetBorderStyle(TBorderStyle Value)
{
    // The field holds just two states, so other styles are folded into bsSingle before the
    // comparison. Setting such a style on a view that is already bsSingle then counts as no
    // change.
    if (Value != bsNone) Value = bsSingle;
    if (store(borderStyle_, Value)) Invalidate();
}

// An explicit choice cancels the mark of a saved block option before the value goes to the buffer.
// The view keeps no copy of the value here, so the buffer's other users see the change as well.
void TCustomZOVedu::SetBlockOption(TBlockOption Value)
{
    blockOptionSaved_ = false;
    GetSource()->SetBlockOption(Value);
}

void TCustomZOVedu::SetClipboardType(TClipboardType Value)
{
    if (!store(clipboardType_, Value)) return;
    // Called for its side effect: if the buffer has no parser, GetSelAttributes creates a
    // TAttributeParser for it. This is skipped during loading, so a view that is only half read
    // does not install a parser of its own.
    if (!(ComponentState() & csLoading)) GetSelAttributes();
}

// Handler for edits of the text styles. The flag records that they were changed, and the repaint
// shows the new look at once.
void TCustomZOVedu::textStylesChanged(TObject*)
{
    textStylesStored_ = true;
    Invalidate();
}

// Records that the images were edited before it passes the event on, so whatever
// gutterImagesChanged triggers already sees the flag.
void TCustomZOVedu::gutterImgsEdited(TObject* Sender)
{
    gutterImgsStored_ = true;
    gutterImagesChanged(Sender);
}

// ---- text and caret ------------------------------------------------------------------------

std::string TCustomZOVedu::GetText() const { return GetLines()->GetTextStr(); }

// Replaces the whole text through the same object that Lines publishes, so setting the text and
// setting Lines end up in the same place.
void TCustomZOVedu::SetText(const std::string& Value) { GetLines()->SetTextStr(Value); }

// X is the character and Y the line. The scope object lives until the function returns, so the
// jump runs inside one buffer update, which is closed even if JumpTo throws.
void TCustomZOVedu::SetCaretPoint(TMemoPoint Value)
{
    TCustomMemoSource* s = GetSource();
    TMemoUpdateScope update(s, 2);
    s->JumpTo(Value.X, Value.Y);
}

// Rebuilds Images from the list. A null ImageList leaves Images empty, while a null Images makes
// the call do nothing.
void ImageListToGutterImages(TCustomImageList* ImageList, TZcGutterImages* Images)
{
    if (!Images) return;
    Images->BeginUpdate();
    try {
        Images->Clear();
        for (int i = 0; ImageList && i < ImageList->Count(); ++i) {
            // The item is added before its bitmap is fetched, so a picture that cannot be read
            // leaves an item without a glyph instead of a gap. If picture 2 fails, picture 3 still
            // lands at index 3, and indices into the two lists keep matching.
            auto* item = static_cast<TGutterImage*>(Images->Add());
            // The bitmap is local to one pass of the loop, so SetGlyph has to take a copy and must
            // not keep the pointer.
            TBitmap glyph;
            if (ImageList->GetBitmap(i, &glyph)) item->SetGlyph(&glyph);
        }
    } catch (...) {
        // The update is closed before the error travels on; otherwise the caller's collection
        // would stay locked in update mode.
        Images->EndUpdate();
        throw;
    }
    Images->EndUpdate();
}
