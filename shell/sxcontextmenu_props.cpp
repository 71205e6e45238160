// The properties window of files and folders.
#include "shell/sxcontextmenu_props.h"

#include "shell/sxcontextmenu.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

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

// The bytes and files under a path, links not followed.
void measure(const std::string& path, uint64_t& bytes, uint64_t& files)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        bytes += static_cast<uint64_t>(st.st_size);
        ++files;
        return;
    }
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        if (it->is_symlink(e2) || !it->is_directory(e2)) {
            struct stat s2;
            if (::lstat(it->path().c_str(), &s2) == 0) bytes += static_cast<uint64_t>(s2.st_size);
            ++files;
        }
    }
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
    uint64_t bytes = 0, files = 0;
    for (const std::string& p : Paths) measure(p, bytes, files);
    struct stat st {};
    const bool one = Paths.size() == 1 && ::lstat(Paths[0].c_str(), &st) == 0;
    const std::filesystem::path first =
        Paths.empty() ? std::filesystem::path() : std::filesystem::path(Paths[0]);
    if (one) {
        SetCaption(first.filename().string() + " Properties");
        addLine("Name:", first.filename().string());
        std::string type = S_ISDIR(st.st_mode) ? "Folder" : S_ISLNK(st.st_mode) ? "Link" : "File";
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            type += " to " + std::filesystem::read_symlink(first, ec).string();
        }
        addLine("Type:", type);
    } else {
        SetCaption("Properties");
        addLine("Items:", std::to_string(Paths.size()) + " items");
    }
    addLine("Location:", first.parent_path().string());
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
