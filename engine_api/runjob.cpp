// Running a job: the work behind QorRunJob, from the new result to the result file.
#include "engine_api/runjob.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "engine/widedocument.h"
#include "engine/zevoziv3.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/progress.h"
#include "engine_api/qorvalidator.h"
#include "engine_api/resultclass.h"
#include "engine_api/runhost.h"
#include "engine_api/texttools.h"
#include "engine_api/valueids.h"
#include "foundation/allocation.h"
#include "foundation/pathprocessor.h"
#include "platform/controltext.h"
#include "platform/durablefile.h"
#include "platform/fileidentity.h"
#include "platform/heldfolder.h"
#include "platform/smallfile.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"

namespace qorapi {

namespace {

using qor::platform::MB_ICONERROR;
using qor::platform::MB_ICONINFORMATION;
using qor::platform::MB_ICONQUESTION;
using qor::platform::MB_YESNO;

// The box of a run that ran out of memory.
const char* const RunOutOfMemoryText = "not enough memory to complete the run; it gives no result";

// The box of a run that could not read its document: no fault of the call but of the file,
// said in one plain sentence (no owner window, like the run's other error boxes).
const char* const CannotReadDocumentCaption = "ZEVE Rezevazev: Cannot Read Document";

void cannotReadDocumentBox(const std::string& sentence)
{
    showEngineBox(0, CannotReadDocumentCaption, sentence, MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
}

// The box of a run whose document file changed on disk while the run read it; the code.
int fileChangedFailure(const JobClass* job)
{
    cannotReadDocumentBox("The document " + qor::platform::quotedName(job->inputName.getString()) +
                          " changed on disk while it was being read, so the run gives no result; run it "
                          "again once the file is complete.");
    return QOR_RUN_FILE_CHANGED;
}

// Tools option word (1005): leave ".bak" files on disk.
const uint32_t ToolsLeaveBackupFiles = 0x1;

bool isToolJob(const JobClass* job)
{
    return job->jobType >= JobTypeLowerCase && job->jobType <= JobTypeCopyText;
}

// Result value 3001 with mask 2: the tool did not complete or the output file failed.
bool toolOrOutputFailed(const ResultClass* result)
{
    return (result->flags & (ResultFlagToolIncomplete | ResultFlagOutputFileFailed)) != 0;
}

int errorCount(const ResultClass* result) { return result->messages ? result->messages->getErrorCount() : 0; }

int warningCount(const ResultClass* result)
{
    return result->messages ? result->messages->getWarningCount() : 0;
}

// The file's new text: written as a new file under a temporary name in the target's held
// folder and renamed over the target at that folder, where the new file can keep all of the
// old one's identity (its other names, owner, group, mode, access control list, attributes);
// else written into the old file in place, through a descriptor of the very file that was
// looked at. The old file is untouched until commit.
class WholeFileWriter {
public:
    // Makes the temporary file, or decides on a write in place. A name that stands for nothing
    // of the person's (a report, another user's link it replaces) gets a new file of newMode,
    // never a write in place: a second name there could be any of the person's files.
    bool open(const qor::platform::HeldName& at, mode_t newMode, bool asNew)
    {
        at_ = at;
        qor::platform::FileIdentity identity;
        if (!asNew) {
            const int fd = qor::platform::openLeaf(at, O_RDONLY, nullptr, nullptr);
            if (fd >= 0) {
                identity = qor::platform::readFileIdentity(fd);
                ::close(fd);
            }
        }
        expected_ = identity.status;
        inPlace_ = !qor::platform::newFileCanStandIn(identity);
        if (inPlace_) return true;
        if (!file_.create(at, identity.exists ? 0600 : newMode)) {
            why_ = file_.words();
            return false;
        }
        if (identity.exists && !qor::platform::giveIdentity(file_.fd(), identity)) {
            file_.discard();
            inPlace_ = true;
        }
        return true;
    }

    // For a new file writes the bytes and makes them durable; in place they wait for commit
    // (the caller keeps them until then). False on any failure.
    bool write(const std::string& bytes)
    {
        bytes_ = &bytes;
        return inPlace_ || (file_.write(bytes) && file_.finish());
    }

    // For a new file writes the text as it is turned into bytes, every line followed by the
    // line end, and makes it durable: the bytes of a large page are never held whole. A write
    // in place needs them whole until commit (false here: the caller writes them).
    bool writeText(const FileStore& text, const char* lineEnd)
    {
        if (inPlace_) return false;
        struct Sink {
            qor::platform::HeldWrite* file;
            bool failed;
        } sink{&file_, false};
        cookie_io_functions_t calls{};
        calls.write = [](void* cookie, const char* data, size_t count) -> ssize_t {
            auto* to = static_cast<Sink*>(cookie);
            if (to->failed || !to->file->write(data, count)) {
                to->failed = true;
                return -1;
            }
            return static_cast<ssize_t>(count);
        };
        FILE* out = ::fopencookie(&sink, "w", calls);
        if (!out) return false;
        // The lines go out in writes of 64 KB, not the C library's 4 KB.
        std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
        const bool made = text.writeFile(out, lineEnd) == 0;
        const bool closed = std::fclose(out) == 0;
        return made && closed && !sink.failed && file_.finish();
    }

    bool inPlace() const { return inPlace_; }
    // The file as it was looked at, for a write in place.
    const struct stat& looked() const { return expected_; }
    // Why the last step failed, a clause after the name; empty when no words are known.
    std::string words() const { return why_.empty() ? file_.words() : why_; }

    // Puts the text in place: the new file renamed over the target, or the target written.
    bool commit()
    {
        if (!inPlace_) return file_.commit();
        return bytes_ && writeInto(at_, *bytes_, &expected_, &why_);
    }

    void discard() { file_.discard(); }

    // Writes the bytes into the file in place, on disk when this answers true; only into the
    // file that was looked at (expected), never through a link put there meanwhile.
    static bool writeInto(const qor::platform::HeldName& at, const std::string& bytes, const struct stat* expected,
                          std::string* why)
    {
        const int fd = qor::platform::openLeaf(at, O_WRONLY, expected, why);
        if (fd < 0) return false;
        if (!qor::platform::overwriteDurably(fd, bytes)) {
            ::close(fd);
            return false;
        }
        return qor::platform::durableCalls().close(fd) == 0;
    }

private:
    qor::platform::HeldName at_;
    const std::string* bytes_ = nullptr;
    bool inPlace_ = false;
    struct stat expected_ {};
    std::string why_;
    qor::platform::HeldWrite file_;
};

// A page larger than this is read a piece at a time, in pieces of that size: a smaller one is
// held whole, which costs less than the pieces' bookkeeping. The held pieces (three) take less
// memory than a page of that size. Pieces of 64 KB rather than 256 KB take 0.6 MB less at the
// peak and as many instructions (750.2 M on the real 10 MB page either way): reading a piece
// costs a call, and a run reads each piece once.
const long long PageReadWholeUpTo = 3 << 20;
const int PageReadPieceBytes = 64 << 10;

// The NUL places a job's run reports: a validation's, the errors it keeps and the dropped
// messages it holds, and one more, where the rest are counted at once; a text tool's, every one
// (it puts them back).
int nulPlacesReported(const JobClass& job, const ConfigClass& options)
{
    if (job.jobType != JobTypeValidate) return INT_MAX;
    return std::clamp(options.Validator.MaximumErrors, 0, MsgStore::MostKeptPerKind) +
           MsgStore::DroppedMessagesHeld + 1;
}

// Why a name that is there was refused as a document, from the door's clause after the name.
std::string refusedDocumentReason(const std::string& why)
{
    static const std::string cannotOpen = "cannot be opened: ";
    if (why.rfind(cannotOpen, 0) == 0) return "it cannot be read (" + why.substr(cannotOpen.size()) + ")";
    return why.empty() ? std::string("it cannot be read") : "it " + why;
}

// Loads a file job's document from its open file, which it closes. A page in UTF-16 or UTF-32
// with its byte-order mark is read as the UTF-8 of the same text (*cutUnit tells whether it
// ends in a cut unit); any other file as its bytes; *encoding tells which it was. With
// unmarked, a page in UTF-16 without its mark is read as UTF-16 too (*marked tells whether it
// had one): a tool that worked on its bytes would put a line end's bytes between the two of a
// unit. 1, or a negative code.
int loadOpenDocument(FileStore& document, FILE* file, bool* cutUnit, WideEncoding* encoding, bool unmarked,
                     bool* marked)
{
    unsigned char mark[4];
    size_t got = std::fread(mark, 1, sizeof mark, file);
    *encoding = wideEncodingOf(reinterpret_cast<const char*>(mark), got);
    std::string bytes;
    if (*encoding == WideEncoding::None && unmarked && marked) {
        std::string sample(UnmarkedUtf16SampleBytes, '\0');
        std::rewind(file);
        sample.resize(std::fread(sample.data(), 1, sample.size(), file));
        struct stat info;
        const WideEncoding unmarkedEncoding =
            ::fstat(::fileno(file), &info) == 0
                ? unmarkedUtf16Of(sample.data(), sample.size(), static_cast<unsigned long long>(info.st_size))
                : WideEncoding::None;
        if (unmarkedEncoding != WideEncoding::None) {
            *encoding = unmarkedEncoding;
            *marked = false;
            bytes = wideMarkOf(unmarkedEncoding) + sample;
            got = 0;
        }
    }
    if (*encoding == WideEncoding::None) {
        std::rewind(file);
        // A large page stays on disk: its lines are read a piece at a time as the run reads
        // them (so that it is read once), and read back as the texts made after the run ask
        // for them, so that the memory a run takes does not grow with the page.
        document.setReadBackPieceBytes(PageReadPieceBytes);
        document.setCutAsRead(true, PageReadWholeUpTo);
        return document.loadFile(file, 1);
    }
    bytes.append(reinterpret_cast<const char*>(mark), got);
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    const bool readFault = std::ferror(file) != 0;
    std::fclose(file);
    if (readFault) return -1;
    std::string text;
    std::vector<WideFault> faults;
    decodeWideDocument(bytes.data(), bytes.size(), text, &faults);
    *cutUnit = wideDocumentIsCut(bytes.data(), bytes.size());
    std::string().swap(bytes);
    if (text.empty()) {
        document.clear();
        return 1;
    }
    FILE* decoded = ::fmemopen(text.data(), text.size(), "rb");
    if (!decoded) return -1;
    const int loaded = document.loadFile(decoded, 1);
    // The units that were no character, each where its U+FFFD stands, for the run to report.
    for (const WideFault& fault : faults)
        if (loaded == 1 && !document.addBadUnitPlace(fault.line, fault.column, fault.bits)) return -1;
    return loaded;
}

// Loads a file job's document, read through the door from one descriptor: a link of another
// user at the name or on the way is refused, never followed; *refused says why a name that is
// there gives no page (empty for a missing one). The report's date is that descriptor's. Of the
// page's NUL bytes the places of the first nulPlaces are kept (as far as a run reports them),
// the others counted.
int loadDocumentFile(FileStore& document, const char* name, bool* cutUnit, WideEncoding* encoding,
                     int nulPlaces, std::string* refused, bool unmarked = false, bool* marked = nullptr)
{
    *cutUnit = false;
    *encoding = WideEncoding::None;
    if (marked) *marked = true;
    document.clear();
    document.setNulPlacesKept(nulPlaces);
    std::string why;
    FILE* file = FileStore::openRegularFile(name, "rb", &why);
    if (!file) {
        if (errno != ENOENT && errno != ENOTDIR) *refused = refusedDocumentReason(why);
        return -1;
    }
    struct stat opened;
    const bool timed = ::fstat(::fileno(file), &opened) == 0;
    const int loaded = loadOpenDocument(document, file, cutUnit, encoding, unmarked, marked);
    if (loaded == 1 && timed) document.setFileTime(opened.st_mtim);
    return loaded;
}

void fileBox(int window, const char* caption, const std::string& text)
{
    showEngineBox(window, caption, text, MB_ICONERROR);
}

// The box of an output file that could not be opened; why: a clause after the name.
void openFailedBox(int window, const std::string& name, const std::string& why = std::string())
{
    fileBox(window, "ZEVE Rezevazev: Error Opening Output File",
            "There was an error opening the output file " + qor::platform::quotedName(name) + (why.empty() ? "" : ", which " + why) +
                ". ZEVE Rezevazev cannot continue with this operation.");
}

void renameFailedBox(int window, const std::string& name, const std::string& why = std::string())
{
    fileBox(window, "ZEVE Rezevazev: Error Renaming File",
            "There was an error trying to rename the file " + qor::platform::quotedName(name) + (why.empty() ? "" : ", which " + why) +
                ". ZEVE Rezevazev cannot continue with this operation.");
}

// The name of the backup beside a file: in the same held folder, taken as it stands (a link
// there is replaced or removed, never followed).
qor::platform::HeldName backupBeside(const qor::platform::HeldName& file)
{
    qor::platform::HeldName backup = file;
    backup.leaf += ".bak";
    backup.path += ".bak";
    backup.link = qor::platform::WriteTarget{};
    return backup;
}

// A copy of the old text as the backup, on disk, with the file's owner, group and mode where
// this process may give them, so that whoever could read the file can read its backup.
bool writeBackupCopy(const qor::platform::HeldName& backup, const std::string& text, const struct stat& file)
{
    qor::platform::HeldWrite copy;
    if (!copy.create(backup, 0600)) return false;
    // The file's owner and group where this process may give them (else the group alone),
    // then its mode.
    if (::fchown(copy.fd(), file.st_uid, file.st_gid) != 0)
        (void)::fchown(copy.fd(), static_cast<uid_t>(-1), file.st_gid);
    if (::fchmod(copy.fd(), file.st_mode & 0777) != 0) return false;
    return copy.write(text) && copy.commit();
}

// The whole of an open file; false when it cannot be read.
bool readAll(int fd, std::string& text)
{
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, size_t(n));
    }
}

// Replaces the file with the text and keeps the old one as "<name>.bak", both in the file's
// held folder.
int writeInPlace(int window, const qor::platform::HeldName& at, const std::string& bytes, bool keepBackup)
{
    const std::string& name = at.path;
    const qor::platform::HeldName backup = backupBeside(at);
    const int folder = at.folder.fd();
    struct stat info;
    if (qor::platform::statLeaf(backup, &info) && ::unlinkat(folder, backup.leaf.c_str(), 0) != 0) {
        const int e = errno;
        // In a sticky folder (a shared /tmp, an upload folder) only its owner may remove it,
        // whatever it is; a folder of the person's own is never removed.
        struct stat held;
        const bool sticky = ::fstat(folder, &held) == 0 && (held.st_mode & S_ISVTX);
        const bool file = S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
        const std::string what = qor::platform::entryInWords(backup, info);
        const std::string why = (e == EPERM || e == EACCES) && sticky && info.st_uid != ::geteuid()
                                    ? "it is " + what + ", and this folder lets only its owner remove it"
                                : !file ? "it is " + what
                                        : std::string(std::strerror(e));
        fileBox(window, "ZEVE Rezevazev: Error Deleting File",
                "An error occurred while attempting to delete the backup file " +
                    qor::platform::quotedName(backup.path) + " (" + why +
                    "). ZEVE Rezevazev cannot continue with this operation.");
        return -1;
    }
    // There must be a file to back up; a folder or a device is never replaced.
    if (!qor::platform::statLeaf(at, &info)) {
        renameFailedBox(window, name, "does not exist");
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        renameFailedBox(window, name, "is " + qor::platform::entryInWords(at, info));
        return -1;
    }
    WholeFileWriter writer;
    if (!writer.open(at, 0666, false)) {
        openFailedBox(window, name, writer.words());
        return -1;
    }
    if (!writer.write(bytes)) return -2;  // the old file was not touched
    if (writer.inPlace()) {
        // The backup is a copy of the old text; a write that fails puts that text back.
        std::string why;
        std::string old;
        const int fd = qor::platform::openLeaf(at, O_RDONLY, &writer.looked(), &why);
        const bool read = fd >= 0 && readAll(fd, old);
        if (fd >= 0) ::close(fd);
        if (!read || !writeBackupCopy(backup, old, writer.looked())) {
            renameFailedBox(window, name, why);
            return -1;
        }
        if (!writer.commit()) {
            // Back as it was, the copy goes; else the copy holds the old text.
            if (WholeFileWriter::writeInto(at, old, &writer.looked(), nullptr))
                ::unlinkat(folder, backup.leaf.c_str(), 0);
            return -2;
        }
        if (!keepBackup) ::unlinkat(folder, backup.leaf.c_str(), 0);
        return 0;
    }
    // The backup: a second name for the old file where the file system allows it, so that
    // the name itself never goes missing; else the old file moves to the backup name.
    const bool linked = ::linkat(folder, at.leaf.c_str(), folder, backup.leaf.c_str(), 0) == 0;
    if (!linked && ::renameat(folder, at.leaf.c_str(), folder, backup.leaf.c_str()) != 0) {
        renameFailedBox(window, name, std::string("cannot be renamed: ") + std::strerror(errno));
        return -1;
    }
    if (!writer.commit()) {
        if (linked)
            ::unlinkat(folder, backup.leaf.c_str(), 0);
        else
            ::renameat(folder, backup.leaf.c_str(), folder, at.leaf.c_str());
        renameFailedBox(window, name, writer.words());
        return -2;
    }
    if (!keepBackup) ::unlinkat(folder, backup.leaf.c_str(), 0);
    return 0;
}

// Writes the file as a new one of the mode, replacing whatever stands at the name (another
// user's link, a second name of a file), without a backup.
int writeDirect(int window, const qor::platform::HeldName& at, const std::string& bytes, mode_t mode)
{
    WholeFileWriter writer;
    if (!writer.open(at, mode, true)) {
        openFailedBox(window, at.path, writer.words());
        return -5;
    }
    if (!writer.write(bytes)) return -2;
    if (!writer.commit()) {
        renameFailedBox(window, at.path, writer.words());
        return -2;
    }
    return 0;
}

// The text as the bytes of a file, every line followed by the line end. False when they
// cannot be made.
bool fileBytes(const FileStore& text, const char* lineEnd, std::string& bytes)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* out = ::open_memstream(&data, &size);
    if (!out) return false;
    const bool made = text.writeFile(out, lineEnd) == 0;
    const bool closed = std::fclose(out) == 0;
    if (made && closed) bytes.assign(data, size);
    std::free(data);
    return made && closed;
}

