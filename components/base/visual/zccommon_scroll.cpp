// Scroll-bar access without flicker, hot words, opening an address and the names of dropped files.
#include "components/base/visual/zccommon_scroll.h"

#include "platform/uiservice.h"
#include "platform/visual/controls.h"

#include <sys/stat.h>

#include <cctype>

bool (*OnHotString)(const std::string& Text) = nullptr;
TCharSet HotCharSet;

int GetScrollPosEx(HWND Wnd, int Bar)
{
    SCROLLINFO i;
    i.fMask = SIF_TRACKPOS;
    GetScrollInfo(Wnd, Bar, i);
    return i.nTrackPos;
}

int _SetScrollPos(HWND Wnd, int Bar, int Pos)
{
    int cur = GetScrollPos(Wnd, Bar);
    // Setting an unchanged position would redraw the bar for nothing, which shows as flicker.
    if (cur != Pos) return SetScrollPos(Wnd, Bar, Pos, true);
    return cur;
}

void _SetScrollSize(HWND Wnd, int Bar, int Min, int Max, int Page)
{
    SCROLLINFO i;
    i.fMask = SIF_RANGE | SIF_PAGE;
    i.nMin = Min;
    i.nMax = Max;
    i.nPage = uint32_t(Page < 0 ? 0 : Page);
    SetScrollInfo(Wnd, Bar, i, true);
}

static bool startsNoCase(const std::string& s, const char* prefix)
{
    size_t i = 0;
    // Only the characters of s are raised, so prefix must be given in upper case.
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool IsWWWString(const std::string& Text)
{
    return startsNoCase(Text, "WWW.") || startsNoCase(Text, "HTTP://") || startsNoCase(Text, "GOPHER://") ||
           startsNoCase(Text, "FTP://");
}

bool IsEmailString(const std::string& Text)
{
    if (Text.empty()) return false;
    if (startsNoCase(Text, "MAILTO:")) return true;
    size_t p = Text.find('@'), p2 = Text.rfind('@'), d = Text.rfind('.');
    if (p == std::string::npos || p != p2 || d == std::string::npos || d < p || p + 1 >= Text.size())
        return false;
    unsigned char c = static_cast<unsigned char>(Text[p + 1]);
    return (c < 0x80 && std::isalnum(c)) || c == '_';
}

bool IsStringHot(const std::string& Text)
{
    if (IsWWWString(Text) || IsEmailString(Text)) return true;
    return OnHotString ? OnHotString(Text) : false;
}

bool JumpToURL(const std::string& Address)
{
    std::string a = Address;
    // A bare "www." address is a web address to the desktop.
    if (startsNoCase(a, "WWW.")) a = "http://" + a;
    return qor::platform::uiService().openDocument(a);
}

bool WriteToUs() { return JumpToURL("mailto:support@example.org"); }
bool HomePage() { return JumpToURL("https://www.example.org/"); }

void DropFiles(bool FoldersOnly, bool Multiple, char Separator, std::string& Files, TMessage& Message)
{
    Message.Result = 0;
    Files.clear();
    unsigned n = DragQueryFile(Message.WParam, 0xFFFFFFFFu, nullptr);
    for (unsigned i = 0; i < n; ++i) {
        std::string name;
        DragQueryFile(Message.WParam, i, &name);
        struct stat st;
        // A file gives way to its folder, so "/home/a/x.txt" becomes "/home/a/"; folders, and
        // paths that stat cannot read, keep their name.
        if (FoldersOnly && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            size_t slash = name.rfind('/');
            name = slash == std::string::npos ? std::string("./") : name.substr(0, slash + 1);
        }
        if (i == 0)
            Files = name;
        else if (Multiple)
            Files += Separator + name;
        else
            break;
    }
    // Releases the drop handle, so no DragQueryFile may follow.
    DragFinish(Message.WParam);
}
