// A line's colour bytes behave as the byte string they stand for.
#include "components/editor/buffer/zcstring_colorbytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each step done on the colour bytes and on a std::string from the same start: the same bytes.
TEST(ColorBytes, EditsGiveWhatAByteStringGives)
{
    const struct {
        const char* name;
        std::function<void(TColorBytes&)> ours;
        std::function<void(std::string&)> string;
    } cases[] = {
        {"insert at the start", [](TColorBytes& b) { b.insert(0, "xy"); }, [](std::string& s) { s.insert(0, "xy"); }},
        {"replace with its own bytes",
         [](TColorBytes& b) { b.replace(1, 2, std::string_view(b).substr(0, 4)); },
         [](std::string& s) { s.replace(1, 2, s.substr(0, 4)); }},
        {"erase past the end", [](TColorBytes& b) { b.erase(3, 100); }, [](std::string& s) { s.erase(3); }},
        {"erase at the end", [](TColorBytes& b) { b.erase(5); }, [](std::string&) {}},
        {"resize down and up", [](TColorBytes& b) { b.resize(2), b.resize(4, 'z'); },
         [](std::string& s) { s.resize(2), s.resize(4, 'z'); }},
        {"append and add", [](TColorBytes& b) { b.append(2, 'q'), b += "rs"; },
         [](std::string& s) { s.append(2, 'q'), s += "rs"; }},
        {"assign a count", [](TColorBytes& b) { b.assign(3, 'k'); }, [](std::string& s) { s.assign(3, 'k'); }},
        {"clear and grow", [](TColorBytes& b) { b.clear(), b.shrink_to_fit(), b += "new"; },
         [](std::string& s) { s = "new"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TColorBytes b("abcde");
        std::string s = "abcde";
        c.ours(b);
        c.string(s);
        EXPECT_EQ(b.str(), s);
        EXPECT_EQ(b.size(), s.size());
    }
}

// An uncoloured line holds no block: none is made by an empty text, and one emptied gives its
// block back when trimmed.
TEST(ColorBytes, NothingHeldForNoBytes)
{
    TColorBytes b;
    b.assign(std::string_view());
    b += "";
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(std::string_view(b), "");
    b = std::string_view("ab");
    TColorBytes copy = b;
    b.clear();
    b.shrink_to_fit();
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_EQ(copy.str(), "ab");
    EXPECT_THROW(copy.insert(3, "x"), std::out_of_range);
}

}  // namespace