// writeDirect with the text's bytes made as they are written: a report of a large page (it
// lists the page) is not held whole in memory.
int writeDirect(int window, const qor::platform::HeldName& at, const FileStore& text, const char* lineEnd,
                mode_t mode)
{
    WholeFileWriter writer;
    if (!writer.open(at, mode, true)) {
        openFailedBox(window, at.path, writer.words());
        return -5;
    }
    if (!writer.writeText(text, lineEnd)) return -2;
    if (!writer.commit()) {
        renameFailedBox(window, at.path, writer.words());
        return -2;
    }
    return 0;
}

// The mode of a report on the page: no more readable than the page it quotes (0666 less the
// umask for a page that is no file).
mode_t reportMode(const JobClass& job)
{
    const qor::platform::HeldName page = qor::platform::holdName(job.inputName.getString());
    struct stat info;
    if (page.ok() && !page.link.foreign && qor::platform::statLeaf(page, &info) && S_ISREG(info.st_mode))
        return info.st_mode & 0666;
    return 0666;
}

// Turns the UTF-8 bytes of a tool's output into the wide encoding the job's document file was
// read in, byte-order mark first. Where that would not give back what was read, says so in a
// box before anything is written, and answers false.
bool inDocumentEncoding(int window, const JobClass& job, const std::string& name, std::string& bytes)
{
    std::string why;
    if (job.document.getBadUnitCount() > 0)
        why = "it holds units that are no character";
    else if (job.documentEndsInCutUnit)
        why = "its last unit is cut short";
    else if (!encodeWideDocument(bytes, job.documentEncoding, bytes))
        why = "the new text holds bytes that are no character";
    // A page that came without a mark goes back without one.
    if (why.empty() && !job.documentHasMark) bytes.erase(0, wideMarkOf(job.documentEncoding).size());
    if (why.empty()) return true;
    fileBox(window, "ZEVE Rezevazev: Cannot Keep The File's Encoding",
            "The file " + qor::platform::quotedName(name) + " is written in " + wideEncodingName(job.documentEncoding) + " and " +
                why + ", so its new text cannot be written in the same encoding. The file was not changed.");
    return false;
}

