// The view's side of the global editor options: following them, and the host calls of the
// line objects.
#include "components/base/zcsystem_design.h"
#include "components/editor/view/zovedu.h"

#include <string>

void TCustomZOVedu::SetUseGlobalOptions(bool Value)
{
    if (Value == useGlobalOptions_) return;
    if (Value) LoadGlobalOptions();
    useGlobalOptions_ = Value;
    if (!memoSource_ && defaultSource_) defaultSource_->SetUseGlobalOptions(Value);
}

void TCustomZOVedu::LoadGlobalOptions()
{
    // Copied by name: a name this view's class does not publish is skipped.
    static const std::string Names =
        "KeyMapping,Options,MarginPos,GutterWidth,GutterBrush,MarginPen,LineSeparator,LineHighlight,Font,"
        "Color,TextStyles,UseMonoFont,UseReadOnlyColor,ReadOnlyColor,SpecialSymbols";
    TMemoEnvOptions* g = GlobalMemoOptions();
    if (!g) return;
    textStyles_->BeginParserUpdate();
    try {
        AssignPropsEx(g, this, Names);
    } catch (...) {
        textStyles_->EndParserUpdate();
        throw;
    }
    textStyles_->EndParserUpdate();
    SetColor(g->GetColor());
    textStyles_->UpdateParams();
    metricsChanged();
}

void TCustomZOVedu::Dispatch(TMessage& Message)
{
    if (Message.Msg == cmUpdateOptions) {
        if (useGlobalOptions_) LoadGlobalOptions();
        return;
    }
    TZcCustomControl::Dispatch(Message);
}

void TCustomZOVedu::PropsHostInvalidateCaretLine() { InvalidateLine(GetSource()->GetCurLine()); }

void TCustomZOVedu::OnChangeMargin(TObject*)
{
    // A wider pen is set back to 2 pixels, which comes back here.
    if (marginPen_->GetWidth() > 2)
        marginPen_->SetWidth(2);
    else
        Invalidate();
}
