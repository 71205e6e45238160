// Lines kept by someone else, and lines mirrored into a widget.
#include "platform/visual/stdctrls_common.h"

#include <QString>

#include <utility>

// Serves string lists whose lines live elsewhere, and matches accelerator keys against captions.
// Indexes are checked before a caller's function runs, so get, insert, remove and put may rely on
// a valid one. A mirrored list sends its reads straight to the store; a change of lines goes to
// the store first and then to the callback, which therefore reads the new lines.
bool IsAccel(char32_t Key, const std::string& Caption)
{
    const std::u32string text = QString::fromStdString(Caption).toStdU32String();
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != U'&') continue;
        // In "A && &B" the doubled pair is stepped over and B is compared; a lone '&' at the very
        // end is never reached.
        if (text[i + 1] == U'&') {
            ++i;
            continue;
        }
        return QChar::toUpper(text[i + 1]) == QChar::toUpper(Key);
    }
    return false;
}

std::string TCallbackStrings::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    return get(Index);
}

void TCallbackStrings::Insert(int Index, const std::string& S)
{
    // Index may equal the count here, which appends.
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
    insert(Index, S);
}

void TCallbackStrings::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    remove(Index);
}

void TCallbackStrings::Put(int Index, const std::string& S)
{
    if (!put) return TStrings::Put(Index, S);
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    put(Index, S);
}

TCallbackStrings* MirroredStrings(TStringList* store, std::function<void()> changed)
{
    auto* s = new TCallbackStrings;
    s->get = [store](int i) { return store->Strings(i); };
    s->count = [store] { return store->Count(); };
    s->insert = [store, changed](int i, const std::string& t) {
        store->Insert(i, t);
        changed();
    };
    s->remove = [store, changed](int i) {
        store->Delete(i);
        changed();
    };
    s->put = [store, changed](int i, const std::string& t) {
        store->Put(i, t);
        changed();
    };
    s->clear = [store, changed] {
        store->Clear();
        changed();
    };
    s->object = [store](int i) { return store->Objects(i); };
    // Objects are no part of the shown text, so changed is not run.
    s->setObject = [store](int i, TObject* o) { store->PutObject(i, o); };
    return s;
}
