// The editor's session: making one current, the default one, and its own option sets.
#include "components/editor/buffer/zcstring_session.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zovedu_lineprops.h"

namespace {

// The innermost live session; each one links the one current before it.
TMemoSession* gCurrent = nullptr;

// The option sets a session keeps for itself.
std::vector<TClass> sessionOptionClasses()
{
    return {TSearchOptions::StaticClass(), TMemoSourceOptions::StaticClass(), TMemoEnvOptions::StaticClass()};
}

}  // namespace

TMemoSession::TMemoSession() : previous_(gCurrent)
{
    for (TClass c : sessionOptionClasses()) putAside_.emplace_back(c, ExchangeGlobalOptions(c, nullptr));
    gCurrent = this;
}

// Option sets made before any session (a search set up before the first buffer) stay in force.
TMemoSession::TMemoSession(TTakeOver) : previous_(gCurrent) { gCurrent = this; }

TMemoSession::~TMemoSession()
{
    // The part frees its windows while the session is still the current one, so that what they
    // do as they go finds it.
    TMemoSession* const before = gCurrent;
    gCurrent = this;
    if (Part) Part->EndSession();
    for (auto& [c, aside] : putAside_) {
        TOptionExt* own = ExchangeGlobalOptions(c, aside);
        if (own) own->Free();
    }
    Part.reset();
    gCurrent = before;
    if (gCurrent == this) {
        gCurrent = previous_;
        return;
    }
    for (TMemoSession* s = gCurrent; s; s = s->previous_)
        if (s->previous_ == this) {
            s->previous_ = previous_;
            break;
        }
}

TMemoSession& TMemoSession::Current()
{
    // Never freed: buffers made by static objects may still look for it as the process ends.
    if (!gCurrent) new TMemoSession(TTakeOver{});
    return *gCurrent;
}

void TMemoSession::SourceDestroyed(TCustomMemoSource* Source)
{
    for (TMemoSession* s = gCurrent; s; s = s->previous_) {
        if (s->LastSource == Source) s->LastSource = nullptr;
        if (s->LastFocusedSource == Source) s->LastFocusedSource = nullptr;
        if (s != gCurrent && s->Part) s->Part->ForgetSource(Source);
    }
}

void TMemoSession::SaveOptions()
{
    if (gCurrent != this) return;
    for (TClass c : sessionOptionClasses()) {
        // Only the sets this session made: the first look-up would make one otherwise.
        TOptionExt* own = ExchangeGlobalOptions(c, nullptr);
        ExchangeGlobalOptions(c, own);
        if (own) own->SaveConfig();
    }
}