// The box of a run without tag names: it names the file that failed to load and why, or the
// default file when none failed, so that the person can find what to mend.
std::string cannotValidateText(const ConfigClass* config)
{
    std::string text =
        "Cannot perform the validation because there are no user defined tag names in the "
        "configuration. Is a valid configuration loaded? Make sure that the default configuration "
        "file specifies the correct file with full path information in the General tab of the "
        "Validator Engine Options.";
    if (!config) return text;
    if (config->failedDatabaseLoad < 0) {
        text += " The configuration file \"";
        text += config->failedDatabaseFile.getString();
        text += "\" could not be loaded. ";
        text += tagDatabaseLoadReason(config->failedDatabaseLoad);
    } else {
        text += " The default configuration file is \"";
        text += config->General.DefaultConfigFile.getString();
        text += "\".";
    }
    return text;
}

int validate(ArgsClass& args)
{
    ResultClass* result = args.result;
    JobClass* job = args.job;
    result->setRunState(nullptr);
    ValidateArgsClass* run = qor::memory::create<ValidateArgsClass>();
    if (!run) return -8;
    result->setRunState(run);
    run->CopyFrom(args);
    run->documentEndsInCutUnit =
        (job->source == JobSourceFromFile || job->source == JobSourceFromLines) && job->documentEndsInCutUnit;

    if (run->Initialize(1) < 0) {
        setCurrentRun(nullptr);
        return QorErrorBox(-7, "QorRunJob", "ValidateArgsClass::Initialize() failed");
    }

    int code = 0;
    if (!run->tagDatabase || !run->tagDatabase->HasUserDefinedTagNames()) {
        showEngineBox(0, "ZEVE Rezevazev: Cannot Validate", cannotValidateText(run->config), MB_ICONERROR);
        code = -19;
        // Nothing ran, but the tag database is put back all the same.
        run->Uninitialize(1);
        setCurrentRun(nullptr);
        return code;
    }

    job->progressBar = nullptr;
    if (job->flags & JobFlagShowProgress) {
        progressWindowRequest(args.config, 2);
        job->progressBar = progressWindowBar();
    }
    // The number of lines is asked for only where a bar shows the progress: a page cut as it
    // is read would otherwise be cut whole first.
    setTotalLines(job, job->progressBar ? 1 : 0);

    int answer = validateDocument(run);
    if (answer == ReadPageAgain) {
        // The page met a NUL byte or an overlong line after its first lines: once it is known
        // whole, the run starts afresh on it, as on a page read whole from the start.
        run->Uninitialize(1);
        setCurrentRun(nullptr);
        result->setRunState(nullptr);
        if (job->document.readAgain() != 1) return -7;
        return validate(args);
    }
    // The components of the document were the run's working state; the result keeps its
    // texts, messages, counters, tag ranges and outline line places. Texts left to be made
    // later still need the components: the result frees them once it has made them.
    if (result->structure && !result->hasPendingTexts()) result->structure->releaseComponents();

    if (run->Uninitialize(1) < 0)
        code = QorErrorBox(-7, "QorRunJob", "ValidateArgsClass::Uninitialize() failed");
    // The run is over: nothing may reach it as the current run any more, nor reach the job
    // and the configuration through it (either may be freed or changed from now on).
    setCurrentRun(nullptr);
    run->job = nullptr;
    run->config = nullptr;
    if (run->runErrors.getNumber() != 0) {
        const StrStore* message = run->runErrors.getMessage();
        QorErrorBox(0, "QorRunJob", message ? message->getString() : "");
    }
    if (answer < 0) code = -7;
    if (job->flags & JobFlagHideProgressAtEnd) progressWindowHide();
    job->progressBar = nullptr;
    return code;
}

}  // namespace

