// The syntax-scheme lookups at a position of a view (its buffer's).
#include "components/editor/syntax/zcsyntax.h"
#include "components/editor/view/zovedu.h"

// Answers syntax queries made through a view by passing them to the lookup on the view's buffer; a
// null view becomes a null buffer there, while the caret variant returns null itself.
void GetItemInfoAt(TCustomZOVedu* Memo, const TMemoPoint& P, TSyntaxItemInfo& Info)
{
    GetItemInfoAt(Memo ? Memo->GetMemoSource() : nullptr, P, Info);
}

TSyntaxBlock* GetSyntaxBlockAt(TCustomZOVedu* Memo, const TMemoPoint& P)
{
    TSyntaxItemInfo info;
    GetItemInfoAt(Memo, P, info);
    return info.Block;
}

TSyntaxBlock* GetSyntaxBlockAtCursor(TCustomZOVedu* Memo)
{
    if (!Memo || !Memo->GetMemoSource()) return nullptr;
    return GetSyntaxBlockAt(Memo, Memo->GetMemoSource()->GetCaretPoint());
}
