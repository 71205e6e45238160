// Helpers of the exporter tests: an exporter over a string stream and outside readers.
#pragma once

#include "components/editor/export/zcexport.h"
#include "platform/classes/streams.h"
#include "platform/visual/graphics.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// QTextDocument needs a GUI application for its fonts; one for the whole test process.
inline void ensureGuiApp()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "export_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Runs a command line of fixed words on a file and returns its standard output; false when the
// program cannot run.
inline bool runOnFile(const std::string& command, const std::string& content, const std::string& suffix,
                      std::string& output)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/export_probe" + suffix;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    } else {
        return false;
    }
    FILE* p = popen((command + " '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return false;
    output.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    return pclose(p) == 0;
}

inline bool haveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Drives an exporter as the editor view does: document, background, default attributes, one
// run per line with bold and a colour. FinishDocument is left to the caller.
inline void exportViewLines(TZcExporter& e, const std::string& title, const std::vector<std::string>& lines)
{
    e.StartDocument(title);
    e.StartBackground(clWhite);
    e.StartFontWithCharSet("Courier New", 1);
    e.StartFontSize(10);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) e.NewLine();
        e.StartBold();
        e.StartColor(0x0000FF);
        std::string t;
        e.TranslateString(lines[i], t);
        e.WriteString(t);
        e.FinishColor();
        e.FinishBold();
    }
    e.FinishFontSize();
    e.FinishFont();
    e.FinishBackground();
}
