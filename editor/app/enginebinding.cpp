// The editor's binding of the validation engine: finding, loading and checking the library.
#include "editor/app/enginebinding.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/app/startupcodes.h"
#include "engine_api/valueids.h"
#include "platform/folders.h"
#include "platform/uiservice.h"

// Takes the validator library from a path to a table of callable functions through three gates,
// each with its own message box and exit code: open, bind, version. StartEngine runs them in that
// order because the version can only be asked through a bound table entry. EngineApi and the list
// of missing names are shared state that each binding run rewrites; unloading resets the table but
// leaves the list. After a failed bind or version check the module stays open, and
// UnloadEngineLibrary is what closes it.
EngineApiTable EngineApi;

namespace {

std::string missingExports;

std::string quotedFileName() { return std::string("\"") + EngineLibraryFileName + "\""; }

#if defined(__x86_64__)
const int HostMachine = EM_X86_64;
#elif defined(__aarch64__)
const int HostMachine = EM_AARCH64;
#else
const int HostMachine = -1;  // not checked
#endif

// A short read counts as failure, so a header cut off by the end of the file is not judged half
// filled.
bool readAt(int fd, void* buffer, size_t size, off_t offset)
{
    return pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// True when the file is a shared library of this machine whose loadable parts all lie inside
// the file. The loader maps a cut-off library without complaint and then dies touching the
// missing pages, so a truncated file is refused here, before it is opened.
bool isWholeLibrary(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool whole = false;
    struct stat st;
    Elf64_Ehdr header;
    // The order matters: header fields are looked at only after the whole header was read. The
    // entry size must equal Elf64_Phdr because the loop below steps through the table by that
    // size.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAt(fd, &header, sizeof header, 0) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_type == ET_DYN && (HostMachine < 0 || header.e_machine == HostMachine) &&
        header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum > 0) {
        const auto size = static_cast<unsigned long long>(st.st_size);
        // The program header table itself must fit before its entries are read: at offset 64 with
        // 9 entries of 56 bytes, the file needs at least 568 bytes.
        whole = header.e_phoff + static_cast<unsigned long long>(header.e_phnum) * sizeof(Elf64_Phdr) <= size;
        for (int i = 0; whole && i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            whole =
                readAt(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment));
            // The offset is tested first so that the subtraction cannot go below zero, and
            // subtracting avoids a sum that could wrap. With a size of 1000, a segment at 900 with
            // 200 bytes fails, as only 100 remain. The file size of the segment counts, not its
            // memory size, since zero-filled data takes no room in the file.
            if (whole && (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC))
                whole = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
        }
    }
    close(fd);
    return whole;
}

}  // namespace

std::string EngineLibraryPath()
{
    const std::string folder = qor::platform::installDir();
    // The empty path is refused later by LoadEngineLibrary, so an unknown folder ends as an
    // ordinary load failure.
    if (folder.empty()) return {};
    return folder + "/" + EngineLibraryFileName;
}

void* LoadEngineLibrary(const std::string& path)
{
    // A relative name would be looked up through the search path and the working folder.
    if (path.empty() || path[0] != '/' || !isWholeLibrary(path)) return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void UnloadEngineLibrary(void* module)
{
    // Emptied before the close, so no entry is left pointing into unmapped code; this happens for
    // a null module too.
    EngineApi = EngineApiTable();
    if (module) dlclose(module);
}

int BindEngineApi(void* module)
{
    missingExports.clear();
    bool complete = module != nullptr;
// Expanded once per export: the engine header's declaration gives the pointer type and the same
// name, as text, is the lookup key. A null module skips dlsym, so every name is listed as missing.
#define QOR_BIND_ENTRY(name, arguments)                                                            \
    EngineApi.name = module ? reinterpret_cast<decltype(&::name)>(dlsym(module, #name)) : nullptr; \
    if (!EngineApi.name) {                                                                         \
        complete = false;                                                                          \
        if (!missingExports.empty()) missingExports += ", ";                                       \
        missingExports += #name;                                                                   \
    }
    QOR_FOR_EACH_EXPORT(QOR_BIND_ENTRY)
#undef QOR_BIND_ENTRY
    return complete ? 0 : -1;
}

std::string MissingEngineExports() { return missingExports; }

// 34950 + 50 reaches 35000 and passes, 34949 does not. There is no upper limit, so newer engines
// pass.
bool EngineVersionAccepted(int version)
{
    // Compared on the sum, in 64 bits so that an absurd answer cannot wrap into acceptance.
    return static_cast<long long>(version) + EngineVersionTolerance >= RequiredEngineVersion;
}

std::string EngineLoadErrorText() { return "Cannot load validator DLL. Try reinstalling."; }

std::string EnginePointerErrorText()
{
    // Built by appending: the pieces are long literals around the quoted file name.
    std::string text = "Cannot initialize DLL pointers. This is usually caused by an older version of ";
    text += quotedFileName();
    text +=
        " on your system. Please try reinstalling and/or upgrading to the latest version so that the DLL is "
        "updated. Note that the DLL should only be in the program's folder and no where else. Therefore, if "
        "reinstalling and/or upgrading doesn't fix the problem, try deleting ";
    text += quotedFileName();
    text += " from everywhere on your hard drive except from the program's folder.";
    return text;
}

std::string EngineTooOldText(int version)
{
    char formatted[64];
    // Dividing by a double keeps the fraction: 34900 becomes "3.4900".
    std::snprintf(formatted, sizeof formatted, "%.4f", version / 10000.0);
    std::string text = "The validator DLL version (";
    text += formatted;
    text += ") is too old for this version of the integrated editor (";
    text += EditorVersionText;
    text += "). Try reinstalling ZEVE Rezevazev and make sure that the DLL file ";
    text += quotedFileName();
    text += " is only in the program's folder and no where else.";
    return text;
}

int StartEngine(const std::string& path, void** module, int* version, void (*status)(const char*))
{
    using namespace qor::platform;
    *module = nullptr;
    *version = 0;
    if (status) status("Loading DLL...");
    void* library = LoadEngineLibrary(path);
    if (!library) {
        uiService().messageBox(0, EngineLibraryFileName, EngineLoadErrorText(),
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return ExitEngineNotLoaded;
    }
    *module = library;
    // The handle is already in *module here, so both failures below leave it with the caller.
    if (status) status("Initializing DLL pointers...");
    if (BindEngineApi(library) != 0) {
        uiService().messageBox(0, EnginePointerErrorCaption, EnginePointerErrorText(),
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return ExitEngineExportMissing;
    }
    *version = EngineApi.QorGetInteger3EZ(qorapi::ValueEngineVersion);
    // The call above needs a successful bind, which guarantees that its table entry is not null.
    if (!EngineVersionAccepted(*version)) {
        uiService().messageBox(0, EngineTooOldCaption, EngineTooOldText(*version),
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return ExitEngineTooOld;
    }
    return ExitNormal;
}
