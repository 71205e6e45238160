#pragma once

// Path and URL arithmetic on texts; nothing here touches the file system.
// Separator flags: 1 selects '\' (file paths), 2 selects '/' (URLs).

#include <string>

#include "foundation/strstore.h"

// Combines a base path and a relative path. Flags: 1 '\' style, 2 '/' style, 4 the base names
// a file, 8 turn '/' of the relative path into '\', 0x10 keep the base when the relative
// path is not absolute, 0x20 keep the whole base for a relative path starting with '#'.
// Status: 0 success, -1 a ".." climbs above the base, -2 no separator style, -3 a
// normalisation failed. A failed result is the empty text.
StrStore resolvePath(const char* base, const char* relative, int flags, int* status = nullptr);

// Removes "." and ".." steps. Status: 0 success, -1 no separator style, -2 a ".." climbs above
// the start. A failed result is the empty text.
StrStore normalizePath(const char* path, int flags, int* status = nullptr);

// 1 when the text, trimmed at both ends, holds a ':' before any '/' or '\'.
int isAbsolutePath(const char* text);

// The last element of a URL, without its query; flag 2 also drops the fragment.
StrStore getURLFileName(const char* url, int flags);

// The text before a '#' that stands after the last '/' or '\'; else the text unchanged.
StrStore removeFragment(const char* text);

// Cuts the buffer behind its last '\' (cutAt 0) or at it (cutAt not 0). 1, or 0 when the
// buffer is empty or holds no '\'.
int cutAtLastBackslash(char* buffer, int cutAt);

// The folder that holds what a '/' path names, as the shell's dirname gives it: "." for a
// bare name, "/" for a name in the root and for the root itself; slashes at the end of the
// path and before its last name are not part of the answer ("a/b/" and "a//b": "a").
std::string folderOfPath(const std::string& path);
