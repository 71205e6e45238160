// The line objects of the view options and the global editor options.
#include "components/editor/buffer/zovedu_lineprops.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/graphicstypes.h"

#include <algorithm>

// Holds the drawing options of editor lines (separator, highlight, special symbols) and the global
// options object that owns one of each, and carries changes to the views. A setter that alters a
// part repaints the part's host, if it has one, and raises OnChange; in the global object that
// event arrives at OnNeedUpdate and leads to Update, which sends cmUpdateOptions to each
// registered view. The counter held_ silences this path while several values change together.
// InitValues must run before the parts report anything, because it attaches their handlers.
const TTypeInfo TypeInfoTMemoOption = MakeEnumType(
    "TMemoOption",
    {"moDrawMargin",         "moDrawGutter",         "moThumbTracking",         "moDblClickLine",
     "moColorSyntax",        "moLineNumbers",        "moOverwriteCaret",        "moLeftIndent",
     "moDisableDrag",        "moSelectOnlyText",     "moLineNumbersOnGutter",   "moNotePadCursorStyle",
     "moBreakWordAtMargin",  "moDrawSpecialSymbols", "moDisableRightClickMove", "moColoredLineStyle",
     "moDisableInvertedSel", "moHideInvisibleLines", "moDrawLineBookmarks",     "moShowScrollHint",
     "moUseReadOnlyColor",   "moExtendedSel",        "moCenterOnBookmark",      "moTripleClick",
     "moLimitLineNumbers"});
// Refers to the element type by address and is defined after it, as definitions within one file
// are initialised in order.
const TTypeInfo TypeInfoTMemoOptions = MakeSetType("TMemoOptions", &TypeInfoTMemoOption);
const TTypeInfo TypeInfoTSeparatorOption =
    MakeEnumType("TSeparatorOption", {"moDrawLineSeparator", "moWrappedLineSeparator"});
const TTypeInfo TypeInfoTSeparatorOptions = MakeSetType("TSeparatorOptions", &TypeInfoTSeparatorOption);
const TTypeInfo TypeInfoTShapeHighlightType =
    MakeEnumType("TShapeHighlightType", {"shDoubleLine", "shSingleLine"});

