/*
 * Checks that settings and their on-screen controls stay in step, using the headless window
 * platform in place of a real display. A test creates controls from settings, then loads a file or
 * sends a toggle command, and compares the control, the value in memory and the saved file. The
 * main window has to exist before controls are created.
 */
#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "settings_env.h"

using settings_test::SettingsFileTest;

namespace {

class SettingControls : public SettingsFileTest {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // Controls left by an earlier test would otherwise still be found by id. The platform is
        // reset again in TearDown.
        platform::headless::reset();
        // A fatal failure in SetUp makes gtest skip the test body, so no control is created
        // without a window.
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
    }
    void TearDown() override
    {
        platform::headless::reset();
        SettingsFileTest::TearDown();
    }
};

}  // namespace

TEST_F(SettingControls, CreatedWithTheirSizesAndStates)
{
    // Set before creation, because the new box takes its tick from the current value.
    ALWAYS_ON_TOP.setValue(true);
    ALWAYS_ON_TOP.createCheckBox(748);
    LATERAL_RANGE.createEditBox(217, 34);
    auto box = platform::headless::control(ALWAYS_ON_TOP.controlId);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, platform::headless::ControlKind::CheckBox);
    // Left, top, right, bottom: the box is 12 by 12, so 748 and 149 lead to 760 and 161. The edit
    // box below starts at its rowY of 231, is 16 high and takes its width from the call, 217 + 34
    // = 251.
    EXPECT_EQ(box->rect, (platform::Rect{748, 149, 760, 161}));
    EXPECT_TRUE(box->checked);
    EXPECT_TRUE(box->enabled);
    EXPECT_TRUE(ALWAYS_ON_TOP.hasControl());
    auto edit = platform::headless::control(LATERAL_RANGE.controlId);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->rect, (platform::Rect{217, 231, 251, 247}));
    // An edit box starts disabled and blank, whatever its setting holds, until enable() and a load
    // or other update.
    EXPECT_FALSE(edit->enabled);
    EXPECT_EQ(edit->text, "");
    LATERAL_RANGE.enable();
    EXPECT_TRUE(platform::isEnabled(LATERAL_RANGE.controlId));
    EXPECT_FALSE(MAX_LIVE.hasControl());
}

TEST_F(SettingControls, LoadRefreshesCheckBoxesAndEditBoxes)
{
    LOG.createCheckBox(652);
    LATERAL_RANGE.createEditBox(217, 34);
    BLOCK_CALLSIGN.createEditBox(217, 100);
    DESTINATION.createEditBox(217, 50);
    // The controls already exist here, so the load has something to refresh.
    writeParameters(
        "\t<parameter name=\"LOG\" value=\"false\" />\n"
        "\t<parameter name=\"LATERAL_RANGE\" value=\"55\" />\n"
        "\t<parameter name=\"BLOCK_CALLSIGN\" value=\"BAW12\" />\n"
        "\t<parameter name=\"DESTINATION\" value=\"EGLL\" />\n");
    ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    EXPECT_FALSE(platform::isChecked(LOG.controlId));
    EXPECT_EQ(platform::getText(LATERAL_RANGE.controlId, 100), "55");
    EXPECT_EQ(platform::getText(BLOCK_CALLSIGN.controlId, 100), "BAW12");
    // DESTINATION is read with the texts; the start-up shows it later.
    EXPECT_EQ(DESTINATION.value(), "EGLL");
    EXPECT_EQ(platform::getText(DESTINATION.controlId, 100), "");
}

TEST_F(SettingControls, ToggleFlipsBoxAndValueAndSaves)
{
    writeParameters("\t<parameter name=\"LOG\" value=\"true\" />\n");
    LOG.createCheckBox(652);
    // A command carrying another control's id is turned down without touching the value or the
    // log.
    EXPECT_FALSE(gf_toggleCheckBox(ALWAYS_ON_TOP.controlId, LOG));
    EXPECT_TRUE(LOG.value());
    EXPECT_TRUE(logLines().empty());

    // Only the low 16 bits of the command are the id.
    EXPECT_TRUE(gf_toggleCheckBox((1U << 16) | LOG.controlId, LOG));
    EXPECT_FALSE(LOG.value());
    EXPECT_FALSE(platform::isChecked(LOG.controlId));
    EXPECT_EQ(fileValue("LOG"), "false");
    EXPECT_TRUE(gf_toggleCheckBox(LOG.controlId, LOG));
    EXPECT_TRUE(LOG.value());
    EXPECT_TRUE(platform::isChecked(LOG.controlId));
    EXPECT_EQ(fileValue("LOG"), "true");
    // Two lines for three calls: the refused one logs nothing.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"LOG=false", "LOG=true"}));
}
