// Finding and reading the RealTraffic licence file.
#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "realtraffic/rt_licence.h"
#include "shell/app_entry.h"
#include "tests/realtraffic/rt_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks which of two licence files gf_readRtLicense uses, the application's own or the one in the
// working folder, and which code it throws when neither gives a usable licence. The fixture points
// XDG_CONFIG_HOME into the test's own folder, so writeA() and writeB() can lay out both files;
// readCode() then runs the read and turns its outcome into a number. After a success the licence
// is in g_rtLicense. The secret must stay out of the log and the error text.
const char* const kSecret = "S3CR3T-LIC-7781";

class RtLicence : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) m_oldConfig = old;
        setenv("XDG_CONFIG_HOME", (env.dir / "config").c_str(), 1);
        fs::create_directories(env.dir / "config");
    }
    void TearDown() override
    {
        // No stored value means the variable did not exist before, so it is removed: an empty
        // variable is not the same as none.
        if (m_oldConfig) setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    fs::path appFile() const { return gf_appDataFolder() / "InsideSystems" / "RealTraffic.lic"; }
    void writeA(const std::string& text)
    {
        fs::create_directories(appFile().parent_path());
        tvnk_test::writeBytes(appFile(), text);
    }
    void writeB(const std::string& text) { tvnk_test::writeBytes(env.dir / "RealTraffic.lic", text); }
    static std::string lic(const std::string& licence) { return "{\"License\":\"" + licence + "\",\"Name\":\"x\"}\n"; }

    // The code of the exception gf_readRtLicense throws, 0 when none; its text in what.
    int readCode(std::string& what)
    {
        try {
            gf_readRtLicense();
            return 0;
        } catch (const zor::UserErrorException& e) {
            what = e.what();
            // The text starts with the code, and atoi stops at the first character that is no
            // digit. Other exception types pass through and fail the test.
            return std::atoi(what.c_str());
        }
    }

    rt_test::Env env;
    std::optional<std::string> m_oldConfig;
};

TEST_F(RtLicence, TakenFromTheWorkingFolderWhenTheAppHasNone)
{
    writeB(lic(kSecret));
    std::string what;
    EXPECT_EQ(readCode(what), 0);
    EXPECT_EQ(g_rtLicense, kSecret);
    EXPECT_NE(env.log().find("Your RealTraffic license was taken from \"RealTraffic.lic\""), std::string::npos);
    EXPECT_EQ(env.log().find(kSecret), std::string::npos);
}

TEST_F(RtLicence, TheAppsFileWinsAndConflictsAreReported)
{
    struct Case {
        const char* name;
        // nullopt leaves the file out, an empty string creates a file without content; in the
        // working folder these give 899 and 901.
        std::optional<std::string> a, b;
        int code;
        std::string licence;
    };
    // The template text is ignored in the working folder, but in the application's file it still
    // conflicts with L2 and gives 900; alone there it gives 899.
    const Case cases[] = {
        {"same licence in both", lic("L1"), lic("L1"), 0, "L1"},
        {"working folder holds the template", lic("L1"), lic("fill in your license here"), 0, "L1"},
        {"two different licences", lic("L1"), lic("L2"), 900, ""},
        {"app holds the template, here a licence", lic("fill in your license here"), lic("L2"), 900, ""},
        {"app's licence empty: here not read", lic(""), lic("L2"), 899, ""},
        {"app only, with the template", lic("fill in your license here"), std::nullopt, 899, ""},
        {"neither file", std::nullopt, std::nullopt, 899, ""},
        {"licence null reads as ?", std::nullopt, std::string("{\"License\":null}"), 0, "?"},
        {"licence missing reads as ?", std::nullopt, std::string("{\"Name\":\"x\"}"), 0, "?"},
        {"licence is a number", std::nullopt, std::string("{\"License\":5}"), 901, ""},
        {"pretty-printed over lines", std::nullopt, std::string("{\n \"License\": \"L3\"\n}\n"), 901, ""},
        {"empty file", std::nullopt, std::string(""), 901, ""},
        {"CRLF line end", std::nullopt, std::string("{\"License\":\"L4\"}\r\nrest\r\n"), 0, "L4"},
    };
    for (const Case& k : cases) {
        // The previous row's files must go first; removing a file that does not exist is no error.
        fs::remove(appFile());
        fs::remove(env.dir / "RealTraffic.lic");
        if (k.a) writeA(*k.a);
        if (k.b) writeB(*k.b);
        std::string what;
        EXPECT_EQ(readCode(what), k.code) << k.name << ": " << what;
        if (k.code == 0) {
            EXPECT_EQ(g_rtLicense, k.licence) << k.name;
        }
    }
    const std::string log = env.log();
    EXPECT_NE(log.find("Two different RT licenses found:"), std::string::npos);
    EXPECT_NE(log.find("\"" + appFile().string() + "\""), std::string::npos);
    EXPECT_EQ(log.find("L2"), std::string::npos);
}

TEST_F(RtLicence, AParseErrorNeverQuotesTheFile)
{
    // A JSON parse error usually quotes the last text read, which here is the unfinished licence
    // string, so the message has to be cut before it is passed on.
    writeB(std::string("{\"License\":\"") + kSecret);  // no closing quote
    std::string what;
    EXPECT_EQ(readCode(what), 901);
    EXPECT_EQ(what.find(kSecret), std::string::npos) << what;
    EXPECT_NE(what.find("no license found in RealTraffic.lic "), std::string::npos) << what;
    EXPECT_NE(what.find("parse_error"), std::string::npos) << what;
}

TEST_F(RtLicence, AnUnreadableAppFileReadsAsEmpty)
{
    writeA(lic("L1"));
    writeB(lic("L2"));
    fs::permissions(appFile(), fs::perms::none);
    if (std::ifstream(appFile()).is_open()) GTEST_SKIP() << "running with rights that read any file";
    std::string what;
    // Same code as for an empty licence in the application's file: the readable L2 does not step
    // in, and it is not a 900 conflict either.
    EXPECT_EQ(readCode(what), 899);
    fs::permissions(appFile(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