int restoreBackup(const char* name, const char* backupName)
{
    if (!name || !backupName) return 0;
    // Both names through the door: the backup is renamed over the name at the held folders,
    // and another user's link at the backup's name is never put in the file's place.
    const qor::platform::HeldName file = qor::platform::holdName(name);
    const qor::platform::HeldName backup = qor::platform::holdName(backupName);
    struct stat info;
    if (!file.ok() || !backup.ok() || backup.link.foreign || !qor::platform::statLeaf(backup, &info) ||
        !S_ISREG(info.st_mode))
        return 0;
    return ::renameat(backup.folder.fd(), backup.leaf.c_str(), file.folder.fd(), file.leaf.c_str()) == 0 ? 1 : 0;
}

int writeResultFile(ArgsClass* run, int kind)
{
    if (!run) return -3;
    JobClass* job = run->job;
    if (!job) return -4;
    if (!run->result) return -3;
    const std::string given = job->outputName.getString();
    // The name is resolved once and its folder held: another user's link on the way refuses
    // it. The person's own link is followed (the link stays, the backup lands beside the file
    // it names). A report (".val", the output file) is never written through another user's
    // link at the name: it takes the name itself. A page written back in place, which was read
    // through that link, is not written at all.
    const qor::platform::HeldName at = qor::platform::holdName(given);
    if (!at.ok()) {
        openFailedBox(run->window, given, at.refusal);
        return (kind & 1) ? -1 : -5;
    }
    if (at.link.foreign && (kind & 1)) {
        fileBox(run->window, "ZEVE Rezevazev: Error Opening Output File",
                "There was an error opening the output file " + qor::platform::quotedName(given) + ". It is " +
                    qor::platform::linkDescription(at.link) +
                    ", and a file is not written through another user's link. ZEVE Rezevazev cannot "
                    "continue with this operation.");
        return -1;
    }
    const std::string& name = at.path;
    const FileStore& text = run->result->getFirstText();
    const char* const lineEnd = jobLineEndText(job, run->config);
    // A tool writes a wide page back in its own encoding, or not at all: its bytes are made
    // first, the UTF-8 of the text, and turned into that encoding.
    const bool wide =
        isToolJob(job) && job->source == JobSourceFromFile && job->documentEncoding != WideEncoding::None;
    if (!(kind & 1) && (kind & 2) && !wide) return writeDirect(run->window, at, text, lineEnd, reportMode(*job));
    std::string bytes;
    if (!fileBytes(text, lineEnd, bytes)) return -2;
    if (wide && !inDocumentEncoding(run->window, *job, name, bytes)) return (kind & 1) ? -1 : -5;
    if (kind & 1) {
        const bool keep = run->config && (run->config->Tools.Flags40 & ToolsLeaveBackupFiles);
        return writeInPlace(run->window, at, bytes, keep);
    }
    if (kind & 2) return writeDirect(run->window, at, bytes, reportMode(*job));
    return 0;
}

