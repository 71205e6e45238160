// Memory set aside so that running out of memory can still be told to the person. A box, its
// window, its fonts and its text need memory of their own; when a command has used up what the
// process may have, the box would fail in turn and the error would end the program. The
// reserve is address space taken at start and never touched, given back to the system just
// before such a box is built, and taken again once the box is gone.
#pragma once

#include <cstddef>

namespace qor::platform {

// Enough for a message box with its window and text to be built and shown.
inline constexpr size_t MemoryReserveBytes = size_t(16) << 20;

// Sets the reserve aside when it is not held; false when the system gives no memory for it.
bool holdMemoryReserve(size_t bytes = MemoryReserveBytes);
// Gives the reserve back to the system; false when none was held.
bool releaseMemoryReserve();
bool memoryReserveHeld();
// Whether the system would give `bytes` more now: a mapping of that size taken and given back
// at once. Work that does not survive running out of memory (the window toolkit's) can ask
// before it starts, and stop in an orderly way instead.
bool memoryRoomFor(size_t bytes);

}  // namespace qor::platform
