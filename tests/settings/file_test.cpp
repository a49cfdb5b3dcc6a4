/*
 * Checks how settings are loaded from and saved to parameters.xml, including missing, incomplete
 * and broken files. Tests prepare the file with writeParameters or writeFile, run a full load or a
 * single save, then compare the values in memory, the elements in the file and the log. A load
 * replaces a missing or unreadable file with defaults, while a save in the same situation writes
 * the values now in memory. An unreadable file is copied aside before it is replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "settings_env.h"
#include "shell/ui_display_model.h"

using settings_test::readFile;
using settings_test::SettingsFileTest;
using settings_test::writeFile;

namespace {

// Loads all five lists in one call; their order is also the order in which missing elements are
// written.
void loadAll()
{
    ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
}

// Keys of a newly written parameters.xml, in load order (no folder setting).
std::vector<std::string> newFileKeys()
{
    std::vector<std::string> keys;
    ParameterLoadLists lists = gf_parameterLoadLists();
    for (auto* p : lists.checkBoxes)
        keys.push_back(p->name);
    for (auto* p : lists.hiddenInts)
        keys.push_back(p->name);
    for (auto* p : lists.editInts)
        keys.push_back(p->name);
    // Folder settings sit among the texts and are skipped, because an empty one gets no element. A
    // test that sets a folder has to insert its name itself.
    for (auto* p : lists.texts)
        if (!lf_isFolderParamName(p->name))
            keys.push_back(p->name);
    for (auto* p : lists.editTexts)
        keys.push_back(p->name);
    return keys;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

class ParametersFile : public SettingsFileTest {};

TEST_F(ParametersFile, FirstStartWritesEveryDefaultInLoadOrder)
{
    // Values changed in memory fall back to their defaults on a first start.
    LATERAL_RANGE.setValue(70);
    BLOCK_CALLSIGN.setValue("DLH4AB");
    lfolder2.setValue("D:\\Liveries");
    // No file exists yet, so this takes the first-start path rather than reading values.
    loadAll();

    const std::string golden = SETTINGS_GOLDEN_DIR;
    EXPECT_EQ(readFile(parametersFile()), readFile(golden + "/first_start_parameters.xml"));
    // Line ends and the temporary path are evened out so that the stored log fits every machine.
    // The parameters file is compared as it stands.
    std::string log = replaceAll(readFile(root() / "Log.txt"), "\r\n", "\n");
    log = replaceAll(log, parametersFile().string(), "<PARAMETERS>");
    EXPECT_EQ(log, readFile(golden + "/first_start_log.txt"));
    EXPECT_EQ(LATERAL_RANGE.value(), 40);
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
    EXPECT_EQ(lfolder2.value(), "");
    EXPECT_EQ(fileKeys().size(), 49U);
    // A missing file is not an unreadable one, so there is nothing to keep aside.
    EXPECT_FALSE(std::filesystem::exists(parametersFile().string() + ".unreadable"));
}

TEST_F(ParametersFile, EmptyRootGetsEverySettingAppended)
{
    // The file parses and has the right root, so the load goes through the normal reading path and
    // finds every element missing. The result must have the same names in the same order as a
    // newly written file.
    writeParameters("");
    loadAll();
    EXPECT_EQ(fileKeys(), newFileKeys());
    std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "from \"" + parametersFile().string() + "\""), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P3D_VERSION=5"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\"" + parametersFile().string() + "\" saved"), lines.end());
}

TEST_F(ParametersFile, LoadReadsValuesKeepsForeignElementsAndAddsMissingOnes)
{
    // Mixes the cases one load must handle: a name given twice, an unknown name, a number out of
    // range, ordinary values and many settings left out.
    writeParameters(
        "\t<parameter name=\"LOG\" value=\"false\" />\n"
        "\t<parameter name=\"SOMETHING_ELSE\" value=\"x\" />\n"
        "\t<parameter name=\"LOG\" value=\"true\" />\n"
        "\t<parameter name=\"MAX_LIVE\" value=\"-7\" />\n"
        "\t<parameter name=\"LATERAL_RANGE\" value=\"55\" />\n"
        "\t<parameter name=\"MAIN_WINDOW_X\" value=\"1200\" />\n"
        "\t<parameter name=\"BLOCK_CALLSIGN\" value=\"BAW12\" />\n");
    loadAll();
    // The first of the two LOG elements counts; the second says true.
    EXPECT_FALSE(LOG.value());
    // The file's -7 is raised to -1 on reading.
    EXPECT_EQ(MAX_LIVE.value(), -1);
    EXPECT_EQ(LATERAL_RANGE.value(), 55);
    EXPECT_EQ(g_mainWindow.MAIN_WINDOW_X.value(), 1200);
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "BAW12");

    std::vector<std::string> keys = fileKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "LOG"), 2);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "SOMETHING_ELSE"), 1);
    EXPECT_EQ(keys.size(), 49U + 2U);  // every setting, the foreign one and the second LOG
    EXPECT_EQ(fileValue("MAX_LIVE"), "-7");  // the file keeps its text; memory is clamped

    // A toggle updates the first LOG element.
    LOG.setValue(true);
    gf_saveBoolParam(LOG);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(parametersFile().c_str()));
    std::vector<std::string> logValues;
    for (pugi::xml_node node : doc.child("parameters").children("parameter"))
        if (std::string(node.attribute("name").value()) == "LOG")
            logValues.emplace_back(node.attribute("value").value());
    // The elements held false and true before the save. Had the second one been updated, the first
    // would still read false.
    EXPECT_EQ(logValues, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(fileValue("SOMETHING_ELSE"), "x");
}

TEST_F(ParametersFile, EmptyFolderSettingsAreRemovedAndSetOnesKept)
{
    // One folder with a value, one with an empty value and, through lfolder3, one with no element
    // at all.
    writeParameters(
        "\t<parameter name=\"lfolder2\" value=\"D:\\AI\\Liveries\" />\n"
        "\t<parameter name=\"lfolder5\" value=\"\" />\n"
        "\t<parameter name=\"afolder0\" value=\"E:\\Scenery\" />\n");
    loadAll();
    EXPECT_EQ(lfolder2.value(), "D:\\AI\\Liveries");
    EXPECT_EQ(afolder0.value(), "E:\\Scenery");
    std::vector<std::string> lines = logLines();
    // Compares whole lines, so "lfolder5=" cannot match inside a longer one.
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("lfolder2=D:\\AI\\Liveries"));
    EXPECT_TRUE(has("Parameter lfolder5 removed"));
    EXPECT_FALSE(has("lfolder5="));
    EXPECT_FALSE(has("lfolder3="));
    EXPECT_EQ(fileValue("lfolder2"), "D:\\AI\\Liveries");
    // The helper returns this marker when there is no element, which sets a removed setting apart
    // from one with an empty value.
    EXPECT_EQ(fileValue("lfolder5"), "<absent>");
    EXPECT_EQ(fileValue("lfolder3"), "<absent>");
}

class ParametersFileFixes : public SettingsFileTest {};

// Another root element: reading it would take every default, and appending `parameters` beside it
// would give a file with two roots; it is kept aside as an unreadable one instead.
TEST_F(ParametersFileFixes, AnotherRootElementCountsAsUnreadable)
{
    const std::string other = "<?xml version=\"1.0\"?>\n<settings>\n\t<parameter name=\"LOG\" value=\"false\" />\n</settings>\n";
    const std::string aside = parametersFile().string() + ".unreadable";
    writeFile(parametersFile(), other);
    loadAll();
    // The false in the other root is not taken over; LOG has its default.
    EXPECT_TRUE(LOG.value());
    EXPECT_EQ(readFile(aside), other);
    EXPECT_EQ(fileKeys(), newFileKeys());
    const std::vector<std::string> lines = logLines();
    // Fatal, because the lines below index up to 3.
    ASSERT_GE(lines.size(), 4U);
    EXPECT_NE(lines[2].find("its root element is not parameters"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], parametersFile().string() + " unreadable, default values taken:");

    // A single save meets the same file: one root, the whole current set, the copy kept once.
    std::filesystem::remove(aside);
    writeFile(parametersFile(), other);
    MAX_LIVE.setValue(12);
    // No load runs before this, so the save itself has to notice the wrong root, make the copy and
    // write the full set.
    gf_saveIntParam(MAX_LIVE);
    EXPECT_EQ(readFile(aside), other);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(parametersFile().c_str()));
    EXPECT_STREQ(doc.document_element().name(), "parameters");
    // A null sibling shows that the old root was replaced and not left beside the new one.
    EXPECT_FALSE(doc.document_element().next_sibling());
    EXPECT_EQ(fileValue("MAX_LIVE"), "12");
    EXPECT_EQ(fileKeys(), newFileKeys());
}

TEST_F(ParametersFileFixes, UnreadableFileIsKeptAsideBeforeDefaultsReplaceIt)
{
    // The parameter tag is never closed, so the text does not parse, though it begins like a
    // proper file.
    const std::string broken = "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"LOG\" value=\"false\"\n";
    writeFile(parametersFile(), broken);
    loadAll();
    const std::string aside = parametersFile().string() + ".unreadable";
    EXPECT_EQ(readFile(aside), broken);
    EXPECT_EQ(fileKeys(), newFileKeys());
    std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 4U);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[2].rfind("===> " + parametersFile().string() + " could not be read", 0), 0U) << lines[2];
    EXPECT_NE(lines[2].find(aside), std::string::npos);
    // The file was there: the log does not say it was not found.
    EXPECT_EQ(lines[3], parametersFile().string() + " unreadable, default values taken:");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

// Every broken file the user had stays somewhere; the same broken file twice gives one copy.
TEST_F(ParametersFileFixes, EachUnreadableFileIsKeptUnderTheFirstFreeName)
{
    // Copies are named with this text alone, then with 1, 2 and so on behind it.
    const std::string base = parametersFile().string() + ".unreadable";
    writeFile(parametersFile(), "first broken");
    loadAll();
    writeFile(parametersFile(), "second broken");
    // The first load replaced the broken file with a good one, so each round needs a new broken
    // text. The name without a number is taken now and this copy gets the 1.
    loadAll();
    EXPECT_EQ(readFile(base), "first broken");
    EXPECT_EQ(readFile(base + "1"), "second broken");

    writeFile(parametersFile(), "first broken");  // as the first copy: no new one
    loadAll();
    // The content equals that of the first copy, so the next number stays unused.
    EXPECT_FALSE(std::filesystem::exists(base + "2"));
    const std::vector<std::string> lines = logLines();
    // The log line must end with this name. A plain search would also accept the name with a
    // number behind it.
    const std::string named = "a copy of it is kept as " + base;  // the copy with the same bytes
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() >= named.size() && l.compare(l.size() - named.size(), named.size(), named) == 0;
    }));

    std::filesystem::remove(base);  // a gap is taken first
    // This parses but has the wrong root, so it counts as unreadable too. It arrives through a
    // single save, which picks names in the same way as a load.
    writeFile(parametersFile(), "<third/>");
    SIM_TIME.setValue(true);
    gf_saveBoolParam(SIM_TIME);
    EXPECT_EQ(readFile(base), "<third/>");
    // Filling the gap must not disturb the later copy.
    EXPECT_EQ(readFile(base + "1"), "second broken");
    EXPECT_FALSE(std::filesystem::exists(base + "2"));
    EXPECT_EQ(fileValue("SIM_TIME"), "true");
}

TEST_F(ParametersFile, SaveUpdatesOrAppendsOneSetting)
{
    // One setting has a value, one has an element without a value attribute, and SIM_INSTALL_PATH
    // is left out, so the three saves below each meet a different case.
    writeParameters(
        "\t<parameter name=\"LATERAL_RANGE\" value=\"40\" />\n"
        "\t<parameter name=\"DESTINATION\" />\n");
    LATERAL_RANGE.setValue(25);
    gf_saveIntParam(LATERAL_RANGE);
    gf_setStringParam(DESTINATION, "EGLL");          // element without value stays without
    gf_setStringParam(SIM_INSTALL_PATH, "C:\\P3D v5 & more");  // absent: appended, escaped
    EXPECT_EQ(fileValue("LATERAL_RANGE"), "25");
    EXPECT_EQ(fileValue("DESTINATION"), "");
    // The ampersand comes back unchanged, so escaping on write and unescaping on read cancel out.
    EXPECT_EQ(fileValue("SIM_INSTALL_PATH"), "C:\\P3D v5 & more");
    // The file holds just these three: saving into a readable file does not fill in the other
    // settings, as a load does.
    EXPECT_EQ(fileKeys(), (std::vector<std::string>{"LATERAL_RANGE", "DESTINATION", "SIM_INSTALL_PATH"}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"LATERAL_RANGE=25", "DESTINATION=EGLL",
                                                    "SIM_INSTALL_PATH=C:\\P3D v5 & more"}));
    // No temporary file may stay beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(parametersFile().string() + ".tmp"));
}

TEST_F(ParametersFile, SaveWithoutALoadableFileWritesTheWholeCurrentSet)
{
    // Missing file.
    LATERAL_RANGE.setValue(66);
    // These values differ from the defaults, so the checks below can tell the current set from a
    // default one.
    lfolder1.setValue("D:\\More liveries");
    SIM_TIME.setValue(true);
    gf_saveBoolParam(SIM_TIME);
    std::vector<std::string> expected = newFileKeys();
    // lfolder1 has a value and therefore gets an element. The folder settings come before
    // PROGRAM_INSTALL_PATH in load order, and with the other folders empty it lands directly in
    // front of that name.
    expected.insert(std::find(expected.begin(), expected.end(), "PROGRAM_INSTALL_PATH"), "lfolder1");
    EXPECT_EQ(fileKeys(), expected);
    EXPECT_EQ(fileValue("SIM_TIME"), "true");
    EXPECT_EQ(fileValue("LATERAL_RANGE"), "66");
    EXPECT_EQ(fileValue("lfolder1"), "D:\\More liveries");

    // A file that does not parse is kept aside first.
    writeFile(parametersFile(), "not xml at all");
    MAX_LIVE.setValue(12);
    gf_saveIntParam(MAX_LIVE);
    EXPECT_EQ(readFile(parametersFile().string() + ".unreadable"), "not xml at all");
    EXPECT_EQ(fileValue("MAX_LIVE"), "12");
    // Though MAX_LIVE alone was saved, the value from the first half is written again, since it
    // comes from memory and not from the broken file.
    EXPECT_EQ(fileValue("LATERAL_RANGE"), "66");
}

TEST_F(ParametersFile, FailedSaveIsLoggedAndKeepsTheValue)
{
    // Without the directory no file can be created in it, so the save has to fail.
    std::filesystem::remove_all(parametersFile().parent_path());
    WEEK.setValue(true);
    gf_saveBoolParam(WEEK);
    EXPECT_TRUE(WEEK.value());
    // The setting is logged before the write is tried, so its line appears even though the save
    // fails.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"WEEK=true", "saving xml did not work?"}));
}

TEST_F(ParametersFile, RemoveFromFile)
{
    writeParameters(
        "\t<parameter name=\"afolder3\" value=\"\" />\n"
        "\t<parameter name=\"LOG\" value=\"true\" />\n");
    // The result tells whether an element was there. afolder4 has none, which gives false and no
    // log line.
    EXPECT_TRUE(afolder3.removeFromFile());
    EXPECT_FALSE(afolder4.removeFromFile());
    EXPECT_EQ(fileKeys(), (std::vector<std::string>{"LOG"}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Parameter afolder3 removed"}));
    std::filesystem::remove(parametersFile());
    EXPECT_FALSE(afolder3.removeFromFile());
    // Removing from a missing file must not create one, unlike a save.
    EXPECT_FALSE(std::filesystem::exists(parametersFile()));
}

TEST(ParameterElements, PathAndHelpers)
{
    EXPECT_EQ(gf_paramXPath("LOG"), "/parameters/parameter[@name='LOG']");
    EXPECT_TRUE(lf_isFolderParamName("lfolder0"));
    // The folder test looks for the text anywhere in the name, not just at its start, and respects
    // letter case.
    EXPECT_TRUE(lf_isFolderParamName("xafolder"));
    EXPECT_FALSE(lf_isFolderParamName("LFOLDER1"));
    EXPECT_FALSE(lf_isFolderParamName("LOG"));

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("parameters");
    EXPECT_TRUE(gf_appendBoolParamNode(root, "A", false));
    EXPECT_TRUE(gf_appendIntParamNode(root, "B", -12));
    EXPECT_TRUE(gf_appendStringParamNode(root, "C", "x<y"));
    pugi::xml_node onDocument = doc;
    // A document handle also accepts the element, placing it beside the root.
    EXPECT_TRUE(gf_appendIntParamNode(onDocument, "D", 1));
    pugi::xml_node text = root.append_child(pugi::node_pcdata);
    // A text node cannot have children and a null node has no document behind it, so both appends
    // report false and change nothing.
    EXPECT_FALSE(gf_appendIntParamNode(text, "E", 1));
    pugi::xml_node none;
    EXPECT_FALSE(gf_appendBoolParamNode(none, "F", true));

    pugi::xml_node b = doc.select_node(gf_paramXPath("B").c_str()).node();
    // The attribute order is fixed, name first and value second, and shows in the written file.
    EXPECT_EQ(std::string(b.first_attribute().name()), "name");
    EXPECT_EQ(std::string(b.first_attribute().next_attribute().name()), "value");
    EXPECT_EQ(gf_intAttribute(b, "value"), -12);
    // A missing attribute and a null node both read as 0, so a caller cannot tell them from a
    // stored 0.
    EXPECT_EQ(gf_intAttribute(b, "missing"), 0);
    EXPECT_EQ(gf_intAttribute(pugi::xml_node(), "value"), 0);
    EXPECT_STREQ(doc.select_node(gf_paramXPath("A").c_str()).node().attribute("value").value(), "false");
    // The text is kept unescaped in memory; escaping takes place when the document is written.
    EXPECT_STREQ(doc.select_node(gf_paramXPath("C").c_str()).node().attribute("value").value(), "x<y");
}
