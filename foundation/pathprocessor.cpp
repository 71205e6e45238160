// Path and URL arithmetic on texts; nothing here touches the file system.
#include "foundation/pathprocessor.h"

#include <cstring>

#include "foundation/asciichars.h"

namespace {

// Drops the first n characters.
void dropFront(StrStore& s, int n)
{
    StrStore rest(s.getString() + n);
    s = rest;
}

}  // namespace

int isAbsolutePath(const char* text)
{
    if (!text) return 0;
    const char* p = text;
    while (ascii::isSpace(*p)) ++p;
    // Trailing white space holds no ':' and no separator, so trimming the end changes nothing.
    for (; *p; ++p) {
        if (*p == ':') return 1;
        if (*p == '/' || *p == '\\') return 0;
    }
    return 0;
}

StrStore removeFragment(const char* text)
{
    StrStore result(text);
    if (!text) return result;
    const char* element = text;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\') element = p + 1;
    const char* hash = std::strchr(element, '#');
    if (hash) result.assignRange(text, hash - 1);
    return result;
}

StrStore getURLFileName(const char* url, int flags)
{
    StrStore result;
    if (!url) return result;
    int n = static_cast<int>(std::strlen(url));
    int i = n - 1;
    while (i >= 0 && url[i] != '?' && url[i] != '/') --i;
    // The element's last character: before a '?' (the query is dropped), else the text's last
    // character, a '/' there included.
    int last = (i >= 0 && url[i] == '?') ? i - 1 : n - 1;
    int first = last - 1;
    while (first >= 0 && url[first] != '/') --first;
    ++first;
    if (flags & 2) {
        for (int k = last; k >= first && url[k] != '/'; --k) {
            if (url[k] == '#') {
                last = k - 1;
                break;
            }
        }
    }
    if (last >= 0 && last >= first) result.assignRange(url + first, url + last);
    return result;
}

StrStore normalizePath(const char* path, int flags, int* status)
{
    StrStore result;
    if (!(flags & 3)) {
        if (status) *status = -1;
        return result;
    }
    const char separator = (flags & 1) ? '\\' : '/';
    const int separatorFlag = (flags & 1) ? 1 : 2;
    if (!path) path = "";
    const char* copied = path;
    const char* p = path;
    while (*p) {
        if (p[0] == separator && p[1] == '.' && p[2] == '.' && p[3] == separator) {
            result.addString(copied, static_cast<int>(p - copied));
            if (result.removeLastPathElement(separatorFlag) != 1) {
                if (status) *status = -2;
                result.clear();
                return result;
            }
            p += 3;  // on at the second separator
            copied = p;
            continue;
        }
        if (p[0] == separator && p[1] == '.' && p[2] == separator) {
            result.addString(copied, static_cast<int>(p - copied));
            p += 2;
            copied = p;
            continue;
        }
        ++p;
    }
    result.addString(copied, -1);
    if (status) *status = 0;
    return result;
}

StrStore resolvePath(const char* base, const char* relative, int flags, int* status)
{
    if (!base) base = "";
    if (!relative) relative = "";
    const bool absolute = isAbsolutePath(relative) != 0;
    StrStore rel(relative);
    StrStore work;
    if (!absolute) {
        if (flags & 0x10) return StrStore(base);
        work = base;
        if (flags & 8) {
            rel.replaceChar('/', '\\');
            flags = (flags & ~2) | 1;
        }
    }
    auto fail = [&](int code) {
        if (status) *status = code;
        return StrStore();
    };
    if (!(flags & 3)) return fail(-2);
    const char separator = (flags & 1) ? '\\' : '/';
    const char separatorText[2] = {separator, 0};
    const int separatorFlag = (flags & 1) ? 1 : 2;

    // The base names a file: its folder is the base, unless it already ends with the
    // separator or the relative path is a reference within the same document.
    bool sameDocument = false;
    if (flags & 4) {
        if ((flags & 0x20) && rel.getChar(0) == '#') {
            sameDocument = true;
        } else if (!(work.getStringLength() > 0 && work.getChar(work.getStringLength() - 1) == separator)) {
            work.removeLastPathElement(separatorFlag);
        }
    }

    if (work.getStringLength() > 0 && work.getChar(work.getStringLength() - 1) == separator)
        work.removeChars(1, 1);
    work.trim(0);
    int normalized = 0;
    work = normalizePath(work.getString(), separatorFlag, &normalized);
    if (normalized != 0) return fail(-3);

    rel.trim(0);
    if (rel.getChar(0) == separator) {
        // From the root: down to the drive, or to the scheme and host of a URL.
        while (work.removeLastPathElement(separatorFlag) == 1) {}
        dropFront(rel, 1);
    }

    for (;;) {
        if (rel.getChar(0) == '.' && rel.getChar(1) == '.' && rel.getChar(2) == separator) {
            dropFront(rel, 3);
            if (work.removeLastPathElement(separatorFlag) != 1) return fail(-1);
        } else if (rel.getChar(0) == '.' && rel.getChar(1) == separator) {
            dropFront(rel, 2);
        } else {
            break;
        }
    }

    StrStore combined(work);
    if (!absolute && !sameDocument) combined << separatorText;
    combined << rel;
    StrStore result = normalizePath(combined.getString(), separatorFlag, &normalized);
    if (normalized != 0) return fail(-3);
    if (status) *status = 0;
    return result;
}

int cutAtLastBackslash(char* buffer, int cutAt)
{
    if (!buffer || !*buffer) return 0;
    char* p = std::strrchr(buffer, '\\');
    if (!p) return 0;
    if (cutAt)
        *p = 0;
    else
        p[1] = 0;
    return 1;
}

std::string folderOfPath(const std::string& path)
{
    // The last name ends before the slashes that close the path (the root keeps its one).
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (slash == std::string::npos) return ".";
    size_t folderEnd = slash;
    while (folderEnd > 0 && path[folderEnd - 1] == '/') --folderEnd;
    return folderEnd == 0 ? "/" : path.substr(0, folderEnd);
}