namespace {

// Separator, highlight and margin pens are at most 2 pixels wide.
constexpr int MaxPenWidth = 2;

// The binary form of a string property: 4-byte little-endian length, then the bytes.
void writeBinaryString(TStream* S, const std::string& V)
{
    const uint32_t n = uint32_t(V.size());
    const unsigned char len[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    S->Write(len, 4);
    if (n) S->Write(V.data(), int64_t(n));
}

// Reverses writeBinaryString. If fewer than four length bytes are left, the result is an empty
// string.
std::string readBinaryString(TStream* S)
{
    unsigned char len[4] = {};
    if (S->Read(len, 4) != 4) return {};
    const int32_t n =
        int32_t(uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 | uint32_t(len[3]) << 24);
    // A negative or oversized length reads what is there and no more.
    const int64_t avail = S->Remaining();
    // With 12 bytes left, a length of 1000 takes 12 and a length of -1 takes none, so a damaged
    // length cannot cause a huge allocation.
    const int64_t take = std::clamp<int64_t>(n, 0, avail);
    std::string v(size_t(take), '\0');
    if (take) S->Read(v.data(), take);
    return v;
}

// Lets callers raise an event without first checking that a handler is attached.
void notify(const TNotifyEvent& E, TObject* Sender)
{
    if (E) E(Sender);
}

}  // namespace

QOR_IMPLEMENT_CLASS(TLineSeparator, TPersistent, "Zovedu")
{
    b.Set("Options", &TypeInfoTSeparatorOptions, &TLineSeparator::GetOptions, &TLineSeparator::SetOptions);
    b.Obj("Pen", &TLineSeparator::GetPen, &TLineSeparator::SetPen, &TPen::StaticClass);
}

QOR_IMPLEMENT_CLASS(TLineHighlight, TPersistent, "Zovedu")
{
    b.Obj("Pen", &TLineHighlight::GetPen, &TLineHighlight::SetPen, &TPen::StaticClass);
    b.Obj("Brush", &TLineHighlight::GetBrush, &TLineHighlight::SetBrush, &TBrush::StaticClass);
    b.Bool("Visible", &TLineHighlight::GetVisible, &TLineHighlight::SetVisible).Default(0);
    b.Enum("Shape", &TypeInfoTShapeHighlightType, &TLineHighlight::GetShape, &TLineHighlight::SetShape)
        .Default(shDoubleLine);
}

QOR_IMPLEMENT_CLASS(TSpecialSymbols, TPersistent, "Zovedu")
{
    // The two strings are not stored as text properties; DefineProperties writes them in binary
    // form instead.
    b.Str("EOLString", &TSpecialSymbols::GetEOLString, &TSpecialSymbols::SetEOLString).Stored(false);
    b.Str("EOFString", &TSpecialSymbols::GetEOFString, &TSpecialSymbols::SetEOFString).Stored(false);
    b.Char("SpaceChar", &TSpecialSymbols::GetSpaceChar, &TSpecialSymbols::SetSpaceChar).Default(0);
    b.Char("TabChar", &TSpecialSymbols::GetTabChar, &TSpecialSymbols::SetTabChar).Default(0);
}

// ---- line separator ------------------------------------------------------------------------

TLineSeparator::TLineSeparator(TLinePropsHost* Memo) : memo_(Memo), pen_(new TPen())
{
    // Callers can change the pen directly through GetPen, and this handler is what brings such
    // changes to the width limit and to Update.
    pen_->OnChange = TNotifyEvent(this, &TLineSeparator::PenChanged);
}

TLineSeparator::~TLineSeparator() { delete pen_; }

void TLineSeparator::SetPen(TPen* Value)
{
    pen_->Assign(Value);
    // Checked again after the copy, so the limit does not depend on the pen raising its change
    // event.
    if (pen_->GetWidth() > MaxPenWidth) pen_->SetWidth(MaxPenWidth);
}

void TLineSeparator::SetOptions(TSeparatorOptions Value)
{
    if (Value == options_) return;
    options_ = Value;
    // Repaints whatever the new options are. Update repaints only while moDrawLineSeparator is
    // set, so without this line switching that option off would leave the old separators on
    // screen.
    if (memo_) memo_->PropsHostInvalidate();
    Update();
}

// A pen that is too wide is not announced. Setting width 5, for example, leads to SetWidth(2),
// whose own change event comes back here and reaches Update, so listeners are told once the width
// is within the limit.
void TLineSeparator::PenChanged(TObject*)
{
    if (pen_->GetWidth() <= MaxPenWidth)
        Update();
    else
        pen_->SetWidth(MaxPenWidth);
}

// The host is repainted only if separators are being drawn, but OnChange is raised regardless,
// because a listener may need the new values even when nothing visible changed.
void TLineSeparator::Update()
{
    if (memo_ && HasOption(moDrawLineSeparator)) memo_->PropsHostInvalidate();
    notify(OnChange, this);
}

// Copies through the setters, so the pen limit applies and OnChange may fire more than once for
// one call. A source of another class, or null, is left to the base class.
void TLineSeparator::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TLineSeparator*>(Source)) {
        SetOptions(s->options_);
        SetPen(s->pen_);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- line highlight ------------------------------------------------------------------------

TLineHighlight::TLineHighlight(TLinePropsHost* Memo) : memo_(Memo), pen_(new TPen()), brush_(new TBrush())
{
    pen_->OnChange = TNotifyEvent(this, &TLineHighlight::PenChanged);
    brush_->OnChange = TNotifyEvent(this, &TLineHighlight::BrushChanged);
}

TLineHighlight::~TLineHighlight()
{
    delete pen_;
    delete brush_;
}

void TLineHighlight::SetVisible(bool Value)
{
    if (Value == visible_) return;
    visible_ = Value;
    Update();
}

void TLineHighlight::SetShape(TShapeHighlightType Value)
{
    if (Value == shape_) return;
    shape_ = Value;
    Update();
}

// Same scheme as in TLineSeparator: a width above the limit is first reduced, and the change event
// from that reduction triggers Update.
void TLineHighlight::PenChanged(TObject*)
{
    if (pen_->GetWidth() <= MaxPenWidth)
        Update();
    else
        pen_->SetWidth(MaxPenWidth);
}

void TLineHighlight::BrushChanged(TObject*) { Update(); }

// Only the caret line needs repainting, since that is where the highlight appears. There is no
// test of visible_, because hiding the highlight also has to erase it.
void TLineHighlight::Update()
{
    if (memo_) memo_->PropsHostInvalidateCaretLine();
    notify(OnChange, this);
}

void TLineHighlight::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TLineHighlight*>(Source)) {
        SetVisible(s->visible_);
        SetShape(s->shape_);
        // The pen is copied directly, not through a setter; the width limit is applied by
        // PenChanged when the copy reports a change.
        pen_->Assign(s->pen_);
        brush_->Assign(s->brush_);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- special symbols -----------------------------------------------------------------------

TSpecialSymbols::TSpecialSymbols(TLinePropsHost* Memo) : memo_(Memo) {}

void TSpecialSymbols::SetEOLString(const std::string& Value)
{
    if (Value == eol_) return;
    eol_ = Value;
    Update();
}

void TSpecialSymbols::SetEOFString(const std::string& Value)
{
    if (Value == eof_) return;
    eof_ = Value;
    Update();
}

void TSpecialSymbols::SetSpaceChar(char32_t Value)
{
    if (Value == space_) return;
    space_ = Value;
    Update();
}

void TSpecialSymbols::SetTabChar(char32_t Value)
{
    if (Value == tab_) return;
    tab_ = Value;
    Update();
}

// Repaints only when the host shows special symbols, while OnChange goes out either way.
void TSpecialSymbols::Update()
{
    if (memo_ && memo_->PropsHostHasOption(moDrawSpecialSymbols)) memo_->PropsHostInvalidate();
    notify(OnChange, this);
}

// The strings are stored directly and the characters go through their setters, so the closing
// Update is what announces a change in the strings alone. It also means that OnChange fires at
// least once, and up to three times.
void TSpecialSymbols::Assign(TPersistent* Source)
{
    // Only another symbol set is taken; anything else leaves the symbols as they are.
    auto* s = dynamic_cast<TSpecialSymbols*>(Source);
    if (!s) return;
    eol_ = s->eol_;
    eof_ = s->eof_;
    SetSpaceChar(s->space_);
    SetTabChar(s->tab_);
    Update();
}

// The strings are written even when empty, so loading an empty one clears whatever the object held
// before. Reading goes through the setters and therefore notifies as an ordinary change does.
void TSpecialSymbols::DefineProperties(TFiler* Filer)
{
    TPersistent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "EOLStringBinary", [this](TStream* S) { SetEOLString(readBinaryString(S)); },
        [this](TStream* S) { writeBinaryString(S, eol_); }, true);
    Filer->DefineBinaryProperty(
        "EOFStringBinary", [this](TStream* S) { SetEOFString(readBinaryString(S)); },
        [this](TStream* S) { writeBinaryString(S, eof_); }, true);
}