int startViewer(int window, int /*showFlags*/, const char* file, const char* viewer, int /*options*/)
{
    std::string program = viewer ? viewer : "";
    std::string argument = file ? file : "";
    // A file name that looks like an option must not be read as one.
    if (!argument.empty() && argument[0] == '-') argument = "./" + argument;
    bool started = false;
    if (!program.empty()) {
        try {
            started = qor::platform::uiService().startProgram(program, {argument});
        } catch (...) {
            started = false;
        }
    }
    if (started) return 1;
    std::string text = "There was an error starting the application " + qor::platform::quotedName(program) + ".";
    if (const std::string why = qor::platform::lastLaunchRefusal(); !program.empty() && !why.empty())
        text += "\n\n" + why;
    showEngineBox(window, "ZEVE Rezevazev: Error Starting Application", text, MB_ICONERROR);
    return -1;
}

int offerViewer(ArgsClass* run, int flags)
{
    if (!(flags & 1) || !run || !run->job || !run->config || !run->result) return 0;
    JobClass* job = run->job;
    ConfigClass* config = run->config;
    ResultClass* result = run->result;
    const uint32_t jobFlags = job->flags;
    const uint32_t general = config->General.Flags40;

    const bool alwaysOpen = (jobFlags & JobFlagOverrideAlwaysOpen)
                                ? (jobFlags & JobFlagAlwaysOpen) != 0
                                : (general & GeneralBits::AlwaysOpenViewer) != 0;
    const bool neverOpenVal = (jobFlags & JobFlagOverrideNeverOpenVal)
                                  ? (jobFlags & JobFlagNeverOpenVal) != 0
                                  : (general & GeneralBits::NeverOpenVALFiles) != 0;
    const int errors = errorCount(result);
    const int warnings = warningCount(result);
    const bool hasMessages = errors > 0 || warnings > 0;
    const bool noViewIfClean = (general & GeneralBits::IfNoErrorsWarningsDontView) != 0;
    const bool usesVal = useValFiles(job, config) == 1;
    const std::string input = job->inputName.getString();
    const std::string output = job->outputName.getString();
    const uint32_t quiet = JobFlagKeyValueReport | JobFlagNoCompletionBox | JobFlagNoCompletionBox2;
    const std::string summary = "The validation check of " + qor::platform::quotedName(input) +
                                " is complete. This document contains " + std::to_string(errors) +
                                " error(s) and " + std::to_string(warnings) + " warning(s). ";

    bool openViewer = true;
    if (neverOpenVal && usesVal) {
        openViewer = false;
        if (!(jobFlags & quiet) && !(jobFlags & JobFlagNoCheckCompleteBox))
            showEngineBox(
                run->window, "ZEVE Rezevazev: Validation Check Complete",
                summary + "The output file " + qor::platform::quotedName(output) + " was created with the validation results.",
                MB_ICONINFORMATION);
    }
    if (openViewer && !alwaysOpen) {
        if (noViewIfClean && !hasMessages && (jobFlags & quiet)) {
            openViewer = false;
        } else if (noViewIfClean && hasMessages) {
            // Open without asking.
        } else {
            const int answer = showEngineBox(run->window, "ZEVE Rezevazev: Open Viewer?",
                                             summary + "Do you want to open the viewer with the results?",
                                             MB_ICONQUESTION | MB_YESNO);
            if (answer == qor::platform::IDNO) openViewer = false;
        }
    }
    // With nobody at the screen there is nobody to look at the results either.
    if (openViewer && !qor::platform::uiService().attended()) openViewer = false;
    if (openViewer)
        startViewer(run->window, 0, output.c_str(), config->General.OutputViewer.getString(),
                    (general & GeneralBits::OpenViewerMaximized) ? 1 : 0);
    if (noViewIfClean && !hasMessages && !openViewer && !(jobFlags & JobFlagKeyValueReport) &&
        !output.empty()) {
        // Through the door, as it was written: never a file another user's link leads to.
        const qor::platform::HeldName report = qor::platform::holdName(output);
        struct stat info;
        if (report.ok() && !report.link.foreign && qor::platform::statLeaf(report, &info) && S_ISREG(info.st_mode))
            ::unlinkat(report.folder.fd(), report.leaf.c_str(), 0);
    }
    return 0;
}

