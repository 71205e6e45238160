// qor-editview FILE [--wrap] [--keys SCHEME]: opens FILE in one editor view, coloured by its
// kind, and saves it back with Ctrl+S. For trying the view by hand.
#include "tools/editview/editview_window.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>

#include "components/editor/buffer/zcstring_session.h"
#include "platform/folders.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (const std::string data = qor::platform::userDataDir(); !data.empty())
        MemoSession().SaveRecordsFolder = data + "/saves";
    std::string file;
    TEditViewOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--wrap"))
            options.Wrap = true;
        else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
            options.Scheme = argv[++i];
        else
            file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: qor-editview FILE [--wrap] [--keys SCHEME]\n");
        return 2;
    }
    std::unique_ptr<TEditView> view;
    try {
        view = OpenEditView(file, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor-editview: %s\n", e.what());
        return 1;
    }
    return app.exec();
}