// ---- global editor options ---------------------------------------------------------------

namespace {
// The margin stays at least 2 characters and the gutter at least 5 pixels wide.
int32_t clampMargin(int32_t v) { return std::max<int32_t>(2, v); }
int32_t clampGutter(int32_t v) { return std::max<int32_t>(5, v); }
const TMemoOptions DefaultEnvOptions = MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawGutter) |
                                       MemoOptionBit(moThumbTracking) | MemoOptionBit(moColorSyntax);
}  // namespace

// Values set through these properties pass through the setters, so the lower limits, pen widths
// and view updates apply to them too.
QOR_IMPLEMENT_CLASS(TMemoEnvOptions, TOptionExt, "Zovedu")
{
    using M = TMemoEnvOptions;
    b.Set("Options", &TypeInfoTMemoOptions, &M::GetOptions, &M::SetOptions);
    b.Str("KeyMapping", &M::GetKeyMapping, &M::SetKeyMapping);
    b.Int("MarginPos", &M::GetMarginPos, &M::SetMarginPos);
    b.Int("GutterWidth", &M::GetGutterWidth, &M::SetGutterWidth);
    b.Obj("GutterBrush", &M::GetGutterBrush, &M::SetGutterBrush, &TBrush::StaticClass);
    b.Obj("MarginPen", &M::GetMarginPen, &M::SetMarginPen, &TPen::StaticClass);
    b.Obj("LineSeparator", &M::GetLineSeparator, &M::SetLineSeparator, &TLineSeparator::StaticClass);
    b.Obj("LineHighlight", &M::GetLineHighlight, &M::SetLineHighlight, &TLineHighlight::StaticClass);
    b.Obj("Font", &M::GetFont, &M::SetFont, &TMemoFont::StaticClass);
    b.Obj("TextStyles", &M::GetTextStyles, &M::SetTextStyles, &TTextStyles::StaticClass);
    b.Int("Color", &M::GetColor, &M::SetColor, &TypeInfoTColor);
    b.Bool("UseMonoFont", &M::GetUseMonoFont, &M::SetUseMonoFont);
    b.Int("ReadOnlyColor", &M::GetReadOnlyColor, &M::SetReadOnlyColor, &TypeInfoTColor);
    b.Obj("SpecialSymbols", &M::GetSpecialSymbols, &M::SetSpecialSymbols, &TSpecialSymbols::StaticClass);
    b.Str("ColorSchema", &M::GetColorSchema, &M::SetColorSchema);
}

