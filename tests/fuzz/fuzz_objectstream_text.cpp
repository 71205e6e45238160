// Feeds arbitrary text to the object-text parser and reads what it produces into a
// component. Any input must end in a filer (parser) error or in success: never a crash, a
// hang or a huge allocation.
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
    TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
    TMemoryStream bin;
    try {
        ObjectTextToBinary(&in, &bin);
    } catch (const Exception&) {
        return 0;
    }
    bin.SetPosition(0);
    TTestComponent root(nullptr);
    try {
        bin.ReadComponent(&root);
    } catch (const Exception&) {}
    bin.SetPosition(0);
    TMemoryStream text;
    try {
        ObjectBinaryToText(&bin, &text);
    } catch (const Exception&) {}
    return 0;
}
