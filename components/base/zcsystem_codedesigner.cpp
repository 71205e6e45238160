// The base class of the source-code designers, found by file extension.
#include "components/base/zcsystem_codedesigner.h"

// Supplies the defaults a concrete designer inherits and publishes OnShowSource as an event,
// through which ShowSource passes a position on to the handler.
const TTypeInfo TypeInfoTShowSourceEvent = MakeMethodType("TShowSourceEvent");

QOR_IMPLEMENT_CLASS(TCodeDesigner, TComponent, "Zcsystem")
{
    b.Event("OnShowSource", &TCodeDesigner::OnShowSource, &TCodeDesigner::OnShowSource,
            &TypeInfoTShowSourceEvent);
}

void TCodeDesigner::ShowSource(int X, int Y)
{
    if (OnShowSource) OnShowSource(this, X, Y);
}

TClass TCodeDesigner::GetSyntaxParserClass() { return nullptr; }

bool TCodeDesigner::AutoFillUses() { return false; }

void TCodeDesigner::RenameModule(const std::string& OldName, const std::string& NewName)
{
    (void)OldName;
    (void)NewName;
}

// Letters, digits and the underscore are absent, so Edit_1.Text ends at the dot.
std::string TCodeDesigner::GetDelimiters() { return "/{}+-*():=,;><$.#[]^@&~|%'"; }