// The list is created on first use, which lets objects register during static initialisation. It
// holds plain pointers and owns nothing: an object has to unregister before it is freed, or Update
// would send to a dead pointer.
std::vector<TObject*>& EnvOptObjectList()
{
    static std::vector<TObject*> list;
    return list;
}

// Null and repeated registrations are ignored, so an object gets one message per update and a
// single unregister removes it.
void RegisterMemoEnvOptObject(TObject* Obj)
{
    auto& list = EnvOptObjectList();
    if (Obj && std::find(list.begin(), list.end(), Obj) == list.end()) list.push_back(Obj);
}

void UnRegisterMemoEnvOptObject(TObject* Obj)
{
    auto& list = EnvOptObjectList();
    list.erase(std::remove(list.begin(), list.end(), Obj), list.end());
}

// The class is registered once, ahead of the first lookup, so the lookup by class can find it. The
// cast relies on the registry returning an object of the class asked for.
TMemoEnvOptions* GlobalMemoOptions()
{
    static const bool registered = [] {
        RegisterOptionExt(TMemoEnvOptions::StaticClass());
        return true;
    }();
    (void)registered;
    return static_cast<TMemoEnvOptions*>(GetOptionsByClass(TMemoEnvOptions::StaticClass()));
}

// Only creates the owned parts. Default values and change handlers come from InitValues, so until
// then changes to the parts reach no view.
TMemoEnvOptions::TMemoEnvOptions()
{
    gutterBrush_ = new TBrush();
    marginPen_ = new TPen();
    lineSeparator_ = new TLineSeparator();
    lineHighlight_ = new TLineHighlight();
    font_ = new TMemoFont();
    textStyles_ = new TTextStyles(nullptr);
    specialSymbols_ = new TSpecialSymbols();
}

TMemoEnvOptions::~TMemoEnvOptions()
{
    delete gutterBrush_;
    delete marginPen_;
    delete lineSeparator_;
    delete lineHighlight_;
    delete font_;
    delete textStyles_;
    delete specialSymbols_;
}

