// Feeds arbitrary bytes to the tree's node-stream reader. Any input must end in an exception
// with an empty tree, or in a tree that writes an image which reads back to the same image:
// never a crash, a hang or a huge allocation.
#include "components/tree/zcntree_nodes.h"
#include "platform/classes/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
class TFuzzNode : public TZcTreeNode {
    QOR_CLASS(TFuzzNode)
public:
    explicit TFuzzNode(TZcTreeNodes* Owner) : TZcTreeNode(Owner) {}
};

std::string image(TZcTreeHost& h)
{
    TStringStream s;
    h.WriteData(&s);
    return s.DataString();
}
}  // namespace

QOR_IMPLEMENT_CLASS(TFuzzNode, TZcTreeNode, "Fuzz") {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterTreeNodeClass<TFuzzNode>();
        return true;
    }();
    (void)registered;
    TZcTreeHost h;
    TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        h.LoadFromStream(&in);
    } catch (const Exception&) {
        if (h.Items()->GetCount() != 0) std::abort();
        return 0;
    }
    std::string once = image(h);
    TZcTreeHost again;
    TStringStream back(once);
    again.LoadFromStream(&back);
    if (image(again) != once) std::abort();
    return 0;
}
