#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProxyTestSupport.h"
#include "cleaners/ProfilesFinder.h"
#include "identity/Proxifier.h"
#include "identity/Settings.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

// The IP concealer with the real Firefox of this host: a profile selected for cleaning is pointed
// at the local proxy while the concealer is on and gets its own settings back when it goes off.
// Nothing leaves the machine: Firefox runs with MOZ_DISABLE_NONLOCAL_CONNECTIONS, the page is on
// loopback, and the local proxy's upstream is a small proxy of the test that answers itself.
namespace lumexa::test {

namespace {

constexpr const char* Firefox = "/usr/bin/firefox-esr";

bool HasText(const std::vector<std::string>& requests, const std::string& text)
{
    return std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
        return request.find(text) != std::string::npos;
    });
}

} // namespace

class FirefoxProxyTest : public MachineTest
{
protected:
    // Loads `url` in a headless Firefox on the profile and waits until it has quit.
    TRunResult Visit(const std::string& profile, const std::string& url)
    {
        const std::string home = tempDir().Path() + "/home";
        std::filesystem::create_directories(home);
        return RunProgram({"env",
                           "HOME=" + home,
                           "MOZ_DISABLE_NONLOCAL_CONNECTIONS=1",
                           "timeout",
                           "120",
                           Firefox,
                           "--headless",
                           "--no-remote",
                           "--profile",
                           profile,
                           "--screenshot",
                           tempDir().Path() + "/shot.png",
                           url});
    }
};

TEST_F(FirefoxProxyTest, ARealFirefoxGoesThroughTheLocalProxyOnlyWhileTheConcealerIsOn)
{
    if (!std::filesystem::exists(Firefox))
        GTEST_SKIP() << "firefox-esr is not installed (scripts/check-firefox-proxy installs it and runs this test)";

    TRecordingServer origin("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 6\r\n"
                            "Connection: close\r\n\r\ndirect");
    TRecordingServer upstream("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 7\r\n"
                              "Connection: close\r\n\r\nproxied");

    // A host profile under Z:, selected for cleaning. Firefox sends loopback addresses to a proxy
    // only with this preference, which user.js gives it (a prefs.js line would be stripped).
    const std::string profile = tempDir().Path() + "/mozilla/firefox/test.default";
    std::string onZ = "Z:" + profile;
    std::replace(onZ.begin(), onZ.end(), '/', '\\');
    WriteFile(onZ + "\\user.js",
              "user_pref(\"network.proxy.allow_hijacking_localhost\", true);\n"
              "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n");
    WriteFile(onZ + "\\prefs.js", "user_pref(\"browser.startup.page\", 0);\n");
    const auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, cleaners::FireFoxProfilesKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetString("test.default", onZ + ",1"));

    identity::TSettings settings;
    settings.SetLocalProxyPort(FreePort());
    settings.SetRemoteProxy({identity::RemoteProxyPublic, "127.0.0.1", upstream.Port(), "", ""});
    {
        identity::TProxifier concealer(settings);
        ASSERT_TRUE(concealer.SetActive(true));
        ASSERT_TRUE(concealer.Tracker().Find("firefox")->PointsAtLocalProxy());
        const TRunResult on = Visit(profile, origin.Url("/while-on"));
        EXPECT_EQ(on.exitCode, 0) << on.err;
        EXPECT_TRUE(HasText(upstream.Requests(), "/while-on")) << "the page went through the local proxy";
        EXPECT_FALSE(HasText(origin.Requests(), "/while-on"));
        EXPECT_GT(settings.Downloaded(), 0u);
        ASSERT_TRUE(concealer.SetActive(false));
    }
    // Off: the profile is its own again; Firefox goes straight to the page.
    const std::string prefs = ReadFile(onZ + "\\prefs.js");
    EXPECT_EQ(prefs.find("network.proxy.http\", \"localhost\""), std::string::npos) << prefs;
    const TRunResult off = Visit(profile, origin.Url("/while-off"));
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_TRUE(HasText(origin.Requests(), "/while-off"));
    EXPECT_FALSE(HasText(upstream.Requests(), "/while-off"));
}

} // namespace lumexa::test
