// Source tools built on the Pascal parsers: removing conditional regions, interface files,
// the report of strings that are not resource strings, character-set definitions, and string
// ids. Files they write go to a temporary name first and are renamed only when complete.
#include "components/editor/syntax/zcparser.h"

#include "components/editor/syntax/zcparser_files.h"
#include "components/editor/buffer/zcstring.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/heldfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <set>
#include <utility>

using namespace zcparser_files;

// ---- source tools ----------------------------------------------------------------------------

void ZcRemoveIfDefsEx(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                      std::string& Result, const TZcFileConfirmEvent& FileConfirm, bool IsFile,
                      const std::string& UnitPaths)
{
    // Source is a file name if IsFile is set and the text itself otherwise. The parser drops its
    // usual states and gets a small set of handlers, with state 1 for an open brace comment and 2
    // for an open "(*" comment; Result is then put together from the tokens it lets through.
    TZcIncludeParser p(nullptr);
    p.ClearParserStates();
    p.InitCommon();
    // Blanks must come out as tokens here, because the loop below builds Result from token texts
    // alone.
    p.RegisterProc({0}, &TCustomZcParser::ParseWhiteChar, TZcCharSet::Of(" "));
    p.RegisterProc({0}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Of("{"));
    p.RegisterProc({0}, &TCustomZcParser::ParseIdentifier, TZcCharSet::Letters() | TZcCharSet::Of("_"));
    p.RegisterProc({0}, &TCustomZcParser::ParseComplexComment, TZcCharSet::Of("("));
    p.RegisterProc({0}, &TCustomZcParser::ParseCComment, TZcCharSet::Of("/"));
    p.RegisterProc({1}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Range(33, 255));
    p.RegisterProc({2}, &TCustomZcParser::ParseComplexCommentEnd, TZcCharSet::Range(33, 255));
    p.InitEolState(2);
    p.InitEolState(1);
    p.OnFileConfirm = FileConfirm;
    p.Defines()->Clear();
    p.IgnoreDefines()->Clear();
    if (IsFile) p.ParsedFileName = Source;
    for (const std::string& d : splitSemicolons(Defines)) p.Defines()->Add(d);
    for (const std::string& d : splitSemicolons(IgnoreDefines)) p.IgnoreDefines()->Add(d);
    p.LoadUnitPaths(UnitPaths);
    p.LinePos = 0;
    // The parser is given a pointer into text, not the string, so text must stay alive and
    // unchanged while tokens are read.
    std::u32string text;
    if (IsFile) {
        // The file itself is read as the first include (its own name is never included again).
        p.SetLinePtr(text.c_str());
        TFileStream f(Source, fmOpenRead);
        p.AddIncludeStream(&f);
    } else {
        text = Utf8ToMemo(Source);
        p.SetLinePtr(text.c_str());
    }
    Result.clear();
    int32_t prev = 0;
    while (p.TokenKind() != 0) {
        if (p.LinePos != prev) Result += "\r\n";
        Result += MemoToUtf8(p.TokenText());
        prev = p.LinePos;
        p.NextValidToken();
    }
}

void ZcRemoveIfDefs(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                    std::string& Result, bool IsFile, const std::string& UnitPaths)
{
    ZcRemoveIfDefsEx(Source, Defines, IgnoreDefines, Result, TZcFileConfirmEvent(), IsFile, UnitPaths);
}

void LoadAndParseIfDefs(const std::string& FileName, const std::string& Defines,
                        const std::string& IgnoreDefines, std::string& Result, const std::string& UnitPaths)
{
    ZcRemoveIfDefs(FileName, Defines, IgnoreDefines, Result, true, UnitPaths);
}

// Copies the part of a unit that precedes its implementation section to a file of the same name
// with the extension .INT. A source in which the word is not found produces no file.
void CreateIntFile(const std::string& FileName)
{
    std::u32string text;
    {
        TFileStream f(FileName, fmOpenRead);
        text = Utf8ToMemo(readAll(&f));
    }
    TModuleParser p(nullptr);
    p.SetLinePtr(text.c_str());
    const char32_t* base = text.c_str();
    size_t end = std::u32string::npos;
    // The number is a position in the reserved-word list. In kDelphiResWords, counted from 0,
    // position 41 is "implementation", so adding or removing an earlier word there would shift it.
    while (p.NextValidToken() != 0)
        if (p.IsTokenResWord(41)) {
            // The line's offset in the whole text plus the position within the line. This works
            // because the parser reads text in place, so LinePtr() and base point into the same
            // buffer.
            end = size_t(p.LinePtr() - base) + size_t(p.GetCharPos());
            break;
        }
    if (end == std::u32string::npos) return;
    const std::string out = MemoToUtf8(text.substr(0, std::min(text.size(), end)));
    WriteFileAtomically(withoutExtension(FileName) + ".INT", out);
}

