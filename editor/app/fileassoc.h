// The editor's place on the desktop: a per-user desktop entry, added associations in the
// person's mimeapps.list that list the editor among the programs that open web documents
// (never as their default), a small MIME package for the document extensions the system's MIME
// database does not know, and the program's icon. Removing takes out exactly what adding wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Flags of AddFileAssociations.
enum : int {
    AssociationsLaterHint = 1,  // the question tells where to add them later
};

// One row of the association table: an extension, the file type made for it when the
// system has none, and that type's description.
struct AssociationRow {
    const char* extension;
    const char* fileType;
    const char* description;
};
extern const AssociationRow AssociationTable[15];

// What adding writes, under the user's data folder ($XDG_DATA_HOME, default ~/.local/share).
inline constexpr char AssociationDesktopFile[] = "applications/velmora-qorlite.desktop";
inline constexpr char AssociationMimePackage[] = "mime/packages/velmora-qorlite.xml";
inline constexpr char AssociationIconFile[] = "icons/hicolor/scalable/apps/velmora-qorlite.svg";
inline constexpr char AssociationIconName[] = "velmora-qorlite";
// The desktop file id the associations name.
inline constexpr char AssociationDesktopId[] = "velmora-qorlite.desktop";

// An application that was a type's default only by being the first associated with it, and
// that adding put in front of the editor in the type's added associations so that it stays the
// default. The entry keeps the list (KeptDefaultsKey), so that removing takes these out too.
struct KeptDefault {
    std::string type;
    std::string id;
};
inline constexpr char KeptDefaultsKey[] = "X-Velmora-Qor-Kept-Defaults";

// The user's data folder the desktop reads entries from.
std::string DesktopDataHome();
// The MIME type the system's database gives the extension (".shtml"), "" when none.
std::string SystemMimeType(const std::string& extension);
// The MIME type of each row: the system's, else the row's own ("text/x-<file type>").
std::vector<std::string> AssociationMimeTypes();
// The desktop entry's text for the program at this path.
std::string AssociationDesktopEntry(const std::string& programPath,
                                    const std::vector<KeptDefault>& kept = {});
// The kept defaults an entry of ours records.
std::vector<KeptDefault> KeptDefaultsOf(const std::string& entry);

// Asks, then writes the desktop entry, the added associations, the MIME package and the icon
// and updates the MIME database when its tool is installed. 1 when everything was written (or the
// person declined), 0 otherwise; a failure is reported with a box when there is an owner
// window or a report is asked for.
int AddFileAssociations(uint32_t ownerWindow, int flags, bool report);
// Removes what AddFileAssociations wrote (files of other programs are left alone). 1 when
// nothing of ours is left.
int RemoveFileAssociations(uint32_t ownerWindow, bool report);
