// The program-wide option sets of the text buffers: the shared search settings and the global
// buffer options that buffers with UseGlobalOptions follow. Both persist in the registry below
// the component library's root (option sets of the base library).
#pragma once

#include "components/base/zcsystem_options.h"
#include "components/editor/buffer/zcstring.h"

#include <string>

enum TSearchDirection { sdForward, sdBackward };
enum TSearchScope { ssGlobal, ssSelectedText };
enum TSearchOrigin { soFromCursor, soEntireScope };
enum TSearchWhere { swProjectFiles, swOpenFiles, swDirectories, swOther };

extern const TTypeInfo TypeInfoTStringsOption;
extern const TTypeInfo TypeInfoTStringsOptions;

class TSearchOptions : public TOptionExt {
    QOR_CLASS(TSearchOptions)
public:
    TSearchOptions() = default;
    std::string GetKey() override { return "SearchOptions\\"; }
    void InitValues() override;
    // TextToFind with every "&" doubled, for captions and messages.
    std::string GetDisplayTextToFind() const;

    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    bool RegularExpr = false;
    TSearchDirection Direction = sdForward;
    TSearchScope Scope = ssGlobal;
    TSearchOrigin Origin = soEntireScope;
    bool PromptOnReplace = false;
    std::string TextToFind;
    std::string ReplaceWith;
    bool FirstSearch = false;
    bool InReplace = false;
    bool ReplaceAll = false;
    bool ShowNotFound = false;
    TSearchWhere Where = swDirectories;
    std::string FileMask;
    bool IncludeSubDirs = false;
};

class TMemoSourceOptions : public TOptionExt {
    QOR_CLASS(TMemoSourceOptions)
public:
    TMemoSourceOptions() = default;
    std::string GetKey() override { return "CodeEdit\\MemoSource\\"; }
    void InitValues() override;
    // The stored options, with a tab-stop list the buffers would refuse replaced.
    void LoadConfig() override;
    bool TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value) override;
    // Every buffer that uses the global options loads them again.
    void Update() override;

    bool GetKeepTrailingBlanks() const { return KeepTrailingBlanks; }
    void SetKeepTrailingBlanks(bool v);
    TStringsOptions GetOptions() const { return Options; }
    void SetOptions(TStringsOptions v);
    std::string GetTabStops() const { return TabStops; }
    void SetTabStops(const std::string& v);
    std::string GetDelimeters() const { return Delimeters; }
    void SetDelimeters(const std::string& v);
    int32_t GetBlockIndent() const { return BlockIndent; }
    void SetBlockIndent(int32_t v);

private:
    bool KeepTrailingBlanks = false;
    TStringsOptions Options = DefaultStringsOptions;
    static constexpr char DefaultTabStops[] = "9,17";
    std::string TabStops = DefaultTabStops;
    std::string Delimeters = "/{}+-*():=,;><$.#[]^@&~|%'";
    int32_t BlockIndent = 1;
};

// The shared instances (made and loaded on first use).
TSearchOptions* GetSearchOptions();
TMemoSourceOptions* GlobalMemoSourceOptions();
// The search options take O's values.
void SetSearchOptions(TSearchOptions* O);
// Registers both option sets (the program does this at start).
void RegisterMemoSourceOptionSets();