void zcparser_files::WriteFileAtomically(const std::string& Target, const std::string& Bytes)
{
    // Through the door: a new file in the target's held folder, renamed over the name, so that
    // no link put on the way or at the name chooses which file is written.
    std::string why;
    // On failure why has to read as the end of a sentence, since the message puts it directly
    // behind "it ".
    if (!qor::platform::writeWholeAt(qor::platform::holdName(Target), Bytes, 0666, &why))
        throw EFCreateError("Cannot create file \"" + Target + "\": it " + why);
}

namespace {
// The "*.pas" files of the held folder Dir (and of its subfolders), sorted: entries looked at
// in the held folder, the person's own links followed and another user's passed by, and no
// folder entered twice (a link back up would otherwise never end).
void pasFiles(const qor::platform::HeldFolder& Folder, const std::string& Dir, bool Sub,
              std::vector<std::string>& Out, std::set<std::pair<dev_t, ino_t>>& Seen)
{
    // Device and inode identify a folder whatever path led to it. It is recorded before its
    // entries are read, so a link below it that leads back is refused.
    if (!Seen.insert({Folder.device(), Folder.inode()}).second) return;
    std::vector<std::string> names;
    qor::platform::entryNames(Folder, names);
    std::sort(names.begin(), names.end());
    qor::platform::HeldName in;
    in.folder = Folder;
    for (const std::string& n : names) {
        const qor::platform::HeldName entry = qor::platform::besideName(in, n);
        struct stat st;
        if (!entry.ok() || entry.link.foreign || !qor::platform::statLeaf(entry, &st)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!Sub) continue;
            const qor::platform::HeldFolder sub = qor::platform::holdFolderIn(Folder, n);
            // The slash is added because names are appended to Dir without a separator.
            if (sub.held()) pasFiles(sub, Dir + n + "/", Sub, Out, Seen);
        } else if (S_ISREG(st.st_mode) && n.size() > 4 && n.compare(n.size() - 4, 4, ".pas") == 0) {
            // The name must be longer than the extension, so a file called just ".pas" is left
            // out, and the extension must be in lower case.
            Out.push_back(Dir + n);
        }
    }
}

// Dir has to end in '/', which both callers see to. A folder that cannot be held adds nothing to
// Out and raises no error.
void pasFiles(const std::string& Dir, bool Sub, std::vector<std::string>& Out)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    const qor::platform::HeldFolder folder = qor::platform::holdFolder(Dir);
    if (folder.held()) pasFiles(folder, Dir, Sub, Out, seen);
}
}  // namespace

// Handles the folder itself but not its subfolders. An exception from CreateIntFile ends the run,
// so files later in the sorted order stay undone.
void CreateINTsForDir(const std::string& Dir)
{
    std::string dir = Dir.empty() ? std::string("./") : Dir.back() == '/' ? Dir : Dir + "/";
    std::vector<std::string> files;
    pasFiles(dir, false, files);
    for (const std::string& f : files) {
        CreateIntFile(f);
        std::cout << f << std::endl;
    }
}

