// The progress window's rules: when a show request makes, places, captions and shows it,
// hiding, the bar following the document, and its place going into the registry.

#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/progress.h"
#include "engine_fixture.h"

namespace {

using qorapi::RecordingProgressService;

class ProgressTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        qorapi::setProgressService(&progress);
        config = QorGetNewHandle(1);
        ASSERT_GE(config, 0);
        options = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration));
        options->progressLeft = 120;
        options->progressTop = 80;
    }

    void TearDown() override
    {
        qorapi::setProgressService(nullptr);
        EngineTest::TearDown();
    }

    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const auto& call : progress.calls()) out.push_back(call.kind);
        return out;
    }

    RecordingProgressService progress;
    int config = -1;
    ConfigClass* options = nullptr;
};

using Kinds = std::vector<std::string>;

TEST_F(ProgressTest, ShowRequestsAndTheNeverShowOption)
{
    // "Never show" refuses the runner's request (2) but not the options dialog's (6).
    options->General.Flags40 |= GeneralBits::NeverShowProgressBar;
    EXPECT_EQ(qorapi::progressWindowRequest(options, 2), 0);
    EXPECT_TRUE(progress.calls().empty());
    EXPECT_EQ(qorapi::progressWindowExists(), 0);
    EXPECT_EQ(qorapi::progressWindowBar(), nullptr);

    EXPECT_EQ(qorapi::progressWindowRequest(options, 6), 0);
    EXPECT_EQ(kinds(), (Kinds{"create", "setCaption", "setPosition", "show"}));
    const auto calls = progress.calls();
    EXPECT_EQ(calls[0].a, 120);
    EXPECT_EQ(calls[0].b, 80);
    EXPECT_EQ(calls[1].text, "Qor ZEVE Rezevazev Lite v3.50");
    EXPECT_EQ(calls[2].a, 0);
    EXPECT_EQ(qorapi::progressWindowExists(), 1);
    EXPECT_NE(qorapi::progressWindowBar(), nullptr);

    // Without bit 2 the window is only shown again.
    progress.clear();
    options->General.Flags40 &= ~GeneralBits::NeverShowProgressBar;
    qorapi::progressWindowRequest(options, 1);
    EXPECT_EQ(kinds(), Kinds{"show"});
}

TEST_F(ProgressTest, HideOnlyWhenThereIsAWindow)
{
    qorapi::progressWindowRequest(options, 0);
    qorapi::progressWindowHide();
    EXPECT_TRUE(progress.calls().empty());

    qorapi::progressWindowRequest(options, 2);
    progress.clear();
    qorapi::progressWindowRequest(options, 0);
    qorapi::progressWindowHide();
    EXPECT_EQ(kinds(), (Kinds{"hide", "hide"}));
    EXPECT_EQ(qorapi::progressWindowExists(), 1);  // a hide never destroys it

    qorapi::progressWindowDestroy();
    EXPECT_EQ(qorapi::progressWindowExists(), 0);
    EXPECT_EQ(kinds().back(), "destroy");
}

TEST_F(ProgressTest, MovedWindowKeepsItsPlace)
{
    qorapi::progressWindowRequest(options, 2);
    progress.moveTo(300, 400);
    // Another configuration with another remembered place does not move the window.
    const int other = QorGetNewHandle(1);
    auto* otherOptions = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(other, ObjectTypeConfiguration));
    otherOptions->progressLeft = 5;
    otherOptions->progressTop = 6;
    progress.clear();
    qorapi::progressWindowRequest(otherOptions, 2);
    EXPECT_EQ(kinds(), (Kinds{"setCaption", "setPosition", "show"}));
    int left = 0;
    int top = 0;
    EXPECT_EQ(qorapi::progressWindowPlace(&left, &top), 1);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 400);

    // A window made anew takes the configuration's place again.
    qorapi::progressWindowDestroy();
    EXPECT_EQ(qorapi::progressWindowPlace(&left, &top), 0);
    progress.clear();
    qorapi::progressWindowRequest(otherOptions, 2);
    ASSERT_FALSE(progress.calls().empty());
    EXPECT_EQ(progress.calls()[0].kind, "create");
    EXPECT_EQ(progress.calls()[0].a, 5);
    EXPECT_EQ(progress.calls()[0].b, 6);
}

