// The colouring parser base: registration of buffers, change notices, destruction in either
// order, and the base operations.
#include "components/base/zcsystem_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a colouring parser tells its buffers about changes, and that either side may be
// destroyed first. A TestBuffer registers its ParserOnChange with a parser; SettingsChanged in
// LetterParser then walks the notifier list, and each buffer reached adds its name here. The tests
// share this list, so those that read it clear it beforehand.
std::vector<std::string> calls;

// A buffer's side of the contract: holds at most one parser and registers its change method.
class TestBuffer : public TComponent {
public:
    TestBuffer(const char* name) : TComponent(nullptr), name_(name) {}
    // Detaching calls into the parser, so it must still be alive or the pointer already null.
    ~TestBuffer() override { SetParser(nullptr); }

    void SetParser(TSimpleParser* p)
    {
        // The notifier is a pair of object and method, so a newly built equal pair finds the entry
        // made earlier.
        if (parser) parser->UnRegisterNotifier(TNotifierProc(this, &TestBuffer::ParserOnChange));
        parser = p;
        if (p) {
            // If the parser goes first, this brings the opRemove call that clears the pointer.
            // Without it the destructor would call into a freed parser.
            p->FreeNotification(this);
            p->RegisterNotifier(TNotifierProc(this, &TestBuffer::ParserOnChange));
        }
    }
    void ParserOnChange(TObject* Sender, int32_t wParam, int32_t lParam)
    {
        calls.push_back(name_);
        EXPECT_EQ(Sender, parser);
        EXPECT_EQ(wParam, 0);
        EXPECT_EQ(lParam, 0);
        // Comes last, since the Sender check above needs the pointer still set.
        if (detachOnChange) SetParser(nullptr);
    }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == parser) parser = nullptr;
    }

    TSimpleParser* parser = nullptr;
    bool detachOnChange = false;

private:
    std::string name_;
};

// Colours letters 1 and everything else 0; the state counts the lines coloured.
class LetterParser : public TSimpleParser {
public:
    LetterParser() : TSimpleParser(nullptr) {}
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        // Writes into existing characters only: PrepareColorData must have made ColorData as long
        // as S.
        for (size_t i = 0; i < S.size(); ++i)
            ColorData[i] = char((S[i] >= U'a' && S[i] <= U'z') || (S[i] >= U'A' && S[i] <= U'Z') ? 1 : 0);
        return StartState + 1;
    }
    void SettingsChanged() { Notifiers->NotifyEvents(this, 0, 0); }
};

TEST(TSimpleParser, BaseOperations)
{
    TSimpleParser p(nullptr);
    std::string c = "old";
    p.PrepareColorData(0, U"", c);
    EXPECT_EQ(c, "");
    p.PrepareColorData(3, U"ab\u00e9cd", c);
    EXPECT_EQ(c, std::string(5, '\0'));
    EXPECT_THROW(p.ColorString(U"x", 0, c), EAbstractError);
    EXPECT_EQ(p.GetFont(0), nullptr);
    int32_t color = 7;
    EXPECT_FALSE(p.GetBackColor(1, color));
    EXPECT_FALSE(p.StoreColorData());
    p.UpdateLinePos(42);
    EXPECT_EQ(p.LinePos, 42);

    LetterParser lp;
    std::string data;
    lp.PrepareColorData(0, U"a1 b", data);
    EXPECT_EQ(lp.ColorString(U"a1 b", 5, data), 6);
    // The length is given because the text contains null bytes: a and b are letters, the digit and
    // the space are not.
    EXPECT_EQ(data, std::string("\1\0\0\1", 4));
}

TEST(TSimpleParser, AMethodIsListedOnce)
{
    LetterParser p;
    TestBuffer b("b");
    const TNotifierProc m(&b, &TestBuffer::ParserOnChange);
    p.RegisterNotifier(m);
    p.RegisterNotifier(m);
    EXPECT_EQ(p.Notifiers->Count(), 1);
    p.UnRegisterNotifier(m);
    EXPECT_EQ(p.Notifiers->Count(), 0);
}

TEST(TSimpleParser, ChangeNoticesReachEveryBufferNewestFirst)
{
    calls.clear();
    LetterParser p;
    TestBuffer a("a"), b("b"), c("c");
    a.SetParser(&p);
    b.SetParser(&p);
    c.SetParser(&p);
    // b sits in the middle of the list, so a must still be reached after the entry of b has gone.
    b.detachOnChange = true;  // leaves while the walk runs
    p.SettingsChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(b.parser, nullptr);
    calls.clear();
    p.SettingsChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a"}));
}

TEST(TSimpleParser, DestroyingTheParserFirst)
{
    auto* p = new LetterParser();
    TestBuffer a("a"), b("b");
    a.SetParser(p);
    b.SetParser(p);
    p->Free();
    EXPECT_EQ(a.parser, nullptr);
    EXPECT_EQ(b.parser, nullptr);
    // A new parser takes them over without trouble.
    LetterParser q;
    // q is declared after the buffers and so destroyed before them, which clears their pointers
    // once more.
    a.SetParser(&q);
    EXPECT_EQ(q.Notifiers->Count(), 1);
}

TEST(TSimpleParser, DestroyingABufferFirst)
{
    LetterParser p;
    TestBuffer keep("keep");
    keep.SetParser(&p);
    {
        // A buffer that goes without detaching: the free notification takes its entry out.
        auto* gone = new TestBuffer("gone");
        // Registers by hand instead of through SetParser, so the buffer itself asks for no free
        // notification.
        p.RegisterNotifier(TNotifierProc(gone, &TestBuffer::ParserOnChange));
        gone->parser = &p;
        EXPECT_EQ(p.Notifiers->Count(), 2);
        gone->parser = nullptr;  // its destructor must not unregister
        gone->Free();
    }
    EXPECT_EQ(p.Notifiers->Count(), 1);
    calls.clear();
    p.SettingsChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"keep"}));
}

}  // namespace
