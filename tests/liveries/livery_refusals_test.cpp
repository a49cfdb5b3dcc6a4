#include "liveries/livery_matching.h"

#include "foundation/errors.h"
#include "foundation/settings_catalogue.h"
#include "liveries/liveries.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "tests/liveries/livery_fixture.h"
#include "traffic/acts.h"
#include "traffic/traffic.h"

#include <fmt/format.h>

namespace {

using Lines = std::vector<std::string>;

class LiveryRefusalTest : public LiveryTest {
protected:
    void SetUp() override
    {
        LiveryTest::SetUp();
        gf_clearError();
        tvnk_test::buildLiveryCatalogue({{"KLM", "B738", "KLM 738"}, {"DLH", "A320", "DLH 320"}});
    }
    void TearDown() override
    {
        g_noMatchCodes.clear();
        gf_clearError();
        LiveryTest::TearDown();
    }
    static AcRecord refused(const std::string& airline, const std::string& type, const std::string& title)
    {
        AcRecord r;
        r.identity.airline = airline;
        r.identity.type = type;
        r.identity.callsign = "KLM12";
        r.liveryTitle = lf_findLiveryTitle(title);
        return r;
    }
    static std::string status()
    {
        std::lock_guard lock(g_mainWindow.g_displayMutex);
        return g_mainWindow.statusText;
    }
    // 81 with the exception's text, or 0 and "" when nothing was thrown.
    static std::pair<int, std::string> note(const AcRecord& r)
    {
        try {
            gf_noteLiveryNotCreated(r);
        } catch (const zor::UserErrorException& e) {
            return {81, e.what()};
        }
        return {0, ""};
    }
    static std::string banner() { return std::string(100, '*'); }
};

} // namespace

TEST_F(LiveryRefusalTest, TwentiethRefusalStopsWithUserError81)
{
    const std::string text = "81: there are too many liveries that could not be created by P3D!, see Log.txt";
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(note(refused("KLM", "B738", "KLM 738")).first, 0) << i;
    EXPECT_EQ(status(), "KLM12 \"KLM 738\" could not be created by your Sim!");
    clearLog();
    EXPECT_EQ(note(refused("DLH", "A320", "DLH 320")), (std::pair<int, std::string>{81, text}));
    EXPECT_EQ(status(), "KLM12 \"DLH 320\" could not be created by your Sim!");
    EXPECT_EQ(g_notCreatedLiveries.size(), 20u);
    EXPECT_EQ(g_notCreatedLiveries.back(), "DLH 320");
    EXPECT_EQ(g_notCreatedReport.front(), "A320 DLH");
    EXPECT_EQ(logLines(), (Lines{"KLM12 \"DLH 320\" could not be created by your Sim!", "",
                                 "===> Error 81, there are too many liveries that could not be created by P3D!", ""}));
    EXPECT_EQ(note(refused("KLM", "B738", "KLM 738")).first, 81);
    EXPECT_EQ(g_notCreatedLiveries.size(), 21u);
}

TEST_F(LiveryRefusalTest, SummaryCountsStepsAndListsRefusalsOnce)
{
    LOG.setValue(false);  // written whatever LOG says
    g_matchStepCounts = {5, 4, 3, 2, 1, 0};
    clearLog();
    gf_logLiveryMatchSummary();
    const std::string stars(31, '*');
    const Lines head{"", stars + " live traffic livery matching summary " + stars, "Matches at step: ",
                     "  1: 5", "  2: 4", "  3: 3", "  4: 2", "  5: 1", "  6: 0"};
    Lines expected = head;
    expected.push_back(banner());
    expected.push_back("");
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(head[1].size(), 100u);

    for (const auto& [airline, type, title] :
         {std::tuple{"KLM", "B738", "KLM 738"}, {"DLH", "A320", "DLH 320"}, {"KLM", "B738", "KLM 738"}})
        note(refused(airline, type, title));
    clearLog();
    gf_logLiveryMatchSummary();
    expected = head;
    for (const char* line : {"", "Could not be created by P3D:", "  A320 DLH", "  B738 KLM"})
        expected.push_back(line);
    expected.push_back(banner());
    expected.push_back("");
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(g_notCreatedReport, (std::list<std::string>{"A320 DLH", "B738 KLM"}));
    EXPECT_EQ(g_notCreatedLiveries.size(), 3u);
}

TEST_F(LiveryRefusalTest, UnmatchedCodes)
{
    clearLog();
    gf_logUnmatchedCodes();
    EXPECT_TRUE(logLines().empty());

    g_noMatchCodes = {"KLM B738 PH-BXB", "DLH A320 D-AIZZ"};
    LOG.setValue(false);
    gf_logUnmatchedCodes();
    EXPECT_TRUE(logLines().empty());

    LOG.setValue(true);
    gf_logUnmatchedCodes();
    EXPECT_EQ(logLines(), (Lines{"", "No match found for: ", "DLH A320 D-AIZZ", "KLM B738 PH-BXB", ""}));
    EXPECT_EQ(g_noMatchCodes.size(), 2u);
}