// Resets everything to defaults and can be called again later. By then the handlers are attached,
// so held_ is raised to keep each step from updating the views. Plain fields are written directly,
// past their setters, and no update is sent at the end; a caller who wants the views to follow
// must call Update.
void TMemoEnvOptions::InitValues()
{
    ++held_;
    options_ = DefaultEnvOptions;
    keyMapping_ = "Default";
    marginPos_ = 80;
    gutterWidth_ = 32;
    gutterBrush_->SetColor(clBtnFace);
    gutterBrush_->SetStyle(bsSolid);
    for (TPen* p : {marginPen_, lineSeparator_->GetPen(), lineHighlight_->GetPen()}) {
        p->SetWidth(1);
        p->SetStyle(psSolid);
        p->SetMode(pmCopy);
        p->SetColor(clGrayText);
    }
    lineSeparator_->SetOptions(0);
    lineHighlight_->GetBrush()->SetColor(clBtnFace);
    lineHighlight_->GetBrush()->SetStyle(bsSolid);
    lineHighlight_->SetVisible(false);
    // The font is prepared in a temporary and copied over in one step, so font_ never holds a
    // half-set mixture.
    TMemoFont f;
    f.SetName("Courier New");
    f.SetSize(10);
    f.SetColor(clBlack);
    font_->Assign(&f);
    textStyles_->SetDefaultStyles();
    color_ = clWindow;
    useMonoFont_ = true;
    readOnlyColor_ = clWindow;
    // A newly constructed symbol set carries the defaults, so copying it resets the symbols
    // without repeating their values here.
    TSpecialSymbols symbols;
    specialSymbols_->Assign(&symbols);
    colorSchema_.clear();
    // All parts share one handler, which uses Sender to single out the margin pen. The pens of the
    // separator and the highlight are limited by their own objects.
    const TNotifyEvent need(this, &TMemoEnvOptions::OnNeedUpdate);
    gutterBrush_->OnChange = need;
    marginPen_->OnChange = need;
    lineSeparator_->OnChange = need;
    lineHighlight_->OnChange = need;
    font_->OnChange = need;
    textStyles_->OnCollectionChange = need;
    specialSymbols_->OnChange = need;
    --held_;
}

// The width limit is applied even while held_ is raised; only the message to the views waits.
void TMemoEnvOptions::OnNeedUpdate(TObject* Sender)
{
    if (Sender == marginPen_ && marginPen_->GetWidth() > MaxPenWidth) {
        marginPen_->SetWidth(MaxPenWidth);  // comes back here with the capped width
        return;
    }
    if (!held_) Update();
}

void TMemoEnvOptions::Update()
{
    // Changes made while held or disabled are not queued here, so whoever lifts the hold has to
    // call Update, as assignThenUpdate does.
    if (held_ || UpdateDisabled()) return;
    // Walked from a copy: a view may be made or freed while it reloads.
    const std::vector<TObject*> all = EnvOptObjectList();
    for (TObject* o : all) {
        const auto& live = EnvOptObjectList();
        // The pointer is only compared, not used, until it is found in the current list. A view
        // that unregistered during an earlier dispatch is thus skipped, and one registered
        // meanwhile is not in the copy and gets no message from this round.
        if (std::find(live.begin(), live.end(), o) == live.end()) continue;
        TMessage m;
        m.Msg = cmUpdateOptions;
        o->Dispatch(m);
    }
}

// The two colour style messages are served by the text styles; everything else goes on to the base
// class.
void TMemoEnvOptions::Dispatch(TMessage& Message)
{
    if (Message.Msg == cmLoadColorStyles)
        textStyles_->LoadColorStyles();
    else if (Message.Msg == cmSaveColorStyles)
        textStyles_->SaveColorStyles();
    else
        TOptionExt::Dispatch(Message);
}

// Merges the many change events of an object copy into one update. Copying a highlight can report
// visibility, shape, pen and brush separately, yet each view gets one message. If the copy throws,
// the counter is restored and the exception passes on with no update sent. A counter rather than a
// flag lets holds nest.
template <class F>
void TMemoEnvOptions::assignThenUpdate(F&& Assign)
{
    ++held_;
    try {
        Assign();
    } catch (...) {
        --held_;
        throw;
    }
    // Must come before Update, which returns at once while held_ is above zero.
    --held_;
    Update();
}

