/*
 * Gives each test a fresh machine in its own temporary folder, plus helpers that read and write it
 * through the machine's file system. SetUp builds the machine from DefaultOptions via
 * RecreateMachine, which tests needing other options call again. Every helper goes through
 * machine(), so each one relies on SetUp having succeeded.
 */
#include "support/MachineTest.h"

#include <filesystem>
#include <utility>

#include "platform/FileSystem.h"

namespace lumexa::test {

namespace {
platform::CreateOptions DefaultOptions()
{
    platform::CreateOptions options;
    // 64 << 20 bytes is 64 MiB (67,108,864).
    options.driveCapacity = 64ull << 20;
    options.fixedClock = platform::EncodeDateTime(2009, 10, 30, 17, 5, 9);
    return options;
}
} // namespace

std::shared_ptr<platform::Machine> OpenMachine(const std::string& root)
{
    auto opened = platform::Machine::Open(root);
    if (!opened) {
        ADD_FAILURE() << opened.ErrorMessage();
        return nullptr;
    }
    return std::move(opened).Value();
}

void MachineTest::SetUp()
{
    RecreateMachine(DefaultOptions());
}

void MachineTest::TearDown()
{
    platform::Machine::SetCurrent(nullptr);
    m_machine.reset();
}

void MachineTest::RecreateMachine(const platform::CreateOptions& options)
{
    // The old machine stops being current and is released before its folder is deleted below.
    platform::Machine::SetCurrent(nullptr);
    m_machine.reset();
    const std::string root = m_dir.Path() + "/machine";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    platform::CreateOptions chosen = options;
    // Options without a fixed clock still get the default one.
    if (!chosen.fixedClock)
        chosen.fixedClock = DefaultOptions().fixedClock;
    auto created = platform::Machine::Create(root, chosen);
    // On failure the assertion returns from this method and leaves no machine set.
    ASSERT_TRUE(created) << created.ErrorMessage();
    m_machine = std::move(created).Value();
    platform::Machine::SetCurrent(m_machine);
}

std::string MachineTest::HostPath(const std::string& windowsPath)
{
    return machine().Files().HostPath(windowsPath).value_or("");
}

void MachineTest::WriteFile(const std::string& windowsPath, const std::string& contents)
{
    auto& files = machine().Files();
    const std::size_t slash = windowsPath.rfind('\\');
    // A slash at index 2 is a drive root, as in "C:\a.txt", so no folder is made; "C:\d\a.txt" has
    // it at 4 and forces "C:\d".
    if (slash != std::string::npos && slash > 2) {
        ASSERT_TRUE(files.ForceDirectories(windowsPath.substr(0, slash))) << windowsPath;
    }
    ASSERT_TRUE(files.WriteWholeFileAtomic(windowsPath, contents)) << windowsPath;
}

std::string MachineTest::ReadFile(const std::string& windowsPath)
{
    // An unreadable file reads as empty, the same as an empty one.
    return machine().Files().ReadWholeFile(windowsPath).value_or("");
}

bool MachineTest::Exists(const std::string& windowsPath)
{
    return machine().Files().FileExists(windowsPath) || machine().Files().DirectoryExists(windowsPath);
}

std::vector<std::string> MachineTest::Names(const std::string& folder)
{
    std::vector<std::string> names;
    auto find = machine().Files().FindFirstFile(folder + "\\*");
    // A folder that cannot be listed gives an empty list.
    if (!find)
        return names;
    do {
        if (find->Data().name != "." && find->Data().name != "..")
            names.push_back(find->Data().name);
    } while (find->Next());
    return names;
}

} // namespace lumexa::test
