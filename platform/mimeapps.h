// Which applications the desktop opens each MIME type with, as the freedesktop.org lists keep
// it: mimeapps.list files in the configuration and data folders (default applications, added
// and removed associations) and the mimeinfo.cache of each applications folder. A program adds
// itself as a choice by an added association in the person's own list; it reads the default to
// keep it first.
#pragma once

#include <string>
#include <vector>

namespace qor::platform {

// The folders the lists are read from, in order of precedence.
struct MimeAppsFolders {
    std::vector<std::string> configDirs;  // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    std::vector<std::string> dataDirs;    // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP's names, in lower case
    static MimeAppsFolders fromEnvironment();
    // The person's own list, the one a program writes: $XDG_CONFIG_HOME/mimeapps.list.
    std::string userList() const;
};

struct DefaultApplication {
    std::string id;       // the desktop file's id ("firefox-esr.desktop"); empty: none
    bool chosen = false;  // named as the default, not only the first application associated
};

// The application the desktop opens the type with: the first installed one a "Default
// Applications" group names, else the first installed one associated with the type (added
// associations, then each folder's cache), skipping removed associations.
DefaultApplication DefaultApplicationFor(const MimeAppsFolders& folders, const std::string& type);

// The list's text with the type's line of "Added Associations" holding `first` at its start
// and `last` at its end (each only when given and not in the line yet); the line, and the
// group, are added when missing. Everything else stays as it was, byte for byte.
std::string WithAddedAssociation(const std::string& list, const std::string& type, const std::string& first,
                                 const std::string& last);
// The list's text without the id in the type's line of "Added Associations" (in every line
// for an empty type). A line left empty goes, and so does a group left empty.
std::string WithoutAddedAssociation(const std::string& list, const std::string& type, const std::string& id);

}  // namespace qor::platform
