// The helpers the spell checker's parts share: file-name macros, special folders, file
// tests, the hash functions and prime table of the user-dictionary format, the edit
// distance that orders suggestions, the number test of the word decisions, and a
// multicast list of notification handlers.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/object.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::spell {

// The component's version text.
std::string GetOrtoVersion();

// text with the first occurrence of oldText replaced by newText (only the first).
std::string ReplaceString(std::string_view oldText, std::string_view newText, std::string_view text);

// "%AppDir%" (the install folder), "%AppName%" (the program's name), "%UserName%" (the
// logged-on user, "default" when unknown), "%AppData%" (the per-user data folder, where
// everything the checker writes lives), "%MyDocuments%", then environment variables
// (%NAME%; unknown names stay as written). Each macro replaces its first occurrence only.
std::string ExpandBasicVars(std::string_view text);

// Special folders by their customary ids: 26 the per-user data folder, 5 the documents
// folder. Empty for any other id or when the folder cannot be had.
enum : int { CSIDL_PERSONAL = 5, CSIDL_APPDATA = 26 };
std::string GetSpecialFolder(int folderId);

// Whether the file can be opened for writing (created when missing). With deleteOnClose a
// file created by the test is removed again, so the test leaves nothing behind. A link at the
// name is never written through.
bool CanFileBeWritten(const std::string& name, bool deleteOnClose);
// Creates the folder and its missing parents (nothing through another user's link on the way).
void ADForceDirectories(const std::string& path);
// The path without a final '/' (the root "/" stays).
std::string AdExcludeTrailingBackslash(std::string_view path);
// The folder of a path ("." for a bare name, "/" for the root) and its last part.
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);
// What stands at the name, looked at through the door: the person's own links followed, another
// user's link at the name taken as the link it is (never followed), and nothing reached through
// another user's link on the way (false, errno EPERM). False with errno when nothing stands there.
bool LookAtName(const std::string& name, struct stat* st);
// A regular file, or a folder, as LookAtName finds it.
bool FileExists(const std::string& name);
bool DirectoryExists(const std::string& name);

// Where a user dictionary is read and written: a path inside the install folder, which an
// installed system does not let the user write, becomes the file of that name in the per-user
// dictionary folder ("%AppData%/Dictionary"); the first time, the install folder's file is
// copied there so that its words are kept. Any other path is answered as it is, and so is
// this one when the per-user folder cannot be had.
std::string UserDictionaryPath(const std::string& path);

// The first value of the prime table greater than n; the table's last value for inputs at
// or beyond it.
uint32_t GetNextPrime(uint32_t n);
// The home slot of a word in a table of `size` slots (size >= 2). Sums and products wrap at
// 32 bits as unsigned values; the remainders are the truncating ones of the stored format.
int32_t HashString(std::string_view text, int32_t size);
// The probe step of a home slot: (v mod 97) + 1.
int32_t SecondaryHash(int32_t v);

// Levenshtein distance over bytes, a swap of two neighbours counting 1; texts of 255 bytes
// or more give the larger length.
int32_t GetEditDistance(std::string_view a, std::string_view b);

// Whether the whole text is a plain decimal number: optional sign, digits with an optional
// decimal point, optional exponent. "inf", "nan" and hexadecimal forms are not numbers.
bool IsDecimalNumber(std::string_view text);

inline int32_t ADMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t ADMax(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace qor::spell

// A multicast list of notification handlers, one per listener object, notified in the
// order of registration.
class TEventList : public TObject {
    QOR_CLASS(TEventList)
public:
    TEventList() = default;
    ~TEventList() override;
    // Nothing when the listener is already in the list.
    void Add(TObject* listener, const TNotifyEvent& event);
    void Remove(TObject* listener);
    void Notify(TObject* sender);
    int ReadCount() const { return int(listeners_.size()); }
    TNotifyEvent ReadItems(int index) const;

private:
    std::vector<TObject*> listeners_;
    std::vector<TNotifyEvent> events_;
};

// Listeners read State and Before while they are notified around an ignore.
class TParserIgnoreWordEventList : public TEventList {
    QOR_CLASS(TParserIgnoreWordEventList)
public:
    int32_t State = 0;
    bool Before = false;
};

// Listeners read the popup's Result while they are notified.
class TPopupResultEventList : public TEventList {
    QOR_CLASS(TPopupResultEventList)
public:
    int32_t Result = 0;
};
