// Modal results: what a form, a dialog or a question answered. One set for the whole program,
// so that the window library and the code that asks through an interface (the text buffer's
// prompts, the spell checker's dialogs) can be used in one file.
#pragma once

using TModalResult = int;
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};