// Judges only this object's own MarginPos and GutterWidth; numbers of nested objects and other
// names are accepted. It refuses a value outside the range at either end, whereas the setters
// raise one that is too low and set no upper limit.
bool TMemoEnvOptions::TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value)
{
    if (Obj != this) return true;
    if (Name == "MarginPos") return Value >= MarginPosMin && Value <= MarginPosMax;
    if (Name == "GutterWidth") return Value >= GutterWidthMin && Value <= GutterWidthMax;
    return true;
}

void TMemoEnvOptions::capPen(TPen* P)
{
    // SetWidth is called only when the width is over the limit, so a pen already within it raises
    // no extra change event.
    if (P->GetWidth() > MaxPenWidth) P->SetWidth(MaxPenWidth);
}

// The limit is applied before the comparison. SetGutterWidth(3) becomes 5, and if the gutter is
// already 5 wide nothing changes and no view is told.
#define QOR_ENV_SETTER(Name, Type, field, expr) \
    void TMemoEnvOptions::Set##Name(Type v)     \
    {                                           \
        v = expr;                               \
        if (v == field) return;                 \
        field = v;                              \
        Update();                               \
    }
QOR_ENV_SETTER(Options, TMemoOptions, options_, v)
QOR_ENV_SETTER(MarginPos, int32_t, marginPos_, clampMargin(v))
QOR_ENV_SETTER(GutterWidth, int32_t, gutterWidth_, clampGutter(v))
QOR_ENV_SETTER(Color, TColor, color_, v)
QOR_ENV_SETTER(UseMonoFont, bool, useMonoFont_, v)
QOR_ENV_SETTER(ReadOnlyColor, TColor, readOnlyColor_, v)
#undef QOR_ENV_SETTER

void TMemoEnvOptions::SetKeyMapping(const std::string& v)
{
    if (v == keyMapping_) return;
    keyMapping_ = v;
    Update();
}

// The object setters take a null or the owned object itself as "nothing to copy" and still
// tell the views.
void TMemoEnvOptions::SetGutterBrush(TBrush* v)
{
    assignThenUpdate([&] {
        if (v && v != gutterBrush_) gutterBrush_->Assign(v);
    });
}

void TMemoEnvOptions::SetMarginPen(TPen* v)
{
    assignThenUpdate([&] {
        if (v && v != marginPen_) marginPen_->Assign(v);
        // Runs even when nothing was copied, and does not need the change handler, which is
        // missing until InitValues has attached it.
        capPen(marginPen_);
    });
}

void TMemoEnvOptions::SetLineSeparator(TLineSeparator* v)
{
    assignThenUpdate([&] {
        if (v && v != lineSeparator_) lineSeparator_->Assign(v);
        capPen(lineSeparator_->GetPen());
    });
}

void TMemoEnvOptions::SetLineHighlight(TLineHighlight* v)
{
    assignThenUpdate([&] {
        if (v && v != lineHighlight_) lineHighlight_->Assign(v);
        // Limits the highlight's own pen after the copy, still under the hold, so a correction
        // here causes no additional update.
        capPen(lineHighlight_->GetPen());
    });
}

void TMemoEnvOptions::SetFont(TMemoFont* v)
{
    assignThenUpdate([&] {
        if (v && v != font_) font_->Assign(v);
    });
}

void TMemoEnvOptions::SetTextStyles(TTextStyles* v)
{
    // The collection's change events during the copy fall under the hold, so views reload once
    // with the complete set of styles.
    assignThenUpdate([&] {
        if (v && v != textStyles_) textStyles_->Assign(v);
    });
}

void TMemoEnvOptions::SetSpecialSymbols(TSpecialSymbols* v)
{
    // The symbols' Assign can raise OnChange up to three times; under the hold these become a
    // single update.
    assignThenUpdate([&] {
        if (v && v != specialSymbols_) specialSymbols_->Assign(v);
    });
}
