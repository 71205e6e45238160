// The properties window of files and folders.
#include "shell/sxcontextmenu_props.h"

#include "platform/heldfolder.h"
#include "shell/sxcontextmenu.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

QOR_IMPLEMENT_CLASS(TSxPropertiesForm, TForm, "USxContextMenu") {}

namespace {

constexpr int CaptionLeft = 12, ValueLeft = 96, LineHeight = 22;

std::string sizeText(uint64_t bytes)
{
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1024 && u < 4) v /= 1024, ++u;
    char buf[64];
    if (u == 0)
        std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(buf, sizeof buf, "%.1f %s (%llu bytes)", v, units[u],
                      static_cast<unsigned long long>(bytes));
    return buf;
}

std::string permissionText(mode_t m)
{
    std::string s = S_ISDIR(m) ? "d" : S_ISLNK(m) ? "l" : "-";
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) s += (m & (0400 >> i)) ? rwx[i] : '-';
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(m & 07777));
    return s + " (" + octal + ")";
}

// Deeper folders than this are not measured (a tree that deep is made to exhaust the walk).
constexpr int MeasureDepthLimit = 256;

// The bytes and files of the entry Name in the folder at Dir, links not followed (a link counts
// as a file of its own size): a folder is read at its own descriptor, opened only when it is
// the very folder looked at, so a folder swapped for a link on the way measures nothing more.
void measureAt(int dir, const char* name, uint64_t& bytes, uint64_t& files, int depth = 0)
{
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        bytes += static_cast<uint64_t>(st.st_size);
        ++files;
        return;
    }
    if (depth >= MeasureDepthLimit) return;
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat now;
    if (fd < 0) return;
    if (::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(fd), ::closedir);
    if (!folder) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(folder.get()))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            measureAt(::dirfd(folder.get()), e->d_name, bytes, files, depth + 1);
}

// The folder part of a path as text ("/" for an entry of the root).
std::string locationOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TSxPropertiesForm::TSxPropertiesForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SxPropertiesForm");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    Position = poScreenCenter;
    SetClientWidth(360);
    OKBtn = new TButton(this);
    OKBtn->SetName("OKBtn");
    OKBtn->SetParent(this);
    OKBtn->SetCaption("OK");
    OKBtn->SetWidth(75);
    OKBtn->SetHeight(25);
    OKBtn->ModalResult = mrOk;
    OKBtn->Default = true;
    OKBtn->Cancel = true;
}

void TSxPropertiesForm::addLine(const std::string& Caption, const std::string& Text)
{
    const int top = 12 + static_cast<int>(lines_.size()) * LineHeight;
    auto* c = new TLabel(this);
    c->SetParent(this);
    c->SetLeft(CaptionLeft);
    c->SetTop(top);
    c->SetCaption(Caption);
    auto* v = new TLabel(this);
    v->SetParent(this);
    v->SetLeft(ValueLeft);
    v->SetTop(top);
    v->SetCaption(Text);
    lines_.push_back({c, v});
}

void TSxPropertiesForm::SetPaths(const std::vector<std::string>& Paths)
{
    for (auto& [c, v] : lines_) {
        delete c;
        delete v;
    }
    lines_.clear();
    // Each entry is looked at in its folder held through the door: another user's link on the
    // way shows nothing of what it leads to.
    uint64_t bytes = 0, files = 0;
    std::vector<qor::platform::HeldName> entries;
    for (const std::string& p : Paths) {
        entries.push_back(qor::platform::holdEntry(p));
        if (entries.back().ok())
            measureAt(entries.back().folder.fd(), entries.back().leaf.c_str(), bytes, files);
    }
    struct stat st {};
    const bool one = Paths.size() == 1 && entries[0].ok() && qor::platform::statLeaf(entries[0], &st);
    if (one) {
        const std::string name = entries[0].leaf;
        SetCaption(name + " Properties");
        addLine("Name:", name);
        std::string type = S_ISDIR(st.st_mode) ? "Folder" : S_ISLNK(st.st_mode) ? "Link" : "File";
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t n = ::readlinkat(entries[0].folder.fd(), name.c_str(), text, sizeof text);
            type += " to " + std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
        }
        addLine("Type:", type);
    } else {
        SetCaption("Properties");
        addLine("Items:", std::to_string(Paths.size()) + " items");
    }
    addLine("Location:", Paths.empty() ? std::string() : locationOf(Paths[0]));
    addLine("Size:",
            sizeText(bytes) + (one && !S_ISDIR(st.st_mode) ? "" : ", " + std::to_string(files) + " files"));
    if (one) {
        char when[64];
        std::tm local{};
        localtime_r(&st.st_mtim.tv_sec, &local);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        addLine("Modified:", when);
        addLine("Permissions:", permissionText(st.st_mode));
    }
    int wide = 360;
    for (auto& [c, v] : lines_) wide = std::max(wide, v->GetLeft() + v->GetWidth() + 12);
    SetClientWidth(wide);
    const int buttonsTop = 12 + static_cast<int>(lines_.size()) * LineHeight + 8;
    OKBtn->SetLeft(wide - 12 - OKBtn->GetWidth());
    OKBtn->SetTop(buttonsTop);
    SetClientHeight(buttonsTop + OKBtn->GetHeight() + 12);
}

std::string TSxPropertiesForm::Value(const std::string& Caption) const
{
    for (auto& [c, v] : lines_)
        if (c->GetCaption() == Caption) return v->GetCaption();
    return "";
}

std::function<void(const std::vector<std::string>&)> SxShowProperties =
    [](const std::vector<std::string>& Paths) {
        TSxPropertiesForm form(nullptr);
        form.SetPaths(Paths);
        form.ShowModal();
    };
