// INI files: sections of "key=value" lines, keys compared without regard to case.
//
// TMemIniFile keeps the file in memory and writes it on UpdateFile; TIniFile writes the file
// after every change, so another reader sees it at once. TRegIniFile keeps the same shape in
// the registry: the file name is a key below HKEY_CURRENT_USER, each section a subkey and
// each key a value.
//
// A section may also hold plain lines without "=" (ReadSectionLines / WriteSectionLines);
// they are kept in place. A file that cannot be read, is larger than MaxIniFileSize or holds
// a NUL byte raises EIniFileException with the file's name; a file that does not exist is
// an empty file. The file is read and written through the door (platform/heldfolder.h): the
// person's own links are followed, another user's link on the way or at the name is not.
#pragma once

#include "platform/classes/lists.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor::platform {
class TRegistry;
}

inline constexpr int64_t MaxIniFileSize = 16 * 1024 * 1024;

class TCustomIniFile : public TObject {
    QOR_CLASS(TCustomIniFile)
public:
    explicit TCustomIniFile(const std::string& FileName) : fileName_(FileName) {}
    const std::string& FileName() const { return fileName_; }

    virtual bool SectionExists(const std::string& Section);
    virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) = 0;
    virtual void WriteString(const std::string& Section, const std::string& Ident,
                             const std::string& Value) = 0;
    // Decimal or "$"/"0x" hexadecimal; the default for anything else.
    virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
    virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    // "0" is false, any other number true; the default for anything else.
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
    virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
    // Bytes as upper-case hexadecimal text; returns the bytes read (at most Size).
    virtual int ReadBinaryStream(const std::string& Section, const std::string& Name, TStream* Value);
    virtual void WriteBinaryStream(const std::string& Section, const std::string& Name, TStream* Value);

    // The key names of a section / the section names / "key=value" lines of a section.
    virtual void ReadSection(const std::string& Section, TStrings* Strings) = 0;
    virtual void ReadSections(TStrings* Strings) = 0;
    virtual void ReadSectionValues(const std::string& Section, TStrings* Strings) = 0;
    virtual void EraseSection(const std::string& Section) = 0;
    virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
    virtual bool ValueExists(const std::string& Section, const std::string& Ident);
    virtual void UpdateFile() = 0;

protected:
    std::string fileName_;
};

// The parsed content of an INI text, shared by the file classes.
class TIniContent {
public:
    struct Line {
        std::string Key;    // empty for a plain line
        std::string Value;  // the value, or the whole plain line
        bool Plain = false;
    };
    struct Section {
        std::string Name;
        std::vector<Line> Lines;
    };
    void Parse(const std::string& text);
    std::string Text() const;  // every line followed by CR LF
    Section* Find(const std::string& name);
    Section& Ensure(const std::string& name);
    void Erase(const std::string& name);
    std::vector<Section> Sections;
};

class TMemIniFile : public TCustomIniFile {
    QOR_CLASS(TMemIniFile)
public:
    explicit TMemIniFile(const std::string& FileName);

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(const std::string& Section, TStrings* Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    bool SectionExists(const std::string& Section) override;
    void UpdateFile() override;

    // Every line of a section as it stands ("key=value" and plain lines).
    void ReadSectionLines(const std::string& Section, TStrings* Strings);
    // Replaces the section's lines (created when missing).
    void WriteSectionLines(const std::string& Section, TStrings* Strings);
    void Clear()
    {
        content_.Sections.clear();
        changed();
    }
    void GetStrings(TStrings* List) const;
    void SetStrings(TStrings* List);
    // Reads the file again, dropping changes not written.
    void Rename(const std::string& FileName, bool Reload);

protected:
    virtual void changed() {}
    void load();
    TIniContent content_;
};

// Written through after every change.
class TIniFile : public TMemIniFile {
    QOR_CLASS(TIniFile)
public:
    explicit TIniFile(const std::string& FileName) : TMemIniFile(FileName) {}

protected:
    void changed() override { UpdateFile(); }
};

// The registry form of an INI file (see above).
class TRegIniFile : public TCustomIniFile {
    QOR_CLASS(TRegIniFile)
public:
    explicit TRegIniFile(const std::string& FileName);
    ~TRegIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) override;
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) override;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
    void ReadSection(const std::string& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(const std::string& Section, TStrings* Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    bool SectionExists(const std::string& Section) override;
    bool ValueExists(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override {}

private:
    bool open(const std::string& section, bool create);
    std::unique_ptr<qor::platform::TRegistry> reg_;
};
