// The program's help pages, opened as file addresses of the documentation folder.
#include "editor/app/helppages.h"

#include <QString>
#include <QUrl>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "editor/app/prgclass.h"
#include "editor/app/storehelpers.h"

namespace {

std::string pagePath(const char* PageName)
{
    std::string path;
    if (prg && prg->vol && prg->vol->DocumentationFolder.getStringLength())
        path = std::string(prg->vol->DocumentationFolder.getString()) + "/";
    return path + (PageName ? PageName : "");
}

std::string fileAddress(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

int OpenHelpPage(const char* PageName)
{
    if (!PageName || !*PageName) return 0;
    const std::string path = pagePath(PageName);
    struct stat st;
    // A page that is not there goes to the opener by its name, which then says it could not
    // be opened; an address would be handed on unchecked.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return openWithShell(0, path.c_str());
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return openWithShell(0, path.c_str());
    return openWithShell(0, fileAddress(resolved).c_str());
}
