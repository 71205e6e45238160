// The start's questions about saves that did not finish.
#include "editor/app/unfinishedsaves.h"

#include "components/editor/buffer/zcstring_saverecord.h"
#include "platform/uiservice.h"

#include <exception>

namespace {

using namespace qor::platform;

// Words the Yes/No/Cancel question. Only saves with a text to put back come here, since
// AskAboutUnfinishedSaves deals with refused documents and lost copies before it asks.
std::string question(const TUnfinishedSave& save)
{
    // Ends in the middle of a sentence, so the text that follows it in each case has to begin with
    // "which".
    const std::string ended = "The editor ended while it was saving\n\n" + save.Document + "\n\n";
    const std::string choices =
        "\n\nNo: leave the files as they are, for you to look at.\n"
        "Cancel: ask again at the next start.";
    // Has to be tested before the plain usNewText case below, which would match as well and would
    // tell the person that the document still holds its old text.
    if (save.Kind == TUnfinishedSave::usNewText && save.DocumentChanged)
        return ended +
               "which has been changed since that save began. The new text of that save was written in full "
               "to\n\n" +
               save.File +
               "\n\nPut the new text in place of the document?\n\nYes: replace the document with the new "
               "text; what the document holds now is kept in the editor's data folder." +
               choices;
    // The document was not seen to have changed, so Yes promises no kept copy of it and the text
    // advises No in case it has changed after all.
    if (save.Kind == TUnfinishedSave::usNewText)
        return ended +
               "which still holds its text from before that save. The new text was written in full to\n\n" +
               save.File +
               "\n\nPut the new text in place of the document?\n\nYes: replace the document with the new "
               "text (choose No if the document has been changed since)." +
               choices;
    // What remains is a save written straight into the document: File holds the old text here, not
    // the new one as in the cases above, so Yes goes back instead of forward.
    return ended +
           "which may now hold part of the new text and part of the old. Its text from before that save is "
           "kept in\n\n" +
           save.File +
           "\n\nPut that text back into the document?\n\nYes: put it back; what the document holds now is "
           "kept "
           "beside the copy." +
           choices;
}

// The document refuses the text now (another user's link at its name or on the way, something
// that is no file, another file or folder in its place): the box names what stands there, and
// nothing is written.
std::string refused(const TUnfinishedSave& save)
{
    // A lost copy needs its own wording here, because the caller tests for a refusal before it
    // looks at the kind.
    const std::string which =
        save.Kind == TUnfinishedSave::usNewText   ? "The new text of that save was written in full to"
        : save.Kind == TUnfinishedSave::usInPlace ? "Its text from before that save is kept in"
                                                  : "The copy of its text from before that save is gone:";
    // Refusal is set into the sentence after "which", so it has to read on from there and bring no
    // full stop of its own.
    return "The editor ended while it was saving\n\n" + save.Document + "\n\nwhich " + save.Refusal +
           ".\n\nNo text is put back there. " + which + "\n\n" + save.File +
           "\n\nOK: leave the files as they are, for you to look at.\nCancel: ask again at the next start.";
}

}  // namespace

// Takes the saves one at a time, each ending in at most one question and one box about the result.
// Cancel has no branch: a save that is neither forgotten nor restored is left as it is, and so
// comes up again at the next start.
void AskAboutUnfinishedSaves(uint32_t ownerWindow)
{
    for (const TUnfinishedSave& save : ReviewUnfinishedSaves()) {
        // Comes before the tests of the kind, so that a save whose document refuses the text
        // cannot reach RestoreUnfinishedSave.
        if (!save.Refusal.empty()) {
            if (uiService().messageBox(ownerWindow, UnfinishedSaveCaption, refused(save),
                                       MB_OKCANCEL | MB_ICONWARNING) == IDOK)
                ForgetUnfinishedSave(save);
            continue;
        }
        // With the copy gone there is nothing to choose, so the box has only OK, and the save is
        // forgotten afterwards whatever the box returns.
        if (save.Kind == TUnfinishedSave::usCopyGone) {
            uiService().messageBox(
                ownerWindow, UnfinishedSaveCaption,
                "The editor ended while it was saving\n\n" + save.Document +
                    "\n\nwhich may now hold part of the new text and part of the old. The copy "
                    "of its text from before that save is gone:\n\n" +
                    save.File,
                MB_OK | MB_ICONWARNING);
            ForgetUnfinishedSave(save);
            continue;
        }
        const int answer = uiService().messageBox(ownerWindow, UnfinishedSaveCaption, question(save),
                                                  MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDNO) {
            ForgetUnfinishedSave(save);
        } else if (answer == IDYES) {
            // The try stands inside the loop, so a restore that fails is reported and the
            // remaining saves are still asked about.
            try {
                // The result names where the document's replaced content was kept. When it is
                // empty, no box follows and the restore ends silently.
                const std::string kept = RestoreUnfinishedSave(save);
                // Two wordings are enough, as lost copies have left the loop's body by now:
                // usNewText has moved the document forward, and the other kind has brought its
                // earlier text back.
                const std::string done = save.Kind == TUnfinishedSave::usNewText
                                             ? "The new text is in\n\n"
                                             : "The text from before the save is back in\n\n";
                if (!kept.empty())
                    uiService().messageBox(
                        ownerWindow, UnfinishedSaveCaption,
                        done + save.Document + "\n\nWhat the document held is kept in\n\n" + kept,
                        MB_OK | MB_ICONINFORMATION);
            } catch (const std::exception& e) {
                uiService().messageBox(
                    ownerWindow, UnfinishedSaveCaption,
                    std::string(e.what()) +
                        "\n\nThe files are left as they are; you are asked again at the next start.",
                    MB_OK | MB_ICONERROR);
            }
        }
    }
}
