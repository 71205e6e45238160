// The base of every colouring parser: one line of text to colour data, with a state between lines.
#include "components/base/zcsystem_parser.h"

// Keeps the change methods registered with a parser and gives neutral answers for the virtual
// calls that a concrete parser overrides. RegisterNotifier ties the component behind a method to
// Notification, which takes its entries out again when that component is removed.
// UnRegisterNotifier drops the entry but leaves that tie in place, so a later removal may simply
// find nothing to delete.
QOR_IMPLEMENT_CLASS(TSimpleParser, TComponent, "Zcsystem") {}

TSimpleParser::TSimpleParser(TComponent* AOwner) : TComponent(AOwner), Notifiers(new TNotifierList()) {}

TSimpleParser::~TSimpleParser()
{
    // Must run before the list is freed, since the list is what it works from.
    NotifyDestroying(this, Notifiers);
    FreeAndNil(Notifiers);
}

void TSimpleParser::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !Notifiers || !AComponent) return;
    const TObject* gone = AComponent;
    // The list holds every buffer of this parser's kind: only one that names the component is
    // searched.
    if (!Notifiers->Mentions(gone) && !Notifiers->Mentions(AComponent)) return;
    // Going downwards keeps the indexes still to visit valid after Delete(i). The entry's method
    // is held by reference, so m must not be used once the entry is deleted.
    for (int i = Notifiers->Count() - 1; i >= 0; --i) {
        if (i >= Notifiers->Count()) continue;
        const TNotifierProc& m = Notifiers->Item(i)->Method;
        if (m.Object == gone || m.Data == static_cast<const void*>(AComponent)) Notifiers->Delete(i);
    }
}

TFont* TSimpleParser::GetFont(int32_t Index)
{
    (void)Index;
    return nullptr;
}

bool TSimpleParser::GetBackColor(int32_t Index, int32_t& Color)
{
    (void)Index;
    (void)Color;
    return false;
}

int32_t TSimpleParser::ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData)
{
    (void)S;
    (void)StartState;
    (void)ColorData;
    throw EAbstractError("Abstract Error");
}

void TSimpleParser::PrepareColorData(int32_t LineIndex, const std::u32string& S, std::string& ColorData)
{
    (void)LineIndex;
    ColorData.assign(S.size(), '\0');
}

void TSimpleParser::RegisterNotifier(const TNotifierProc& Method)
{
    if (!Notifiers) return;
    Notifiers->AddMethod(Method);
    if (auto* c = dynamic_cast<TComponent*>(Method.Object)) c->FreeNotification(this);
}

void TSimpleParser::UnRegisterNotifier(const TNotifierProc& Method)
{
    if (Notifiers) Notifiers->DeleteMethod(Method);
}
