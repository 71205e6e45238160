// Feeds arbitrary bytes to the binary object-stream reader and to the binary-to-text
// conversion. Any input must end in a filer error or in success: never a crash, a hang or a
// huge allocation.
#include "../platform/classes/fixture_classes.cpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterClasses({TTestComponent::StaticClass(), TPersHolder::StaticClass()});
        return true;
    }();
    (void)registered;
    std::string prefixed = "TPF0" + std::string(reinterpret_cast<const char*>(data), size);
    for (const std::string& input : {std::string(reinterpret_cast<const char*>(data), size), prefixed}) {
        {
            TMemoryStream m;
            m.WriteBuffer(input.data(), int64_t(input.size()));
            m.SetPosition(0);
            TTestComponent root(nullptr);
            try {
                m.ReadComponent(&root);
            } catch (const Exception&) {}
        }
        {
            TMemoryStream m;
            m.WriteBuffer(input.data(), int64_t(input.size()));
            m.SetPosition(0);
            try {
                delete m.ReadComponent(nullptr);
            } catch (const Exception&) {}
        }
        {
            TMemoryStream m, out;
            m.WriteBuffer(input.data(), int64_t(input.size()));
            m.SetPosition(0);
            try {
                ObjectBinaryToText(&m, &out);
                // What converted must convert back.
                out.SetPosition(0);
                TMemoryStream again;
                ObjectTextToBinary(&out, &again);
            } catch (const Exception&) {}
        }
    }
    return 0;
}
