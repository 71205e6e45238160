// The desktop's application lists per MIME type: reading the default, editing added associations.
#include "platform/mimeapps.h"

#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "platform/heldfolder.h"
#include "platform/smallfile.h"

namespace qor::platform {

namespace {

const char AddedGroup[] = "Added Associations";
const char RemovedGroup[] = "Removed Associations";
const char DefaultGroup[] = "Default Applications";
const char CacheGroup[] = "MIME Cache";

// A system's mimeinfo.cache is a few hundred KB; far more is no list of applications.
const uint64_t ListMaxBytes = uint64_t(8) << 20;

std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(by, start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::vector<std::string> folderList(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    std::vector<std::string> folders;
    for (const std::string& f : split(value && *value ? value : fallback, ':'))
        if (!f.empty() && f[0] == '/') folders.push_back(f);
    return folders;
}

std::string homeFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + underHome;
}

// A group header's name ("Added Associations" of "[Added Associations]"); false for other lines.
bool headerOf(const std::string& line, std::string& name)
{
    const std::string t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = t.substr(1, t.size() - 2);
    return true;
}

// A "key=value" line's key and value, both trimmed; false for other lines.
bool entryOf(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#' || t[0] == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trimmed(t.substr(0, eq));
    value = trimmed(t.substr(eq + 1));
    return true;
}

std::vector<std::string> idsOf(const std::string& value)
{
    std::vector<std::string> ids;
    for (const std::string& id : split(value, ';')) {
        const std::string t = trimmed(id);
        if (!t.empty()) ids.push_back(t);
    }
    return ids;
}

std::string joined(const std::vector<std::string>& ids)
{
    std::string value;
    for (const std::string& id : ids) value += id + ";";
    return value;
}

bool contains(const std::vector<std::string>& ids, const std::string& id)
{
    for (const std::string& i : ids)
        if (i == id) return true;
    return false;
}

// The ids a file's group gives the type, in order.
std::vector<std::string> listed(const std::string& text, const char* group, const std::string& type)
{
    std::vector<std::string> ids;
    std::string current, key, value;
    for (const std::string& line : split(text, '\n')) {
        if (headerOf(line, current)) continue;
        if (current == group && entryOf(line, key, value) && key == type)
            for (const std::string& id : idsOf(value)) ids.push_back(id);
    }
    return ids;
}

std::string readList(const std::string& path)
{
    const SmallFile file = readSmallFile(path, ListMaxBytes);
    return file.ok ? file.text : std::string();
}

// Looked at through the door: the person's own links are followed, another user's are not.
bool regularFile(const std::string& path)
{
    const HeldName at = holdName(path);
    struct stat st;
    return at.ok() && !at.link.foreign && statLeaf(at, &st) && S_ISREG(st.st_mode);
}

// An id names applications/<id>, or a file in a folder below it with the folder's name and a
// dash in front ("kde-kate.desktop" is kde/kate.desktop).
bool installed(const MimeAppsFolders& folders, const std::string& id)
{
    if (id.empty() || id.find('/') != std::string::npos) return false;
    for (const std::string& dir : folders.dataDirs) {
        const std::string apps = dir + "/applications/";
        if (regularFile(apps + id)) return true;
        for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
            std::string path = id;
            path[dash] = '/';
            if (regularFile(apps + path)) return true;
        }
    }
    return false;
}

// The list files of one folder, the desktops' own first.
std::vector<std::string> listsIn(const MimeAppsFolders& folders, const std::string& dir)
{
    std::vector<std::string> files;
    for (const std::string& desktop : folders.desktops)
        files.push_back(dir + "/" + desktop + "-mimeapps.list");
    files.push_back(dir + "/mimeapps.list");
    return files;
}

// Splits a text into its lines and joins them back unchanged. A line is held without the CR of
// its CRLF break; the break is put back as it was, and a line the editor writes gets the list's
// own break: CRLF when every break of the list is one, so that a list kept with CRLF stays so.
struct Lines {
    explicit Lines(const std::string& text) : lines(split(text, '\n'))
    {
        // A final line end leaves an empty last piece, which is no line.
        endsWithBreak = !text.empty() && text.back() == '\n';
        if (endsWithBreak || text.empty()) lines.pop_back();
        size_t breaks = 0, crlfs = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 == lines.size() && !endsWithBreak) break;
            ++breaks;
            if (!lines[i].empty() && lines[i].back() == '\r') ++crlfs;
        }
        crlf = breaks > 0 && crlfs == breaks;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The last line of a list without a final break keeps its bytes; a break put after
            // it later is the list's own.
            const bool broken = i + 1 < lines.size() || endsWithBreak;
            const bool cr = broken && !lines[i].empty() && lines[i].back() == '\r';
            if (cr) lines[i].pop_back();
            crs.push_back(broken ? cr : crlf);
        }
    }
    std::string text() const
    {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            if (i + 1 < lines.size() || endsWithBreak) out += crs[i] ? "\r\n" : "\n";
        }
        return out;
    }
    void insert(size_t at, const std::string& line)
    {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        crs.insert(crs.begin() + static_cast<std::ptrdiff_t>(at), crlf);
    }
    void append(const std::string& line) { insert(lines.size(), line); }
    // Keeps the lines whose flag is false.
    void drop(const std::vector<bool>& gone)
    {
        size_t kept = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (gone[i]) continue;
            lines[kept] = lines[i];
            crs[kept] = crs[i];
            ++kept;
        }
        lines.resize(kept);
        crs.resize(kept);
    }
    std::vector<std::string> lines;
    std::vector<bool> crs;  // the line's break is CRLF
    bool endsWithBreak = true;
    bool crlf = false;
};

}  // namespace

