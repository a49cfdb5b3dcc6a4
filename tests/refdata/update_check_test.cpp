/*
 * Runs gf_checkForUpdate against a local server that serves a folder of the test, and checks what
 * it requests, logs, leaves on disk and throws. A test puts a version file on the server and calls
 * check(), which turns a UserErrorException into its text and a normal return into an empty
 * string. The server has to run before its base URL is handed to gf_setDownloadBase.
 */
#include "refdata/downloads.h"
#include "refdata/version.h"

#include "foundation/errors.h"
#include "platform/zip/zip_writer.h"
#include "tests/support/temp_work_folder.h"
#include "tools/distserver/dist_server.h"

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
        // The download base outlives the test, so it is cleared once the server behind it has
        // stopped.
        m_server->stop();
        gf_setDownloadBase("");
        TempWorkFolder::TearDown();
    }
    void versionFile(const std::string& text) { spit("served/release/version_P3D.json", text); }
    // An exception of another type is not caught here and fails the test.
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
    // The running version is 10.9.3, so these are equal, lower by major number (9 before 10,
    // whatever follows) and lower by patch number.
    for (const char* text : {"10.9.3\n", "9.99.99", R"({"major":10,"minor":9,"patch":2})"}) {
        versionFile(text);
        EXPECT_EQ(check(), "") << text;
        EXPECT_FALSE(std::filesystem::exists("version.json"));
    }
    // No installer is requested when the version is not newer.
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
    // Two checks make two requests, so the 11 on the second line did not lead to a third one for
    // the installer.
    EXPECT_EQ(server().requests().size(), 2u);
}

TEST_F(UpdateCheckTest, NewerVersionUnpacksTheLastInstallerEntry)
{
    versionFile("10.9.4\r\n");  // CRLF does not hide the version
    // With two files and a folder entry between them, the last file is the one unpacked.
    ASSERT_TRUE(tvnk::zip::writeArchive("served/release/setup_TVNK_P3D_d_v10.9.4.zip",
                                        {{"first.exe", "MZ-first"}, {"bin/", ""}, {"second.exe", "MZ-second"}}));
    // Success ends in an exception too, because the user has to leave the program and run the
    // installer.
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
    // The server has no installer for 11.0.2. The line naming the failed download must come before
    // the general advice.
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
    // Neither an archive without entries nor one with just a folder gives a file to unpack.
    // 10.10.0 counts as newer than 10.9.3 because 10 is greater than 9 as a number.
    for (const auto& entries : {std::vector<tvnk::zip::WriteEntry>{}, std::vector<tvnk::zip::WriteEntry>{{"setup/", ""}}}) {
        ASSERT_TRUE(tvnk::zip::writeArchive("served/release/setup_TVNK_P3D_d_v10.10.0.zip", entries));
        EXPECT_EQ(check(), "");
        EXPECT_FALSE(std::filesystem::exists("install_new_version.exe"));
    }
    // This replaces the archive under the same name, so now opening it fails instead of finding an
    // installer in it.
    spit("served/release/setup_TVNK_P3D_d_v10.10.0.zip", "not a zip");
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(logHas("===> could not open setup_TVNK_P3D_d_v10.10.0.zip"));
    EXPECT_TRUE(logHas("The downloading/unzipping of the new version failed? Try manually via Quarnel website"));
}
