/*
 * Tests TSettings against the registry of a test machine. Each test builds a TSettings, which
 * loads from the settings key when it is constructed, changes it, and then checks either the raw
 * registry strings through Stored or what a fresh TSettings loads. Values reach the registry
 * through Save, SaveDownloaded, throttled AddDownloaded calls or the destructor, while a ReadOnly
 * copy loads but writes nothing. Everything is stored as text, so the load path must turn
 * malformed or out-of-range text back into defaults. Two tests drive one object from several
 * threads to check that the byte counter and the remote proxy change as a whole.
 */
#include "identity/Settings.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::identity {
namespace {

using platform::HKEY_LOCAL_MACHINE;

class SettingsTest : public test::MachineTest
{
protected:
    // Returns "(missing)" both when the key is absent and when the value cannot be read, so a test
    // can tell a value that was never written from one stored as an empty string.
    std::string Stored(const std::string& name)
    {
        const auto key = machine().Registry().Open(HKEY_LOCAL_MACHINE, SettingsKeyPath);
        std::string value;
        if (!key || key->GetString(name, value) != platform::RegRead::Ok)
            return "(missing)";
        return value;
    }
    void Store(const std::string& name, const std::string& value)
    {
        // Create makes the key when it does not exist yet, so a value can be seeded before any
        // TSettings runs; a failing ASSERT here returns from this helper only, not from the test
        // that called it.
        ASSERT_TRUE(machine().Registry().Create(HKEY_LOCAL_MACHINE, SettingsKeyPath)->SetString(name, value));
    }
};

TEST_F(SettingsTest, AMissingKeyLoadsEveryDefault)
{
    // No key exists yet, so every getter reports its built-in default.
    const TSettings settings;
    EXPECT_EQ(settings.LocalProxyPort(), 5287);
    EXPECT_EQ(settings.RemoteProxyHost(), "");
    EXPECT_EQ(settings.RemoteProxyPort(), 8080);
    EXPECT_EQ(settings.RemoteProxyType(), 0);
    EXPECT_EQ(settings.RemoteProxyID(), 0);
    EXPECT_EQ(settings.Downloaded(), 0u);
    EXPECT_FALSE(settings.IPConcealStatus());
    EXPECT_TRUE(settings.BlackList().empty());
    EXPECT_TRUE(settings.Custom().empty());
    EXPECT_EQ(settings.ProxyUsername(), "");
    // The home page and the update server come from the machine configuration rather than from
    // constants; the update server gets "/downloads/vcs" appended.
    EXPECT_EQ(settings.HomePage(), machine().Config().supportHomePage);
    EXPECT_EQ(settings.UpdateServer(), machine().Config().updateServer + "/downloads/vcs");
}

TEST_F(SettingsTest, SaveWritesDecimalTextAndTheCustomSubkey)
{
    {
        // The inner block ends the object's life before the checks, so what is read below is only
        // what reached the registry.
        TSettings settings;
        settings.SetLocalProxyPort(6000);
        settings.SetRemoteProxy({RemoteProxyPublic, "proxy.example", 3128, "ann", "secret"});
        settings.SetRemoteProxyID(42);
        settings.SetBlackList({"ads.", "tracker"});
        settings.SetIPConcealStatus(true);
        settings.SetCustomValue("UseProxyIE", "1");
        settings.SetCustomValue("ProxyServerIE", "localhost:6000");
        settings.SetCustomValue("useproxyie", "0"); // same entry, any case
        settings.SetDownloaded(1234567890123ull);
        ASSERT_TRUE(settings.Save());
    }
    // Each value is stored as decimal text or plain text: RemoteProxyPublic appears as "1", the
    // blacklist entries are joined with CRLF, and the flag is written as "True".
    const std::pair<const char*, const char*> expected[] = {
        {"LocalProxyPort", "6000"},
        {"RemoteProxyHost", "proxy.example"},
        {"RemoteProxyPort", "3128"},
        {"RemoteProxyType", "1"},
        {"RemoteProxyID", "42"},
        {"Downloaded", "1234567890123"},
        {"BlackList", "ads.\r\ntracker"},
        {"IPConcealStatus", "True"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored(name), value) << "value: " << name;
    // Custom values live in a "Custom" subkey below the settings key rather than beside the other
    // values.
    const auto custom = machine().Registry().Open(HKEY_LOCAL_MACHINE, std::string(SettingsKeyPath) + "\\Custom");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->ValueNames(), (std::vector<std::string>{"UseProxyIE", "ProxyServerIE"}));

    const TSettings loaded;
    EXPECT_EQ(loaded.LocalProxyPort(), 6000);
    EXPECT_EQ(loaded.RemoteProxyType(), RemoteProxyPublic);
    EXPECT_EQ(loaded.RemoteProxyHost(), "proxy.example");
    EXPECT_EQ(loaded.RemoteProxyPort(), 3128);
    EXPECT_EQ(loaded.RemoteProxyID(), 42);
    EXPECT_EQ(loaded.Downloaded(), 1234567890123ull);
    EXPECT_EQ(loaded.BlackList(), (std::vector<std::string>{"ads.", "tracker"}));
    EXPECT_TRUE(loaded.IPConcealStatus());
    // The lookup ignores case as well, so "USEPROXYIE" finds the entry whose value was last set to
    // "0".
    EXPECT_EQ(loaded.CustomValue("USEPROXYIE"), "0");
    EXPECT_EQ(loaded.CustomValue("ProxyServerIE"), "localhost:6000");
    EXPECT_EQ(loaded.ProxyUsername(), "") << "the login is held in memory only";
    EXPECT_EQ(loaded.ProxyPassword(), "");
}

TEST_F(SettingsTest, DestroyingTheObjectSavesIt)
{
    {
        // Save is never called here, so only the destructor can have written the host.
        TSettings settings;
        settings.SetRemoteProxyHost("kept.example");
    }
    EXPECT_EQ(Stored("RemoteProxyHost"), "kept.example");
}

TEST_F(SettingsTest, AReadOnlyCopyLoadsButNeverWrites)
{
    // Missing key: nothing is created, whatever the copy is asked to do.
    {
        // A ReadOnly copy still accepts changes in memory, but Save and SaveDownloaded report
        // failure.
        TSettings settings(TSettingsAccess::ReadOnly);
        EXPECT_EQ(settings.LocalProxyPort(), 5287);
        settings.SetRemoteProxyHost("changed.example");
        settings.AddDownloaded(100); // the first add would write the counter
        EXPECT_FALSE(settings.Save());
        EXPECT_FALSE(settings.SaveDownloaded());
    }
    // Not even the key is created, so nothing at all reaches the registry.
    EXPECT_FALSE(machine().Registry().Open(HKEY_LOCAL_MACHINE, SettingsKeyPath));

    // A stored value is read, and left as it was.
    Store("RemoteProxyHost", "stored.example");
    {
        TSettings settings(TSettingsAccess::ReadOnly);
        EXPECT_EQ(settings.RemoteProxyHost(), "stored.example");
        settings.SetRemoteProxyHost("changed.example");
    }
    EXPECT_EQ(Stored("RemoteProxyHost"), "stored.example");
    // A ReadOnly copy writes no defaults either: values that were never stored stay absent.
    EXPECT_EQ(Stored("LocalProxyPort"), "(missing)");
    EXPECT_EQ(Stored("Downloaded"), "(missing)");
}

TEST_F(SettingsTest, AStoredPortOutsideOneTo65535LoadsAsTheDefault)
{
    struct Case
    {
        const char* stored;
        std::uint16_t local;
        std::uint16_t remote;
    };
    // Only whole decimal text from 1 to 65535 loads as itself; anything else, whether signed,
    // padded, empty, with trailing characters or too large, gives each port its own default (5287
    // local, 8080 remote).
    const Case cases[] = {
        {"1", 1, 1},
        {"65535", 65535, 65535},
        {"0", 5287, 8080},
        {"65536", 5287, 8080}, // its low 16 bits would be 0
        {"70000", 5287, 8080}, // its low 16 bits would be 4464
        {"-1", 5287, 8080},
        {"80x", 5287, 8080},
        {" 80", 5287, 8080},
        {"", 5287, 8080},
        {"99999999999999999999", 5287, 8080},
    };
    for (const Case& c : cases) {
        Store("LocalProxyPort", c.stored);
        Store("RemoteProxyPort", c.stored);
        // A new object for each case, so it loads the text just stored rather than a value held
        // from the previous case.
        const TSettings settings;
        EXPECT_EQ(settings.LocalProxyPort(), c.local) << "case: \"" << c.stored << "\"";
        EXPECT_EQ(settings.RemoteProxyPort(), c.remote) << "case: \"" << c.stored << "\"";
    }
}

TEST_F(SettingsTest, BadNumbersLoadAsTheirDefaults)
{
    // Each field has its own parse rule: text that is not a number, a number with trailing
    // characters, or a negative counter gives the default, and the flag accepts only its own
    // stored form, so "yes" reads as false.
    Store("RemoteProxyType", "premium");
    Store("RemoteProxyID", "12abc");
    Store("Downloaded", "-5");
    Store("IPConcealStatus", "yes");
    const TSettings settings;
    EXPECT_EQ(settings.RemoteProxyType(), 0);
    EXPECT_EQ(settings.RemoteProxyID(), 0);
    EXPECT_EQ(settings.Downloaded(), 0u);
    EXPECT_FALSE(settings.IPConcealStatus());
}

TEST_F(SettingsTest, TheBlacklistLoadsFromAnyLineBreak)
{
    // CRLF, LF and CR each end an entry, and the trailing CRLF adds no empty last entry.
    Store("BlackList", "a\r\nb\nc\rd\r\n");
    const TSettings settings;
    EXPECT_EQ(settings.BlackList(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(SettingsTest, IsBlacklistedMatchesSubstringsCaseSensitively)
{
    TSettings settings;
    // The downloaded blacklist may hold empty and blank lines: they never match.
    settings.SetBlackList({"", "  ", "\t", "doubleclick.net", "/ads/"});
    struct Case
    {
        const char* target;
        bool blacklisted;
    };
    // A target is blacklisted when it contains an entry as an exact, case-sensitive substring; an
    // empty target never matches.
    const Case cases[] = {
        {"http://ad.doubleclick.net/x", true},
        {"http://example.org/ads/banner.gif", true},
        {"http://AD.DOUBLECLICK.NET/x", false},
        {"http://example.org/", false},
        {"http://example.org/a b", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.IsBlacklisted(c.target), c.blacklisted) << "case: " << c.target;

    // Even an empty target against a list holding only an empty entry is not blacklisted.
    settings.SetBlackList({""});
    EXPECT_FALSE(settings.IsBlacklisted(""));
}

TEST_F(SettingsTest, AddDownloadedWritesAtMostEveryFiveSeconds)
{
    // The first add is written at once, and later adds only once more than five seconds have
    // passed since the last write: 100 is written, 150 stays in memory, 151 at five seconds is
    // still held, and 152 at six seconds is written.
    TSettings settings;
    settings.AddDownloaded(100); // never written before: written now
    EXPECT_EQ(Stored("Downloaded"), "100");
    settings.AddDownloaded(50);
    EXPECT_EQ(Stored("Downloaded"), "100");
    machine().Clock().Advance(5);
    settings.AddDownloaded(1); // exactly 5 seconds later: not yet
    EXPECT_EQ(Stored("Downloaded"), "100");
    machine().Clock().Advance(1);
    settings.AddDownloaded(1);
    EXPECT_EQ(Stored("Downloaded"), "152");
    EXPECT_EQ(settings.Downloaded(), 152u);
    // SaveDownloaded writes the counter straight away, whatever time has passed since the last
    // write.
    ASSERT_TRUE(settings.SaveDownloaded());
    EXPECT_EQ(Stored("Downloaded"), "152");
    EXPECT_EQ(Stored("LocalProxyPort"), "(missing)") << "SaveDownloaded writes Downloaded alone";
}

TEST_F(SettingsTest, ConcurrentAddsLoseNoByte)
{
    TSettings settings;
    std::vector<std::thread> threads;
    // Four threads each add 3 a thousand times, so 4 × 1000 × 3 = 12000; a lost update would leave
    // the total lower.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                settings.AddDownloaded(3);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(settings.Downloaded(), 12000u);
    ASSERT_TRUE(settings.SaveDownloaded());
    EXPECT_EQ(Stored("Downloaded"), "12000");
}

TEST_F(SettingsTest, TheRemoteProxyIsCopiedAsAWhole)
{
    TSettings settings;
    const TRemoteProxy premium{RemoteProxyPremium, "a.example", 1111, "ann", "pw-a"};
    const TRemoteProxy open{RemoteProxyPublic, "b.example", 2222, "", ""};
    std::atomic<bool> stop{false};
    // The writer alternates between two complete proxies until the reader has finished.
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            settings.SetRemoteProxy(i % 2 ? premium : open);
    });
    for (int i = 0; i < 20000; ++i) {
        const TRemoteProxy seen = settings.RemoteProxy();
        // A torn read, such as the host of one proxy with the port of the other, matches neither
        // value; TRemoteProxy{} is accepted as well.
        ASSERT_TRUE(seen == premium || seen == open || seen == TRemoteProxy{}) << seen.Host << ":" << seen.Port;
    }
    stop = true;
    writer.join();
}

} // namespace
} // namespace lumexa::identity
