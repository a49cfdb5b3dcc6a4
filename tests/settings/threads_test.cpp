/*
 * Runs saves, loads and control updates on several threads against one parameters.xml and one
 * headless window, then checks that the file still holds what was saved. In the first test the
 * threads write separate groups of settings, so the final value of each setting is known whatever
 * the interleaving, while the file and the window are shared. The second test lets loads and saves
 * collide on the same settings and therefore checks just the number of elements. The joins have no
 * time limit, so a deadlock shows as a test that does not end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "settings_env.h"
#include "shell/ui_controls.h"

using settings_test::SettingsFileTest;

namespace {

class SettingsThreads : public SettingsFileTest {
protected:
    // The base TearDown must still be called: it closes the log, resets the settings, removes the
    // hooks and deletes the test's folder.
    void TearDown() override
    {
        platform::headless::reset();
        SettingsFileTest::TearDown();
    }
};

}  // namespace

namespace {

// Gives a value inside the parameter's range that changes from round to round, provided the range
// holds more than one value. With minimum 1, maximum 4, round 3 and index 2 it is 1 + 5 % 4 = 2.
// The span is 64 bits wide because maximum - minimum + 1 can overflow an int.
int roundValue(const IntParam& p, int round, int index)
{
    const std::int64_t span = std::int64_t{p.maximum} - p.minimum + 1;
    return static_cast<int>(p.minimum + (round + index) % span);
}

}  // namespace

// Saves from several threads, each saving every setting of its group once per round,
// while the UI thread toggles a check box and controls are refreshed: no save is lost,
// nothing deadlocks.
TEST_F(SettingsThreads, ConcurrentSavesAndControlUpdatesLoseNothing)
{
    platform::headless::reset();
    ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
    LOG.createCheckBox(652);
    LATERAL_RANGE.createEditBox(217, 34);
    BLOCK_CALLSIGN.createEditBox(217, 100);
    ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);

    // LOG is left out because its own thread toggles it; with two writers its final value would
    // depend on timing.
    std::vector<BoolParam*> bools;
    for (BoolParam* p : lists.checkBoxes)
        if (p != &LOG)
            bools.push_back(p);
    // The position in this merged list feeds roundValue, so the saving loop and the checking loop
    // must walk the same list in the same order.
    std::vector<IntParam*> ints(lists.hiddenInts.begin(), lists.hiddenInts.end());
    ints.insert(ints.end(), lists.editInts.begin(), lists.editInts.end());
    std::vector<StringParam*> texts = {&PROGRAM_VERSION, &SIM_INSTALL_PATH, &PROGRAM_INSTALL_PATH, &DESTINATION,
                                       &BLOCK_CALLSIGN};

    constexpr int kRounds = 12;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            for (BoolParam* p : bools) {
                // Odd rounds save the opposite of the default and even rounds the default, so a
                // lost save leaves the previous round's value in the file.
                p->setValue(round % 2 == 1 ? !p->defaultValue : p->defaultValue);
                gf_saveBoolParam(*p);
            }
        });
        threads.emplace_back([&] {
            for (std::size_t i = 0; i < ints.size(); ++i) {
                ints[i]->setValue(roundValue(*ints[i], round, static_cast<int>(i)));
                gf_saveIntParam(*ints[i]);
                gf_showIntParam(LATERAL_RANGE);
            }
        });
        threads.emplace_back([&] {
            for (StringParam* p : texts)
                gf_setStringParam(*p, "r" + std::to_string(round) + " " + p->name);
            BLOCK_CALLSIGN.show();
        });
        // The UI thread: a toggle saves too.
        threads.emplace_back([] { gf_toggleCheckBox(LOG.controlId, LOG); });
        // The lambdas hold round by reference and the checks read the file, so the threads have to
        // end before either goes on.
        for (std::thread& t : threads)
            t.join();

        for (BoolParam* p : bools)
            ASSERT_EQ(fileValue(p->name), p->value() ? "true" : "false") << p->name;
        for (std::size_t i = 0; i < ints.size(); ++i)
            ASSERT_EQ(fileValue(ints[i]->name), std::to_string(roundValue(*ints[i], round, static_cast<int>(i))))
                << ints[i]->name;
        for (StringParam* p : texts)
            ASSERT_EQ(fileValue(p->name), "r" + std::to_string(round) + " " + p->name);
        // LOG starts as true and is toggled once a round, which makes it false after round 1 and
        // true after round 2.
        ASSERT_EQ(fileValue("LOG"), round % 2 == 1 ? "false" : "true");
        ASSERT_EQ(platform::isChecked(LOG.controlId), LOG.value());
        // fileValue looks at the first element of a name, so the count is what reveals a duplicate
        // or a dropped element.
        ASSERT_EQ(fileKeys().size(), 49U);
    }

    // A load afterwards reads back what was saved and refreshes the controls.
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    EXPECT_EQ(platform::getText(LATERAL_RANGE.controlId, 100), std::to_string(LATERAL_RANGE.value()));
    EXPECT_EQ(platform::getText(BLOCK_CALLSIGN.controlId, 100), "r12 BLOCK_CALLSIGN");
}

// A load running while other threads save and controls are updated completes, and the
// file still holds every setting.
TEST_F(SettingsThreads, LoadDuringSavesDoesNotDeadlock)
{
    platform::headless::reset();
    ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
    LOG.createCheckBox(652);
    LATERAL_RANGE.createEditBox(217, 34);
    ParameterLoadLists lists = gf_parameterLoadLists();
    std::thread loader([&] {
        for (int i = 0; i < 10; ++i)
            gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    });
    std::thread saver([] {
        // LOG is toggled here while the loader reads it back from the file, so its final value is
        // left unchecked.
        for (int i = 0; i < 30; ++i) {
            gf_saveIntParam(AIRPORT_RANGE);
            gf_toggleCheckBox(LOG.controlId, LOG);
            gf_showIntParam(LATERAL_RANGE);
        }
    });
    loader.join();
    saver.join();
    EXPECT_EQ(fileKeys().size(), 49U);
}