// Reads every unit with TDelphiParser and lists string literals that look like text for the user.
// The report is written even when nothing was found; the result tells whether any literal was
// listed.
bool SearchNotResourcedStrings(const std::string& Dir, const std::string& OutputFile,
                               const std::string& BadFiles, bool SubFolders)
{
    const std::string dir = Dir.empty() ? std::string("./") : Dir.back() == '/' ? Dir : Dir + "/";
    const std::string marker = "don't resource";
    TStringList bad;
    if (fileExists(BadFiles)) bad.LoadFromFile(BadFiles);
    std::vector<std::string> out{"", "Directory :  " + dir};
    if (bad.Count()) {
        out.push_back("Not processed files:");
        for (int i = 0; i < bad.Count(); ++i) out.push_back(std::string(20, ' ') + bad.Get(i));
    }
    out.push_back("");
    // An entry in the list excludes a file either by the path as built from dir or by the bare
    // name, so "Main.pas" excludes that name in every subfolder.
    auto isBad = [&](const std::string& path) {
        const std::string base = path.substr(folderOf(path).size());
        for (int i = 0; i < bad.Count(); ++i)
            if (bad.Get(i) == path || bad.Get(i) == base) return true;
        return false;
    };
    std::vector<std::string> files;
    pasFiles(dir, SubFolders, files);
    bool any = false;
    for (const std::string& file : files) {
        if (isBad(file)) continue;
        TStringList lines;
        // The list is declared before the parser that is pointed at it, and so is destroyed after
        // it.
        lines.LoadFromFile(file);
        TDelphiParser p(nullptr);
        p.SetStrings(&lines);
        p.ResetParser();
        // skip counts open BeginSkipConst comments, so that pairs can be nested and reporting
        // resumes only at 0. lastLine starts at -1 because 0 is a real line.
        int skip = 0, lastLine = -1;
        bool reported = false;
        std::u32string tok;
        while (p.NextTokenStr(tok) != tokEof) {
            if (p.TokenKind() == tokComment) {
                std::string c = Trim(MemoToUtf8(tok));
                if (SameText(c, "//BeginSkipConst")) ++skip;
                if (SameText(c, "//EndSkipConst")) --skip;
                continue;
            }
            // The quotes are part of the length: 'ab' has 4 characters and is the shortest literal
            // considered. Only the first reported literal of a line is listed.
            if (p.TokenKind() != tokString || skip != 0 || tok.size() < 4 || p.LinePos == lastLine) continue;
            bool letter = false;
            for (char32_t ch : tok) letter = letter || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
            if (!letter) continue;
            // The marker exempts a literal when it stands in the remainder of the same line, for
            // instance in a trailing comment. Upper and lower case must match.
            const std::u32string rest(p.LinePtr() + p.GetCharPos());
            if (MemoToUtf8(rest).find(marker) != std::string::npos) continue;
            // Literals whose content is enclosed in braces, the way GUIDs are written, are not
            // reported.
            if (tok.size() >= 4 && tok.front() == '\'' && tok.back() == '\'' && tok[1] == '{' &&
                tok[tok.size() - 2] == '}')
                continue;
            out.push_back(file + "  Line " + IntToStr(p.LinePos + 1) + " " + MemoToUtf8(tok));
            lastLine = p.LinePos;
            reported = any = true;
        }
        if (reported) out.push_back(" ");
    }
    std::string text;
    for (const std::string& l : out) text += l + "\n";
    WriteFileAtomically(folderOf(OutputFile).empty() ? "./" + OutputFile : OutputFile, text);
    return any;
}

// Reads a list such as 'a'..'z','_' into CharSet. The old contents are cleared first, so they are
// lost even if the definition turns out to be invalid and an exception is thrown.
void ParseCharSetDef(const std::string& S, std::bitset<256>& CharSet)
{
    CharSet.reset();
    std::u32string text = Utf8ToMemo(S);
    TModuleParser p(nullptr);
    p.SetLinePtr(text.c_str());
    auto invalid = [] { throw Exception("Invalid charset definition"); };
    // Every character of a literal is added, so 'abc' sets three bits. Characters from 256 upwards
    // have no place in the set and are dropped.
    auto add = [&](const std::u32string& t) {
        for (char32_t c : t)
            if (c < 256) CharSet.set(size_t(c));
    };
    std::u32string s;
    for (;;) {
        if (p.NextTokenStr(s) != tokString) invalid();
        add(s);
        const char32_t first = s.empty() ? 0 : s[0];
        int32_t k = p.NextToken();
        if (k != tokDelimiter) return;
        if (p.IsTokenChar(U',')) continue;
        if (!p.IsTokenChar(U'.')) return;
        p.CheckNextChar(U'.');
        if (p.NextTokenStr(s) != tokString || s.empty()) invalid();
        // The lower bound was already set by add, hence first + 1: from a to c this sets b and c.
        // An upper bound below first adds nothing, and the limit of 256 keeps the index inside the
        // set.
        for (char32_t c = first + 1; c <= s[0] && c < 256; ++c) CharSet.set(size_t(c));
        // After a range only the end of the text or a comma is accepted, whereas after a single
        // literal other tokens simply end the reading.
        k = p.NextToken();
        if (k == 0) return;
        if (!p.IsTokenChar(U',')) invalid();
    }
}

// ---- string ids ------------------------------------------------------------------------------

TZcIDStringConvert::TZcIDStringConvert() { StringToID(std::string(1, '\0')); }

// Negative numbers are ruled out before the cast, which would turn them into huge indexes. An
// unknown ID gives an empty string.
std::string TZcIDStringConvert::IDToString(int32_t ID) const
{
    return ID >= 0 && size_t(ID) < strings_.size() ? strings_[size_t(ID)] : std::string();
}

// An ID is the string's position in strings_, so it must be taken before push_back, and entries
// must not be removed or reordered. The constructor uses up ID 0 for a string of one zero
// character; the first other string gets 1, and asking for it again returns 1.
int32_t TZcIDStringConvert::StringToID(const std::string& S)
{
    auto it = lookup_.find(S);
    if (it != lookup_.end()) return it->second;
    int32_t id = int32_t(strings_.size());
    strings_.push_back(S);
    lookup_.emplace(S, id);
    return id;
}
