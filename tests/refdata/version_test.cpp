#include "refdata/downloads.h"
#include "refdata/version.h"

#include "foundation/errors.h"
#include "platform/zip/zip_writer.h"
#include "tests/refdata/refdata_fixture.h"
#include "tools/distserver/dist_server.h"

TEST(VersionParse, TextAndJsonForms)
{
    struct Case {
        const char* text;
        Version expected;
    };
    const Case cases[] = {
        {"10.9.3", {10, 9, 3}},
        {"10-9-3", {10, 9, 3}},   // any character between the numbers
        {"12345", {1, 3, 5}},
        {"10.9", {0, 0, 0}},
        {"1.2.3.4", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"garbage", {0, 0, 0}},
        {R"({"major":11,"minor":0,"patch":2})", {11, 0, 2}},
        {R"({"major":11})", {11, 0, 0}},
        {R"({"major":"11","minor":1,"patch":1})", {0, 0, 0}},
        {R"({"major":11.7,"minor":1,"patch":"x"})", {11, 1, 0}},
        {"[1,2,3]", {0, 0, 0}},
        {"99999999999.1.1", {0, 0, 0}},
        {"1.99999999999.1", {1, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_parseVersion(c.text), c.expected) << c.text;
}

TEST(VersionParse, OrderIsNumericAndTextHasNoLeadingZeros)
{
    EXPECT_GT(gf_parseVersion("10.10.0"), g_programVersion);
    EXPECT_FALSE(gf_parseVersion("10.9.3") > g_programVersion);
    EXPECT_LT(gf_parseVersion("9.99.99"), g_programVersion);
    EXPECT_LT((Version{-1, 5, 5}), (Version{0, 0, 0}));
    EXPECT_EQ(g_programVersion.toString(), "10.9.3");
    EXPECT_EQ(gf_parseVersion("010.09.003").text(), "10.9.3");
}

class UpdateCheckTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories("served/release");
        m_server = std::make_unique<distserver::DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
    }
    void TearDown() override
    {
        m_server->stop();
        gf_setDownloadBase("");
        TempWorkFolder::TearDown();
    }
    void versionFile(const std::string& text) { spit("served/release/version_P3D.json", text); }
    std::string check()
    {
        try {
            gf_checkForUpdate();
        } catch (const zor::UserErrorException& e) {
            return e.what();
        }
        return "";
    }
    distserver::DistServer& server() { return *m_server; }

private:
    std::unique_ptr<distserver::DistServer> m_server;
};

TEST_F(UpdateCheckTest, SameOrOlderVersionDoesNothing)
{
    for (const char* text : {"10.9.3\n", "9.99.99", R"({"major":10,"minor":9,"patch":2})"}) {
        versionFile(text);
        EXPECT_EQ(check(), "") << text;
        EXPECT_FALSE(std::filesystem::exists("version.json"));
    }
    for (const auto& r : server().requests())
        EXPECT_EQ(r, "release/version_P3D.json");
    EXPECT_EQ(logText().find("===> "), std::string::npos);
}

TEST_F(UpdateCheckTest, UnreadableVersionFileWarnsAndGoesOn)
{
    EXPECT_EQ(check(), "");  // none on the server
    EXPECT_TRUE(logHas("===> Program Version file not found?"));
    versionFile("{\n\"major\": 11, \"minor\": 0, \"patch\": 0\n}\n");  // only the first line counts
    EXPECT_EQ(check(), "");
    EXPECT_EQ(server().requests().size(), 2u);
}

TEST_F(UpdateCheckTest, NewerVersionUnpacksTheLastInstallerEntry)
{
    versionFile("10.9.4\r\n");  // CRLF does not hide the version
    ASSERT_TRUE(tvnk::zip::writeArchive("served/release/setup_TVNK_P3D_d_v10.9.4.zip",
                                        {{"first.exe", "MZ-first"}, {"bin/", ""}, {"second.exe", "MZ-second"}}));
    const std::string what = check();
    const auto exe = std::filesystem::current_path() / "install_new_version.exe";
    EXPECT_EQ(what, "New version 10.9.4 available. Exit here, and run as administrator:   \"" + exe.string() + "\"");
    EXPECT_EQ(slurp("install_new_version.exe"), "MZ-second");
    EXPECT_FALSE(std::filesystem::exists("setup_TVNK_P3D_d_v10.9.4.zip"));
    EXPECT_TRUE(logHas("downloaded setup_TVNK_P3D_d_v10.9.4.zip"));
    EXPECT_TRUE(logHas("setup_TVNK_P3D_d_v10.9.4.zip unzipped to install_new_version.exe"));
}

TEST_F(UpdateCheckTest, MissingInstallerSetsBothStatusLines)
{
    versionFile(R"({"major":11,"minor":0,"patch":2})");
    EXPECT_EQ(check(), "");
    const std::string log = logText();
    const auto first = log.find("Downloading program installer file version 11.0.2 failed");
    const auto second = log.find("The downloading/unzipping of the new version failed? Try manually via Quarnel website");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_FALSE(std::filesystem::exists("install_new_version.exe"));
}

TEST_F(UpdateCheckTest, ArchiveWithoutInstallerIsAFailure)
{
    versionFile("10.10.0");
    for (const auto& entries : {std::vector<tvnk::zip::WriteEntry>{}, std::vector<tvnk::zip::WriteEntry>{{"setup/", ""}}}) {
        ASSERT_TRUE(tvnk::zip::writeArchive("served/release/setup_TVNK_P3D_d_v10.10.0.zip", entries));
        EXPECT_EQ(check(), "");
        EXPECT_FALSE(std::filesystem::exists("install_new_version.exe"));
    }
    spit("served/release/setup_TVNK_P3D_d_v10.10.0.zip", "not a zip");
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(logHas("===> could not open setup_TVNK_P3D_d_v10.10.0.zip"));
    EXPECT_TRUE(logHas("The downloading/unzipping of the new version failed? Try manually via Quarnel website"));
}
