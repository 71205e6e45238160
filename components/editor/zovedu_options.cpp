// The global editor options and their propagation to the views.
#include "components/editor/zovedu.h"

#include <algorithm>

// Holds one shared set of editor options and pushes changes to whoever is listed in
// EnvOptObjectList. Setters store a value and call Update, which sends cmUpdateOptions to the
// listed objects. In the other direction, LoadGlobalOptions copies the shared values into one
// view, and SetUseGlobalOptions runs it when a view switches to them. InitValues must fill the
// plain fields before they are read, since the constructor creates only the sub-objects.
const TTypeInfo TypeInfoTMemoOption = MakeEnumType(
    "TMemoOption",
    {"moDrawMargin",         "moDrawGutter",         "moThumbTracking",         "moDblClickLine",
     "moColorSyntax",        "moLineNumbers",        "moOverwriteCaret",        "moLeftIndent",
     "moDisableDrag",        "moSelectOnlyText",     "moLineNumbersOnGutter",   "moNotePadCursorStyle",
     "moBreakWordAtMargin",  "moDrawSpecialSymbols", "moDisableRightClickMove", "moColoredLineStyle",
     "moDisableInvertedSel", "moHideInvisibleLines", "moDrawLineBookmarks",     "moShowScrollHint",
     "moUseReadOnlyColor",   "moExtendedSel",        "moCenterOnBookmark",      "moTripleClick",
     "moLimitLineNumbers"});
const TTypeInfo TypeInfoTMemoOptions = MakeSetType("TMemoOptions", &TypeInfoTMemoOption);

namespace {
// The margin stays at least 2 characters and the gutter at least 5 pixels wide.
int32_t clampMargin(int32_t v) { return std::max<int32_t>(2, v); }
int32_t clampGutter(int32_t v) { return std::max<int32_t>(5, v); }
const TMemoOptions DefaultEnvOptions = MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawGutter) |
                                       MemoOptionBit(moThumbTracking) | MemoOptionBit(moColorSyntax);
}  // namespace

QOR_IMPLEMENT_CLASS(TMemoEnvOptions, TOptionExt, "Zovedu")
{
    using M = TMemoEnvOptions;
    // Writes through these properties go through the setters, so they are clamped and announced
    // just like changes made in code.
    b.Set("Options", &TypeInfoTMemoOptions, &M::GetOptions, &M::SetOptions);
    b.Str("KeyMapping", &M::GetKeyMapping, &M::SetKeyMapping);
    b.Int("MarginPos", &M::GetMarginPos, &M::SetMarginPos);
    b.Int("GutterWidth", &M::GetGutterWidth, &M::SetGutterWidth);
    b.Int("GutterColor", &M::GetGutterColor, &M::SetGutterColor);
    b.Int("MarginColor", &M::GetMarginColor, &M::SetMarginColor);
    b.Obj("Font", &M::GetFont, &M::SetFont, &TMemoFont::StaticClass);
    b.Obj("TextStyles", &M::GetTextStyles, &M::SetTextStyles, &TTextStyles::StaticClass);
    b.Int("Color", &M::GetColor, &M::SetColor);
    b.Bool("UseMonoFont", &M::GetUseMonoFont, &M::SetUseMonoFont);
    b.Int("ReadOnlyColor", &M::GetReadOnlyColor, &M::SetReadOnlyColor);
    b.Obj("LineSeparator", &M::GetLineSeparator, &M::SetLineSeparator, &TLineSeparator::StaticClass);
    b.Obj("LineHighlight", &M::GetLineHighlight, &M::SetLineHighlight, &TLineHighlight::StaticClass);
    b.Obj("SpecialSymbols", &M::GetSpecialSymbols, &M::SetSpecialSymbols, &TSpecialSymbols::StaticClass);
    b.Str("ColorSchema", &M::GetColorSchema, &M::SetColorSchema);
}

std::vector<TObject*>& EnvOptObjectList()
{
    // Built on the first call, so it can be used whatever order static objects start in. Callers
    // get the list itself by reference, and their edits decide who Update reaches.
    static std::vector<TObject*> list;
    return list;
}

TMemoEnvOptions* GlobalMemoOptions()
{
    // The static initialiser registers the class exactly once, before the first lookup below;
    // later calls only do the lookup.
    static const bool registered = [] {
        RegisterOptionExt(TMemoEnvOptions::StaticClass());
        return true;
    }();
    (void)registered;
    // A null lookup result survives the cast as null, which LoadGlobalOptions tests for.
    return static_cast<TMemoEnvOptions*>(GetOptionsByClass(TMemoEnvOptions::StaticClass()));
}

TMemoEnvOptions::TMemoEnvOptions()
{
    font_ = new TMemoFont();
    textStyles_ = new TTextStyles(nullptr);
    lineSeparator_ = new TLineSeparator();
    lineHighlight_ = new TLineHighlight();
    specialSymbols_ = new TSpecialSymbols();
}

TMemoEnvOptions::~TMemoEnvOptions()
{
    delete font_;
    delete textStyles_;
    delete lineSeparator_;
    delete lineHighlight_;
    delete specialSymbols_;
}

