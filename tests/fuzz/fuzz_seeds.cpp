// Writes the seeds of the fuzz targets whose inputs the program's own writers make: a user
// dictionary, a main dictionary, the node-stream image of a small tree and the colour styles.
// The build runs it (fuzz_seeds FOLDER) and each target starts from FOLDER/<target>/.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/tree/zcntree_nodes.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "spell/customdict.h"
#include "tools/admcompile/admwriter.h"

namespace {

std::string folder;
bool failed = false;

std::string place(const std::string& target)
{
    const std::string dir = folder + "/" + target;
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    const std::string path = place(target) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) failed = true;
    if (out && std::fclose(out) != 0) failed = true;
    if (bytes.empty()) failed = true;
}

std::string read(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

// A user dictionary with words of each kind, written by the dictionary itself.
void userDictionary()
{
    const std::string path = place("fuzz_spelldict_adu") + "/words.adu";
    std::remove(path.c_str());
    TCustomDictionary d;
    d.WriteFilename(path);
    d.WriteLoaded(true);
    for (const char* word : {"colour", "Qor", "e-mail", "naive"}) d.AddIgnore(word);
    d.AddAutoCorrect("teh", "the");
    d.AddAutoCorrect("recieve", "receive");
    d.AddExclude("alot");
    d.WriteLoaded(false);
    if (read(path).empty()) failed = true;
}

// A main dictionary whole (its first byte 0 says so), and patch lists of the target's own
// dictionary: none, and a few changed bytes of its trie.
void mainDictionary()
{
    std::vector<std::string> words = {"a", "an", "and", "the", "then", "there", "word", "words", "world"};
    for (int i = 0; i < 40; ++i) words.push_back("s" + std::to_string(i * 13) + (i % 2 ? "ing" : "ed"));
    std::vector<unsigned char> bytes;
    std::string error;
    if (!qor::spell::buildAdm(words, "Seed", 1033, bytes, error)) {
        std::fprintf(stderr, "fuzz_seeds: main dictionary: %s\n", error.c_str());
        failed = true;
        return;
    }
    write("fuzz_spelldict_adm", "whole", std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
    write("fuzz_spelldict_adm", "unpatched", std::string(1, '\1'));
    write("fuzz_spelldict_adm", "patched", std::string("\x01\x00\x41\x01\x10\x00\x02\x00", 8));
}

// A tree of a few levels with texts of both lengths the stream tells apart, image and state
// indexes and a checked node.
void treeStream()
{
    TZcTreeHost host;
    TZcTreeNodes* items = host.Items();
    TZcTreeNode* root = items->AddChild(nullptr, "root");
    TZcTreeNode* child = items->AddChild(root, "child");
    child->SetImageIndex(2);
    child->SetStateIndex(1);
    items->AddChild(child, "grandchild")->SetChecked(true);
    items->AddChild(root, std::string(300, 'L'));
    items->AddChild(nullptr, "second root");
    TStringStream stream;
    host.WriteData(&stream);
    write("fuzz_zcntree_stream", "tree", stream.DataString());
}

// The default colour styles as the style file holds them.
void colourStyles()
{
    TTextStyles styles(nullptr);
    styles.SetDefaultStyles();
    TStringStream stream;
    WriteObjToTextStream(&stream, &styles);
    write("fuzz_zovedu_colorstyles", "defaults.txt", stream.DataString());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    folder = argv[1];
    ::mkdir(folder.c_str(), 0755);
    userDictionary();
    mainDictionary();
    treeStream();
    colourStyles();
    if (failed) std::fprintf(stderr, "fuzz_seeds: a seed could not be made in %s\n", folder.c_str());
    return failed ? 1 : 0;
}
