// Any bytes loaded into a text buffer and saved again: never a crash, and the same bytes back
// whenever the file used one line-end style (a file that mixed them saves with the first) and
// held no wide unit that is no character.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCustomMemoSource m(nullptr);
    m.LoadFromBytes(bytes);
    const std::string saved = m.SaveToBytes();
    // A wide page's units that are no character read as U+FFFD and are saved as one (the
    // person is told on opening): only such a page may come back changed.
    if (!m.MixedLineEnds && m.BadUnitCount == 0 && saved != bytes) std::abort();
    // A few edits and their undo must give the same text back (an empty buffer first gets the
    // line it needs, which is not an undoable step).
    if (m.GetStrCount() == 0) return 0;
    const std::string before = m.GetTextUtf8();
    m.JumpTo(3, 1);
    m.BreakLine();
    m.Insert(U"\tx\u00e9");
    m.SelectAll();
    m.UpperCaseBlock();
    while (m.UndoAvailable()) m.Undo();
    if (m.GetTextUtf8() != before) std::abort();
    return 0;
}