void TMemoEnvOptions::SetLineSeparator(TLineSeparator* v)
{
    lineSeparator_->Assign(v);
    Update();
}

void TMemoEnvOptions::SetLineHighlight(TLineHighlight* v)
{
    lineHighlight_->Assign(v);
    Update();
}

void TMemoEnvOptions::SetSpecialSymbols(TSpecialSymbols* v)
{
    specialSymbols_->Assign(v);
    Update();
}

void TMemoEnvOptions::InitValues()
{
    // Blocks OnNeedUpdate and Update during the reset. It matters when this runs again, because
    // font_ then already has its change handler. Listed objects are not told about the reset from
    // here.
    initializing_ = true;
    options_ = DefaultEnvOptions;
    keyMapping_ = "Default";
    // Written straight to the fields, past the clamping setters, so defaults must respect the
    // minimums themselves: 80 is above 2, and 32 below is above 5.
    marginPos_ = 80;
    gutterWidth_ = 32;
    gutterColor_ = clBtnFace;
    marginColor_ = clGrayText;
    // The defaults are gathered in a temporary font and reach font_ in a single Assign.
    TMemoFont f;
    f.SetName("Courier New");
    f.SetSize(10);
    f.SetColor(0);
    font_->Assign(&f);
    textStyles_->SetDefaultStyles();
    color_ = clWindow;
    useMonoFont_ = true;
    readOnlyColor_ = clWindow;
    colorSchema_.clear();
    font_->OnChange = TNotifyEvent(this, &TMemoEnvOptions::OnNeedUpdate);
    initializing_ = false;
}

void TMemoEnvOptions::OnNeedUpdate(TObject*)
{
    if (!initializing_) Update();
}

void TMemoEnvOptions::Update()
{
    // A change made while updates are held back stays in its field, but no message is queued for
    // it here.
    if (initializing_ || UpdateDisabled()) return;
    // Walked from a copy: a view may be made or freed while it reloads.
    const std::vector<TObject*> all = EnvOptObjectList();
    for (TObject* o : all) {
        const auto& live = EnvOptObjectList();
        // Compares addresses only, so an object that left the list during the walk is skipped
        // without being touched. One added during the walk is not in the copy and gets no message
        // from this round.
        if (std::find(live.begin(), live.end(), o) == live.end()) continue;
        if (auto* c = dynamic_cast<TControl*>(o)) {
            c->Perform(cmUpdateOptions, 0, 0);
        } else {
            TMessage m;
            m.Msg = cmUpdateOptions;
            o->Dispatch(m);
        }
    }
}

// The expression is applied before the comparison, so an adjusted value that equals the current
// one sends nothing. With marginPos_ at 2, SetMarginPos(0) is raised to 2 and returns early.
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
QOR_ENV_SETTER(GutterColor, TColor, gutterColor_, v)
QOR_ENV_SETTER(MarginColor, TColor, marginColor_, v)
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

void TMemoEnvOptions::SetFont(TMemoFont* v)
{
    // The options keep their own font object and copy into it. Null or the same object leaves it
    // as it is, yet the update is still sent.
    if (v && v != font_) font_->Assign(v);
    Update();
}

void TMemoEnvOptions::SetTextStyles(TTextStyles* v)
{
    if (v && v != textStyles_) textStyles_->Assign(v);
    Update();
}

// ---- the view's side ---------------------------------------------------------------------

void TCustomZOVedu::SetUseGlobalOptions(bool Value)
{
    if (Value == useGlobalOptions_) return;
    // Loading happens only when switching on; switching off keeps the values the view has at that
    // moment.
    if (Value) LoadGlobalOptions();
    useGlobalOptions_ = Value;
    // The built-in source follows the view only while no separate source is attached.
    if (!memoSource_ && defaultSource_) defaultSource_->SetUseGlobalOptions(Value);
}

void TCustomZOVedu::LoadGlobalOptions()
{
    TMemoEnvOptions* g = GlobalMemoOptions();
    // Leaves before BeginParserUpdate, so that call is always paired with EndParserUpdate below.
    if (!g) return;
    textStyles_->BeginParserUpdate();
    SetKeyMapping(g->GetKeyMapping());
    SetOptions(g->GetOptions());
    SetMarginPos(g->GetMarginPos());
    SetGutterWidth(g->GetGutterWidth());
    SetGutterColor(g->GetGutterColor());
    SetMarginColor(g->GetMarginColor());
    // Font, styles, separator, highlight and symbols are copied into the view's own objects, so
    // later changes to the view do not alter the shared ones.
    font_->Assign(g->GetFont());
    textStyles_->Assign(g->GetTextStyles());
    SetUseMonoFont(g->GetUseMonoFont());
    SetReadOnlyColor(g->GetReadOnlyColor());
    lineSeparator_->Assign(g->GetLineSeparator());
    lineHighlight_->Assign(g->GetLineHighlight());
    specialSymbols_->Assign(g->GetSpecialSymbols());
    SetColor(g->GetColor());
    textStyles_->EndParserUpdate();
    textStyles_->UpdateParams();
    // Comes last, once the font and gutter width that the layout depends on are in place.
    metricsChanged();
}