TEST_F(ProgressTest, WritingOptionsStoresTheWindowsCurrentPlace)
{
    useFreshRegistry();
    qorapi::progressWindowRequest(options, 2);
    progress.moveTo(321, 123);
    ASSERT_EQ(options->WriteOptionsToRegistry(), 0);
    EXPECT_EQ(options->progressLeft, 321);
    EXPECT_EQ(options->progressTop, 123);
    // What a later start reads back.
    ConfigClass later(CompareAttributeIdOrder);
    ASSERT_EQ(later.ReadOptionsFromRegistry(), 0);
    EXPECT_EQ(later.progressLeft, 321);
    EXPECT_EQ(later.progressTop, 123);
}

TEST_F(ProgressTest, BarFollowsTheDocumentCursor)
{
    const int job = QorGetNewHandle(2);
    auto* jobObject = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    for (int i = 0; i < 200; ++i) jobObject->document.addLine("line", 0);
    setTotalLines(jobObject, 1);
    qorapi::progressWindowRequest(options, 2);
    jobObject->progressBar = qorapi::progressWindowBar();
    progress.clear();

    jobObject->document.getLine(99);  // line 100 is being read
    qorapi::updateJobProgressBar(jobObject, 1);
    EXPECT_EQ(progress.positions(), std::vector<int>{50});
    // The same position again moves nothing; flag 1 is needed.
    qorapi::updateJobProgressBar(jobObject, 1);
    jobObject->document.getLine(199);
    qorapi::updateJobProgressBar(jobObject, 0);
    EXPECT_EQ(progress.positions(), std::vector<int>{50});
    qorapi::updateJobProgressBar(jobObject, 1);
    EXPECT_EQ(progress.positions(), (std::vector<int>{50, 100}));
    // The same line is placed anew for another line count, and after the bar went back to 0.
    jobObject->totalLines = 400;
    qorapi::updateJobProgressBar(jobObject, 1);
    qorapi::progressWindowRequest(options, 2);
    qorapi::updateJobProgressBar(jobObject, 1);
    EXPECT_EQ(progress.positions(), (std::vector<int>{50, 100, 50, 0, 50}));

    // Without a bar or a line count nothing moves, which the loop is told before it begins.
    EXPECT_EQ(qorapi::jobMayShowProgress(jobObject), 1);
    progress.clear();
    jobObject->document.getLine(9);
    jobObject->totalLines = 0;
    EXPECT_EQ(qorapi::jobMayShowProgress(jobObject), 0);
    qorapi::updateJobProgressBar(jobObject, 1);
    jobObject->totalLines = 200;
    jobObject->progressBar = nullptr;
    EXPECT_EQ(qorapi::jobMayShowProgress(jobObject), 0);
    EXPECT_EQ(qorapi::jobMayShowProgress(nullptr), 0);
    qorapi::updateJobProgressBar(jobObject, 1);
    EXPECT_TRUE(progress.positions().empty());
    // No run in progress: the loop's call does nothing.
    EXPECT_EQ(qorapi::updateProgressBar(1), 0);
}

TEST_F(ProgressTest, ValueIdentifiersReachTheWindow)
{
    EXPECT_EQ(QorSetInteger(config, 4004, 2), 0);
    EXPECT_EQ(qorapi::progressWindowExists(), 1);
    progress.clear();
    EXPECT_EQ(QorSetInteger3(16006, 0), 0);
    EXPECT_TRUE(progress.calls().empty());
    EXPECT_EQ(QorSetInteger3(16006, 1), 0);
    EXPECT_EQ(QorSetInteger(config, 4004, 0), 0);
    EXPECT_EQ(kinds(), (Kinds{"hide", "hide"}));
}

TEST_F(ProgressTest, ChangingTheBackendDropsTheWindow)
{
    qorapi::progressWindowRequest(options, 2);
    RecordingProgressService other;
    EXPECT_EQ(qorapi::setProgressService(&other), &progress);
    EXPECT_EQ(kinds().back(), "destroy");
    EXPECT_EQ(qorapi::progressWindowExists(), 0);
    EXPECT_EQ(qorapi::setProgressService(&progress), &other);
}

}  // namespace
