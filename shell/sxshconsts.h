// The texts the shell controls and dialogs show, each with its string-table identifier, and
// the one hook every shown text passes through (SxLoadStr), so that an application can
// translate them by replacing that function.
#pragma once

#include <string>
#include <string_view>

struct TSxResString {
    int Id;
    const char* Text;
    operator std::string_view() const { return Text; }
};

// clang-format off
inline constexpr TSxResString _SSystemFolder{64594, "System Folder"};
inline constexpr TSxResString _SUnableToCreateFolder{64611, "Unable to create the folder '%2'\n\n%1"};
inline constexpr TSxResString _SColumnName{64613, "Name"};
inline constexpr TSxResString _SColumnSize{64615, "Size"};
inline constexpr TSxResString _SColumnType{64616, "Type"};
inline constexpr TSxResString _SColumnModified{64617, "Modified"};
inline constexpr TSxResString _SFilesizeKB{64629, "%sKB"};
inline constexpr TSxResString _SNewFolder{64636, "New Folder"};
inline constexpr TSxResString _SFolderUnreadable{0, "This folder cannot be read: %1."};

// The texts of the default command keys; their identifiers are not fixed (0).
inline constexpr TSxResString _SShKey_SelectAll{0, "Ctrl+A"};
inline constexpr TSxResString _SShKey_Delete{0, "Del"};
inline constexpr TSxResString _SShKey_Copy{0, "Ctrl+C"};
inline constexpr TSxResString _SShKey_Cut{0, "Ctrl+X"};
inline constexpr TSxResString _SShKey_Paste{0, "Ctrl+V"};
inline constexpr TSxResString _SShKey_Refresh{0, "F5"};
inline constexpr TSxResString _SShKey_Edit{0, "F2"};
// clang-format on

// Answers the text unchanged.
std::string SxLoadStr(std::string_view Text);