MimeAppsFolders MimeAppsFolders::fromEnvironment()
{
    MimeAppsFolders folders;
    folders.configDirs.push_back(homeFolder("XDG_CONFIG_HOME", "/.config"));
    for (const std::string& d : folderList("XDG_CONFIG_DIRS", "/etc/xdg")) folders.configDirs.push_back(d);
    folders.dataDirs.push_back(homeFolder("XDG_DATA_HOME", "/.local/share"));
    for (const std::string& d : folderList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"))
        folders.dataDirs.push_back(d);
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    for (std::string name : split(desktops ? desktops : "", ':')) {
        if (name.empty() || name.find('/') != std::string::npos) continue;
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        folders.desktops.push_back(name);
    }
    return folders;
}

std::string MimeAppsFolders::userList() const { return configDirs.front() + "/mimeapps.list"; }

DefaultApplication DefaultApplicationFor(const MimeAppsFolders& folders, const std::string& type)
{
    // Each folder's lists, with the applications folder below each data folder.
    std::vector<std::pair<std::string, bool>> dirs;  // folder, and whether it has a cache
    for (const std::string& d : folders.configDirs) dirs.emplace_back(d, false);
    for (const std::string& d : folders.dataDirs) dirs.emplace_back(d + "/applications", true);

    for (const auto& [dir, cached] : dirs)
        for (const std::string& file : listsIn(folders, dir))
            for (const std::string& id : listed(readList(file), DefaultGroup, type))
                if (installed(folders, id)) return {id, true};

    // What a folder removes counts for it and for the folders after it.
    std::set<std::string> removed;
    for (const auto& [dir, cached] : dirs) {
        std::vector<std::string> texts;
        for (const std::string& file : listsIn(folders, dir)) texts.push_back(readList(file));
        for (const std::string& text : texts)
            for (const std::string& id : listed(text, RemovedGroup, type)) removed.insert(id);
        std::vector<std::string> candidates;
        for (const std::string& text : texts)
            for (const std::string& id : listed(text, AddedGroup, type)) candidates.push_back(id);
        if (cached)
            for (const std::string& id : listed(readList(dir + "/mimeinfo.cache"), CacheGroup, type))
                candidates.push_back(id);
        for (const std::string& id : candidates)
            if (!removed.count(id) && installed(folders, id)) return {id, false};
    }
    return {};
}

std::string WithAddedAssociation(const std::string& list, const std::string& type, const std::string& first,
                                 const std::string& last)
{
    Lines text(list);
    std::string current, key, value;
    size_t groupEnd = std::string::npos;  // the line after the group's last entry
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (headerOf(text.lines[i], current)) {
            if (current == AddedGroup && groupEnd == std::string::npos) groupEnd = i + 1;
            continue;
        }
        if (current != AddedGroup) continue;
        if (!trimmed(text.lines[i]).empty() && groupEnd != std::string::npos) groupEnd = i + 1;
        if (!entryOf(text.lines[i], key, value) || key != type) continue;
        std::vector<std::string> ids = idsOf(value);
        const size_t before = ids.size();
        if (!first.empty() && !contains(ids, first)) ids.insert(ids.begin(), first);
        if (!last.empty() && !contains(ids, last)) ids.push_back(last);
        if (ids.size() == before) return list;
        text.lines[i] = type + "=" + joined(ids);
        return text.text();
    }
    std::vector<std::string> ids;
    if (!first.empty()) ids.push_back(first);
    if (!last.empty() && last != first) ids.push_back(last);
    if (ids.empty()) return list;
    const std::string line = type + "=" + joined(ids);
    if (groupEnd != std::string::npos) {
        text.insert(groupEnd, line);
    } else {
        if (!text.lines.empty() && !trimmed(text.lines.back()).empty()) text.append("");
        text.append(std::string("[") + AddedGroup + "]");
        text.append(line);
    }
    // A list without a final line end keeps going without one, so that taking the line out
    // again gives back every byte.
    if (list.empty()) text.endsWithBreak = true;
    return text.text();
}

std::string WithoutAddedAssociation(const std::string& list, const std::string& type, const std::string& id)
{
    Lines text(list);
    std::string current, key, value;
    bool changed = false;
    std::vector<bool> drop(text.lines.size(), false);
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (headerOf(text.lines[i], current)) continue;
        if (current != AddedGroup || !entryOf(text.lines[i], key, value)) continue;
        if (!type.empty() && key != type) continue;
        std::vector<std::string> ids = idsOf(value);
        std::vector<std::string> kept;
        for (const std::string& i2 : ids)
            if (i2 != id) kept.push_back(i2);
        if (kept.size() == ids.size()) continue;
        changed = true;
        if (kept.empty())
            drop[i] = true;
        else
            text.lines[i] = key + "=" + joined(kept);
    }
    if (!changed) return list;
    // A group of added associations with nothing left in it goes, with the blank lines after it.
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (!headerOf(text.lines[i], current) || current != AddedGroup) continue;
        size_t end = i + 1;
        bool empty = true;
        for (; end < text.lines.size() && !headerOf(text.lines[end], key); ++end)
            if (!drop[end] && !trimmed(text.lines[end]).empty()) empty = false;
        if (!empty) continue;
        size_t begin = i;
        // The last group takes the blank lines that set it apart with it.
        if (end == text.lines.size())
            while (begin > 0 && trimmed(text.lines[begin - 1]).empty()) --begin;
        for (size_t j = begin; j < end; ++j) drop[j] = true;
    }
    text.drop(drop);
    if (text.lines.empty()) return {};
    return text.text();
}

}  // namespace qor::platform
