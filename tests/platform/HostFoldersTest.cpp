/*
 * Tests how a machine publishes the host user's cache, config, data and home folders to its shell
 * as LUMEXA_HOST_* variables in Windows path form. The fixture makes home folders under a
 * temporary directory, creates numbered machines there, and filters each machine's shell
 * environment down to the LUMEXA_HOST_ names. ScopedVariable lets a test set or clear process
 * variables such as HOME and XDG_*_HOME for its own duration only. The cases cover a home named in
 * the options, the process's own home with its XDG variables, missing folders, a machine without a
 * host drive, a linked home, and validation of the home kept in machine.ini.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Machine.h"
#include "platform/Shell.h"
#include "support/TempDir.h"

namespace lumexa::platform {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, removes) a variable of this process and puts the old value back after.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        // The old value is read before anything changes so the destructor can restore it; if the
        // variable was unset, m_old stays empty and the destructor unsets it again.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    // Copying is deleted so two objects never restore the same variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class HostFoldersTest : public ::testing::Test
{
protected:
    // A host home under the test's folder, with the folders named in `folders` made in it.
    std::string MakeHome(const std::string& name, std::initializer_list<const char*> folders)
    {
        const std::string home = m_dir / name;
        fs::create_directories(home);
        for (const char* folder : folders)
            fs::create_directories(home + "/" + folder);
        // Canonical resolves links and dot parts, so expected values are built from the real
        // absolute folder.
        return fs::canonical(home).string();
    }

    std::shared_ptr<Machine> Create(const std::string& hostHome, bool withHostDrive = true)
    {
        CreateOptions options;
        // 16ull << 20 is 16,777,216; the ull suffix keeps the shift in 64 bits.
        options.driveCapacity = 16ull << 20;
        options.hostHome = hostHome;
        options.withHostDrive = withHostDrive;
        // m_machines is incremented first, so each call gets a fresh folder named machine1,
        // machine2 and so on; the validation test relies on machine1 being the first one made.
        auto created = Machine::Create(m_dir / ("machine" + std::to_string(++m_machines)), options);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in void
        // functions, so callers check the returned pointer for null.
        EXPECT_TRUE(created) << created.ErrorMessage();
        return created ? std::move(created).Value() : nullptr;
    }

    static std::map<std::string, std::string> HostVariables(Machine& machine)
    {
        std::map<std::string, std::string> found;
        // Only LUMEXA_HOST_ names are kept, and the std::map orders them by name, so comparisons
        // do not depend on environment order.
        for (const auto& [name, value] : machine.Shell().Environment())
            if (name.starts_with("LUMEXA_HOST_"))
                found[name] = value;
        return found;
    }

    test::TempDir m_dir;
    int m_machines = 0;
};

TEST_F(HostFoldersTest, ANamedHomeGivesItsOwnFoldersAndNeverTheProcessXdgFolders)
{
    const std::string home = MakeHome("ann", {".cache", ".config", ".local/share"});
    const std::string elsewhere = MakeHome("elsewhere", {"cache", "config", "data"});
    const ScopedVariable cache("XDG_CACHE_HOME", elsewhere + "/cache");
    const ScopedVariable config("XDG_CONFIG_HOME", elsewhere + "/config");
    const ScopedVariable data("XDG_DATA_HOME", elsewhere + "/data");
    auto machine = Create(home);
    ASSERT_TRUE(machine);

    // z is the Windows form of the home, and each expected folder is z plus a backslash suffix.
    const std::string z = test::WindowsPathOf(home);
    EXPECT_EQ(HostVariables(*machine),
              (std::map<std::string, std::string>{{"LUMEXA_HOST_CACHE", z + "\\.cache"},
                                                  {"LUMEXA_HOST_CONFIG", z + "\\.config"},
                                                  {"LUMEXA_HOST_DATA", z + "\\.local\\share"},
                                                  {"LUMEXA_HOST_HOME", z}}));
    // ExpandEnvStrings sees them, and the machine's file system reaches the home through them.
    EXPECT_EQ(machine->Shell().ExpandEnvironmentStrings("%lumexa_host_cache%\\thumbnails"), z + "\\.cache\\thumbnails");
    // HostPath maps the expanded Windows path back to the host folder, so the round trip must land
    // on home + "/.local/share".
    EXPECT_EQ(machine->Files().HostPath(machine->Shell().ExpandEnvironmentStrings("%LUMEXA_HOST_DATA%")),
              home + "/.local/share");
}

TEST_F(HostFoldersTest, TheProcessHomeTakesItsXdgFoldersWhenAbsolute)
{
    const std::string home = MakeHome("bob", {".config", ".local/share"});
    const std::string cache = MakeHome("xdg-cache", {});
    const ScopedVariable homeVariable("HOME", home);
    const ScopedVariable cacheVariable("XDG_CACHE_HOME", cache);
    // A relative XDG folder is ignored, as the XDG rules say: the default under the home counts.
    const ScopedVariable config("XDG_CONFIG_HOME", "relative/config");
    // With XDG_DATA_HOME unset, the data folder falls back to home/.local/share.
    const ScopedVariable data("XDG_DATA_HOME", std::nullopt);
    // An empty name makes the machine use the process HOME; naming that same home explicitly must
    // give the same XDG-derived results.
    for (const std::string& named : {std::string(), home}) {
        SCOPED_TRACE(named.empty() ? "no home in machine.ini" : "machine.ini names the process's home");
        auto machine = Create(named);
        ASSERT_TRUE(machine);
        EXPECT_EQ(HostVariables(*machine),
                  (std::map<std::string, std::string>{{"LUMEXA_HOST_CACHE", test::WindowsPathOf(cache)},
                                                      {"LUMEXA_HOST_CONFIG", test::WindowsPathOf(home + "/.config")},
                                                      {"LUMEXA_HOST_DATA", test::WindowsPathOf(home + "/.local/share")},
                                                      {"LUMEXA_HOST_HOME", test::WindowsPathOf(home)}}));
    }
}

TEST_F(HostFoldersTest, MissingFoldersAMachineWithoutZAndAProcessWithoutHomeHaveNone)
{
    // Only .config exists, so only CONFIG and HOME are expected; folders that are absent get no
    // variable at all.
    const std::string home = MakeHome("carol", {".config"});
    auto bare = Create(home);
    ASSERT_TRUE(bare);
    EXPECT_EQ(HostVariables(*bare),
              (std::map<std::string, std::string>{{"LUMEXA_HOST_CONFIG", test::WindowsPathOf(home + "/.config")},
                                                  {"LUMEXA_HOST_HOME", test::WindowsPathOf(home)}}));
    // A plug-in path naming a missing one stays as written, naming no drive.
    EXPECT_EQ(bare->Shell().ExpandEnvironmentStrings("%LUMEXA_HOST_CACHE%\\pip"), "%LUMEXA_HOST_CACHE%\\pip");

    // withHostDrive is false here, and then no host variable is set even though every folder
    // exists.
    auto withoutZ = Create(MakeHome("dave", {".cache", ".config", ".local/share"}), false);
    ASSERT_TRUE(withoutZ);
    EXPECT_TRUE(HostVariables(*withoutZ).empty());

    // With HOME unset and no named home, there is no home to publish.
    const ScopedVariable noHome("HOME", std::nullopt);
    auto homeless = Create("");
    ASSERT_TRUE(homeless);
    EXPECT_TRUE(HostVariables(*homeless).empty());
}

TEST_F(HostFoldersTest, AHomeReachedThroughALinkIsNamedByItsRealFolder)
{
    const std::string real = MakeHome("real", {".cache"});
    const std::string link = m_dir / "link";
    // The machine is given the link but must report the folder the link points at.
    fs::create_directory_symlink(real, link);
    auto machine = Create(link);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->Shell().GetEnvironmentVariable("LUMEXA_HOST_HOME"), test::WindowsPathOf(real));
    EXPECT_EQ(machine->Shell().GetEnvironmentVariable("LUMEXA_HOST_CACHE"), test::WindowsPathOf(real + "/.cache"));
}

TEST_F(HostFoldersTest, MachineIniHostHomeIsValidatedAndKeptWhenTheFileIsRewritten)
{
    const std::string home = MakeHome("erin", {});
    auto machine = Create(home);
    ASSERT_TRUE(machine);
    // Root is saved before the machine is released so the same folder can be reopened.
    const std::string root = machine->Root();
    // Adding a drive writes machine.ini again: the named home must survive it, or the next
    // opening would fall back on the process's real home.
    const std::string stick = MakeHome("stick", {});
    DriveConfig drive;
    drive.letter = 'E';
    drive.hostPath = stick;
    ASSERT_TRUE(machine->AddDrive(drive));
    machine.reset();
    auto reopened = Machine::Open(root);
    ASSERT_TRUE(reopened) << reopened.ErrorMessage();
    // The reopened config still holds the named home, showing that AddDrive's rewrite kept it.
    EXPECT_EQ(reopened.Value()->Config().hostHome, home);
    EXPECT_EQ(reopened.Value()->Shell().GetEnvironmentVariable("LUMEXA_HOST_HOME"), test::WindowsPathOf(home));

    struct Case
    {
        std::string value;
        std::string message;
    };
    // The three bad values are a relative path, a missing folder, and a path that exists but is a
    // file (machine1's machine.ini, made by the first Create).
    const Case cases[] = {
        {"relative/home", "is not an absolute host folder"},
        {m_dir / "vanished", "is not an existing folder"},
        {m_dir / "machine1/machine.ini", "is not an existing folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text;
        {
            // The whole file is read in binary so it can be written back byte for byte.
            std::ifstream in(root + "/machine.ini", std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The key is found by its full text; the ASSERT stops the test if the writer stored the
        // home in another form.
        const std::size_t key = text.find("home=" + home);
        ASSERT_NE(key, std::string::npos) << text;
        std::string changed = text;
        // 5 is the length of "home=", so this replaces the key and its whole value.
        changed.replace(key, 5 + home.size(), "home=" + c.value);
        std::ofstream(root + "/machine.ini", std::ios::binary | std::ios::trunc) << changed;
        const auto opened = Machine::Open(root);
        ASSERT_FALSE(opened);
        // The error must name both the file and the specific reason.
        EXPECT_NE(opened.ErrorMessage().find("machine.ini"), std::string::npos) << opened.ErrorMessage();
        EXPECT_NE(opened.ErrorMessage().find(c.message), std::string::npos) << opened.ErrorMessage();
        // Restoring the original text lets the next case start from a valid file and find home=
        // again.
        std::ofstream(root + "/machine.ini", std::ios::binary | std::ios::trunc) << text;

        // The same bad value passed straight to Create must be refused too.
        CreateOptions options;
        options.hostHome = c.value;
        const std::string other = m_dir / ("refused" + std::to_string(++m_machines));
        EXPECT_FALSE(Machine::Create(other, options));
        // A refused Create must leave no machine behind at that folder.
        EXPECT_FALSE(Machine::Exists(other));
    }
}

} // namespace
} // namespace lumexa::platform
