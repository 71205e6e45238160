// A held key stays with the window that got its press.
#pragma once

// While a key is held the server repeats its press, and sends its release when it is let go, to
// the window that has the input then. A box that a key closes gives the input back to the window
// behind at once, so that window would take the repeats (a held Enter that answered a box types
// new lines into the text behind it) and the release. From WatchHeldKeys on (once; the window
// library calls it when it makes a window or a box), the repeats and the release of a key go
// only to the top-level window that got its first press: elsewhere they are dropped. Modifier
// releases always pass, so that no window keeps a modifier it thinks held.
void WatchHeldKeys();
