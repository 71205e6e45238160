// The user-editable dictionary and its ".adu" file: added words (kind I, counted correct),
// excluded words (kind E, always wrong) and auto-correct pairs (kind A), all in one
// open-addressed hash table stored in the file as it is in memory.
//
// Sound forms kept here:
// - Saving writes a temporary file beside the dictionary and renames it over the old one,
//   under a lock shared by every process of the user, so a reader never sees half a file.
// - When another program changed the file since it was read, the changes made here are
//   replayed on the file's current content in the order they were made (a word removed and
//   added again stays), so neither writer loses a word.
// - A save that fails keeps the dictionary modified with its changes, answers false and
//   leaves the reason in LastError(); the process-wide OnSaveFailed hook hears of it too
//   (a save at destruction has no caller to answer).
// - Every count, slot and position of a file is checked before use: a truncated, corrupt
//   or foreign file is refused as a whole and never written over.
// - A probe walks at most the table's size of slots: a lookup then ends as not found and an
//   insertion grows the table.
#pragma once

#include "platform/classes/object.h"

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomDictionary : public TObject {
    QOR_CLASS(TCustomDictionary)
public:
    static constexpr char kIgnore = 'I';
    static constexpr char kExclude = 'E';
    static constexpr char kAutoCorrect = 'A';
    static constexpr char kAnyKind = '*';
    static constexpr size_t kMaxEntryBytes = 500;  // word plus replacement
    // Files larger than this are refused, unread: a dictionary of a million words takes about
    // 30 MB, and a larger file would be held in memory twice while it is read.
    static constexpr int64_t kMaxFileSize = int64_t(64) << 20;

    TCustomDictionary() = default;
    ~TCustomDictionary() override;

    // Takes the file when it is a user dictionary or can be created; else nothing changes.
    virtual void WriteFilename(const std::string& name);
    const std::string& Filename() const { return fileName_; }
    virtual void WriteLoaded(bool flag);
    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }

    virtual int32_t ReadIgnoreCount();
    virtual int32_t ReadExcludeCount();
    virtual int32_t ReadAutoCorrectCount();

    virtual std::string GetIgnoreWord(int32_t index);
    virtual std::string GetExcludeWord(int32_t index);
    virtual std::string GetAutoCorrectWord(int32_t index, std::string& replacement);
    virtual bool IgnoreExists(const std::string& word);
    virtual bool ExcludeExists(const std::string& word);
    virtual bool AutoCorrectExists(const std::string& word, std::string& replacement);
    virtual bool AddIgnore(const std::string& word);
    virtual bool AddExclude(const std::string& word);
    virtual bool AddAutoCorrect(const std::string& word, const std::string& replacement);
    virtual bool RemoveIgnore(const std::string& word);
    virtual bool RemoveExclude(const std::string& word);
    virtual bool RemoveAutoCorrect(const std::string& word);

    // Saves when modified (merging another writer's changes); false when it could not.
    virtual bool Save();
    // Writes the whole content to another file; file name and modified flag stay.
    virtual bool SaveAs(const std::string& name);
    virtual void RemoveAll();
    virtual TCustomDictionary* CreateInstance() const { return new TCustomDictionary(); }

    // Whether `name` is a readable, well-formed user dictionary, or a file that does not
    // exist but can be created (or an empty name).
    virtual bool IsCustomDictionary(const std::string& name);

    const std::string& LastError() const { return lastError_; }
    int32_t TableSize() const { return int32_t(table_.size()); }
    int32_t WordCount() const { return wordCount_; }
    int32_t UsedSize() const { return int32_t(store_.size()); }

    // Told of every failed save (file name, reason). Set by the program to report them.
    static std::function<void(const std::string& file, const std::string& reason)> OnSaveFailed;
    // Told when a dictionary file that is there cannot be loaded (file name, reason): its words
    // are then missing from the checks. Set by the program to report it.
    static std::function<void(const std::string& file, const std::string& reason)> OnLoadFailed;

protected:
    struct FileIdentity {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        int64_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity identityOf(const std::string& name);

    // The parsed content of a file; false (with the reason) for anything malformed.
    struct Content {
        std::vector<int32_t> table;
        std::vector<char> store;
    };
    static bool parseFile(const std::vector<unsigned char>& bytes, Content& out, std::string& why);
    static bool readFile(const std::string& name, std::vector<unsigned char>& bytes, std::string& why);
    bool loadFrom(const std::string& name, std::string& why);
    std::vector<unsigned char> serialize() const;
    bool writeAtomic(const std::string& name, std::string& why) const;

    virtual bool FindWord(char kind, const std::string& word, int32_t& position, int32_t& slot);
    virtual bool AddWord(char kind, const std::string& word, const std::string& replacement);
    virtual bool RemoveWord(char kind, const std::string& word);
    virtual void SetupIndexLists();
    std::string StringFromStreamPos(int32_t position) const;

private:
    enum class Op : uint8_t { AddI, AddE, AddA, RemoveI, RemoveE, RemoveA, Clear };
    struct Change {
        Op op;
        std::string word;
        std::string replacement;
    };
    bool ensureLoaded();
    void clearContent();
    bool growTable();
    bool insertPosition(std::vector<int32_t>& table, int32_t position) const;
    bool addEntry(char kind, const std::string& word, const std::string& replacement, Op op);
    bool removeEntry(char kind, const std::string& word, Op op);
    void replay(const Change& c);
    bool failSave(const std::string& why);
    int32_t* countOf(char kind);
    const std::vector<int32_t>& indexOf(char kind);

    std::string fileName_;
    bool loaded_ = false;
    bool modified_ = false;
    int32_t ignoreCount_ = 0, excludeCount_ = 0, autoCorrectCount_ = 0;
    FileIdentity fileIdentity_;
    int32_t wordCount_ = 0;
    std::vector<char> store_;
    std::vector<int32_t> table_;
    bool indexValid_ = false;
    std::vector<int32_t> ignoreList_, excludeList_, autoCorrectList_;
    std::vector<Change> changes_;
    std::string lastError_;
};