int runJob(int window, int configuration, int jobHandle, int /*reserved*/)
{
    auto* job = static_cast<JobClass*>(GetObjectByHandle(jobHandle, ObjectTypeJob));
    if (!job) return QorError(-1, "QorRunJob", ReasonBadHandle);
    auto* config = static_cast<ConfigClass*>(GetObjectByHandle(configuration, ObjectTypeConfiguration));
    if (!config) return QorError(-2, "QorRunJob", ReasonBadHandle);

    const uint64_t failuresBefore = qor::memory::failureCount();
    const int resultHandle = QorGetNewHandle(NewHandleResult);
    if (resultHandle < 0) {
        // No room for the result is a run that memory ran out for, like any later step.
        if (qor::memory::failureCount() != failuresBefore)
            return QorErrorBox(QOR_INTERNAL_FAILURE, "QorRunJob", RunOutOfMemoryText);
        return -4;
    }
    auto* result = static_cast<ResultClass*>(GetObjectByHandle(resultHandle, ObjectTypeResult));
    if (!result) {
        QorFreeHandle(resultHandle, 0);
        return -6;
    }

    int code = resultHandle;
    {
        EngineSemaphoreHold hold(ProgramConfigClass::RunJobSemaphore,
                                 "waiting for another validation run to finish (one runs at a time)");
        try {
            ensureValidationHost();
            config->MakeCurrent(window);

            ArgsClass args;
            args.Clear();
            args.SetObjects(configuration, jobHandle, resultHandle);
            args.window = window;
            args.programConfig = getProgramConfig();
            args.errorSink = getGlobalErrorStore();

            // A result of an earlier run that still reads the job's document makes its texts
            // before the document is loaded anew or validated again.
            job->settleBorrower();
            // Every part of a run that met a lack of memory has cut its work short: the run
            // then gives no result rather than a partial one.
            const uint64_t memoryFailures = qor::memory::failureCount();
            const bool fileJob = (job->flags & JobFlagFileJob) != 0;
            if (fileJob) job->source = JobSourceFromFile;
            std::string refused;
            if (job->source == JobSourceFromFile &&
                loadDocumentFile(job->documentToChange(), job->inputName.getString(),
                                 &job->documentEndsInCutUnit, &job->documentEncoding,
                                 nulPlacesReported(*job, *config), &refused, isToolJob(job),
                                 &job->documentHasMark) != 1) {
                code = -11;
            }
            if (code == -11 && job->document.getErrorStore().getNumber() == FileStore::ErrorFileChanged) {
                code = fileChangedFailure(job);
            } else if (code == -11) {
                // A name that is there but is no document the engine reads says why; a missing
                // file is the caller's to report.
                if (!refused.empty())
                    cannotReadDocumentBox("Cannot read the document " +
                                          qor::platform::quotedName(job->inputName.getString()) + ": " + refused + ".");
            }

            if (code >= 0) {
                switch (job->jobType) {
                    case JobTypeLowerCase:
                    case JobTypeUpperCase:
                    case JobTypeStripTags:
                    case JobTypeTemplate:
                    case JobTypeCopyText:
                        if (runToolJob(&args, 0) < 0) code = -5;
                        break;
                    case JobTypeValidate: {
                        const int answer = validate(args);
                        if (answer < 0) code = answer;
                        break;
                    }
                    default: code = QorErrorBox(-3, "QorRunJob", "bad job type"); break;
                }
            }
            if (qor::memory::failureCount() != memoryFailures)
                code = QorErrorBox(QOR_INTERNAL_FAILURE, "QorRunJob", RunOutOfMemoryText);
            // A page read back from its file that changed meanwhile gave the run lines of two
            // versions (those read after the change as blanks): no result, and nothing written.
            if (code >= 0 && job->source == JobSourceFromFile && job->document.fileChanged())
                code = fileChangedFailure(job);

            if (code >= 0) {
                if (!toolOrOutputFailed(result) && fileJob) {
                    getResultFileName(job, config, 3);
                    job->flags |= JobFlagWriteOutputFile;
                }
                if (!toolOrOutputFailed(result) && (job->flags & JobFlagWriteOutputFile)) {
                    const int kind = (fileJob && !isToolJob(job)) ? 2 : 1;
                    if (writeResultFile(&args, kind) < 0) result->flags |= ResultFlagOutputFileFailed;
                }
                if (fileJob && job->jobType == JobTypeValidate && !toolOrOutputFailed(result))
                    offerViewer(&args, 1);
            }
        } catch (...) {
            // Memory ran out where a failure cannot be answered in place: nothing of the run
            // stays reachable, and it gives no result.
            setCurrentRun(nullptr);
            code = QorErrorBox(QOR_INTERNAL_FAILURE, "QorRunJob", RunOutOfMemoryText);
        }
        if (code < 0) QorFreeHandle(resultHandle, 0);
    }
    return code;
}

}  // namespace qorapi
