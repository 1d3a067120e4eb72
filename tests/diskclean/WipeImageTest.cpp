#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "diskclean/FileShredderThread.h"
#include "diskclean/WipeThread.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

// What a wipe and a shred must really do to a disk: after them, the bytes of a deleted or
// shredded file are nowhere on it. The disk is a small ext4 image this test makes and
// loop-mounts itself, mapped as drive E: of the test machine; without the right to mount, the
// tests skip and say so.
namespace lumexa::diskclean {
namespace {

core::TSecureDeleteOptions OnePassOfZeros()
{
    core::TSecureDeleteOptions options(2);
    options.Method = core::MethodCustom;
    options.OverwriteTimes = 1;
    options.OverwritePattern = core::PatternZeros;
    return options;
}

int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

class WipeImageTest : public test::MachineTest
{
protected:
    void SetUp() override
    {
        test::MachineTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a loop image needs root; the wipe of a real file system is not tested";
        if (Shell("command -v mkfs.ext4") != 0 || Shell("command -v mount") != 0)
            GTEST_SKIP() << "mkfs.ext4 or mount is missing (e2fsprogs, mount); the image test cannot run";
        std::filesystem::create_directory(m_mount);
        ASSERT_EQ(Shell("mkfs.ext4 -q -F -m 0 " + Quoted(m_image) + " 16M"), 0) << "mkfs.ext4 failed";
        if (Shell("mount -o loop " + Quoted(m_image) + " " + Quoted(m_mount)) != 0)
            GTEST_SKIP() << "this machine does not allow loop mounts (mount -o loop failed); skipped";
        m_mounted = true;
        // ext4 holds back min(2 %, 4096) clusters from every writer, root included, for its own
        // metadata: no file-level wipe can write them, so the test's file system lends none.
        const std::string device = std::filesystem::path(MountSource()).filename().string();
        std::ofstream(std::string("/sys/fs/ext4/") + device + "/reserved_clusters") << 0;

        platform::DriveConfig drive;
        drive.letter = 'E';
        drive.hostPath = m_mount;
        ASSERT_TRUE(machine().AddDrive(drive));
        platform::Machine::SetCurrent(nullptr);
        m_reopened = test::OpenMachine(machine().Root());
        ASSERT_TRUE(m_reopened);
        platform::Machine::SetCurrent(m_reopened);
        m_marker = "lumexa-marker-" + std::to_string(std::random_device{}()) + "-" +
                   std::to_string(std::random_device{}()) + "|";
    }

    void TearDown() override
    {
        platform::Machine::SetCurrent(nullptr);
        m_reopened.reset();
        if (m_mounted)
            Unmount();
        test::MachineTest::TearDown();
    }

    // The loop device findmnt names for the mount ("/dev/loop3").
    std::string MountSource() const
    {
        std::string source;
        if (FILE* pipe = ::popen(("findmnt -n -o SOURCE " + Quoted(m_mount)).c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, pipe))
                source = line;
            ::pclose(pipe);
        }
        while (!source.empty() && (source.back() == '\n' || source.back() == ' '))
            source.pop_back();
        return source;
    }

    void Unmount()
    {
        ::sync();
        EXPECT_EQ(Shell("umount " + Quoted(m_mount)), 0);
        m_mounted = false;
    }

    // A file of the marker repeated, written on the host and synced to the image.
    void WriteMarkerFile(const std::string& name)
    {
        std::string contents;
        while (contents.size() < 96 * 1024)
            contents += m_marker;
        test::WriteHostFile(m_mount + "/" + name, contents);
        ::sync();
    }

    bool ImageHoldsMarker() const
    {
        std::ifstream in(m_image, std::ios::binary);
        const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return image.find(m_marker) != std::string::npos;
    }

    test::TempDir m_host;
    std::string m_image = m_host / "disk.img";
    std::string m_mount = m_host / "mnt";
    bool m_mounted = false;
    std::shared_ptr<platform::Machine> m_reopened;
    std::string m_marker;
};

TEST_F(WipeImageTest, AfterAWipeADeletedFilesBytesAreNowhereInTheImage)
{
    WriteMarkerFile("secret.txt");
    ASSERT_TRUE(ImageHoldsMarker()) << "the marker must be on the disk before the test means anything";
    std::filesystem::remove(m_mount + "/secret.txt");
    ::sync();
    ASSERT_TRUE(ImageHoldsMarker()) << "deleting a file leaves its bytes on the disk";

    ASSERT_TRUE(WipeableDrive("E:"));
    TWipeThread wipe(OnePassOfZeros());
    wipe.Drives = {"E:\\"};
    wipe.Resume();
    wipe.WaitFor();
    EXPECT_EQ(wipe.Results(), std::vector<int>{WipeOk});
    EXPECT_FALSE(std::filesystem::exists(m_mount + "/CleanDir"));

    Unmount();
    EXPECT_FALSE(ImageHoldsMarker());
}

TEST_F(WipeImageTest, AfterAShredAFilesBytesAreNowhereInTheImage)
{
    WriteMarkerFile("secret.txt");
    ASSERT_TRUE(ImageHoldsMarker());

    TFileShredderThread shred(OnePassOfZeros(), {"E:\\secret.txt"}, {});
    shred.Resume();
    shred.WaitFor();
    EXPECT_FALSE(std::filesystem::exists(m_mount + "/secret.txt"));

    Unmount();
    EXPECT_FALSE(ImageHoldsMarker());
}

} // namespace
} // namespace lumexa::diskclean
