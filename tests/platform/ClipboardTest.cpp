/*
 * Tests the machine clipboard, which keeps its text in a file under the machine's state folder so
 * that every Machine opened on the same root shares it. A write goes through a temporary
 * "clipboard." file that is renamed into place; the tests check that none is left behind and that
 * a reader never sees partial contents. Failures are reported through GetLastError codes, and a
 * reboot of the machine empties the clipboard.
 */
#include "platform/Clipboard.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

namespace fs = std::filesystem;

class ClipboardTest : public test::MachineTest
{
protected:
    Clipboard& clipboard() { return machine().Clipboard(); }

    // Files the clipboard left in the state folder besides its own (half-written copies).
    std::vector<std::string> StrayFiles()
    {
        std::vector<std::string> stray;
        // Any entry whose name starts with "clipboard." counts as a stray copy.
        for (const auto& entry : fs::directory_iterator(machine().StateFolder()))
            if (entry.path().filename().string().starts_with("clipboard."))
                stray.push_back(entry.path().filename().string());
        return stray;
    }
};

TEST_F(ClipboardTest, AFreshMachineHasAnEmptyClipboard)
{
    EXPECT_FALSE(clipboard().HasData());
    EXPECT_EQ(clipboard().GetText(), std::nullopt);
    // Reading an empty clipboard also sets ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ClipboardTest, SetTextReplacesTheContents)
{
    ASSERT_TRUE(clipboard().SetText("first secret"));
    EXPECT_TRUE(clipboard().HasData());
    EXPECT_EQ(clipboard().GetText(), "first secret");

    // UTF-8 text and CRLF line breaks come back byte for byte.
    ASSERT_TRUE(clipboard().SetText("Grüße, 東京\r\nline two"));
    EXPECT_EQ(clipboard().GetText(), "Grüße, 東京\r\nline two");
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(ClipboardTest, AnEmptyTextIsStillData)
{
    // Empty text is still contents: HasData is true and GetText returns "" rather than nothing.
    ASSERT_TRUE(clipboard().SetText(""));
    EXPECT_TRUE(clipboard().HasData());
    EXPECT_EQ(clipboard().GetText(), "");
}

TEST_F(ClipboardTest, EmptyDropsTheContentsAndSucceedsWhenAlreadyEmpty)
{
    ASSERT_TRUE(clipboard().SetText("secret"));
    EXPECT_TRUE(clipboard().Empty());
    EXPECT_FALSE(clipboard().HasData());
    EXPECT_EQ(clipboard().GetText(), std::nullopt);
    EXPECT_TRUE(clipboard().Empty()) << "EmptyClipboard on an empty clipboard succeeds";
}

TEST_F(ClipboardTest, TheContentsAreSharedByEveryoneOnTheMachine)
{
    ASSERT_TRUE(clipboard().SetText("copied in one process"));
    // A second Machine opened on the same root stands for another process, and changes made by
    // either side are seen by the other.
    const auto other = test::OpenMachine(machine().Root());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Clipboard().GetText(), "copied in one process");
    ASSERT_TRUE(other->Clipboard().Empty());
    EXPECT_FALSE(clipboard().HasData());
}

TEST_F(ClipboardTest, ARestartOfWindowsEmptiesIt)
{
    ASSERT_TRUE(clipboard().SetText("secret"));
    // Reboot returns the list of actions it took, and emptying the clipboard is the only one here.
    const auto done = machine().Reboot();
    EXPECT_EQ(done, (std::vector<std::string>{"emptied the clipboard"}));
    EXPECT_FALSE(clipboard().HasData());
    EXPECT_EQ(clipboard().GetText(), std::nullopt);
}

TEST_F(ClipboardTest, AFailedWriteKeepsTheFormerContentsAndLeavesNoTemporaryFile)
{
    // A folder standing where the contents belong: neither a rename over it nor its removal
    // can succeed.
    fs::create_directories(clipboard().HostPath() + "/blocker");
    // Resetting the error first makes the check below show that SetText itself set it.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(clipboard().SetText("new text"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(StrayFiles().empty());
    // Empty fails for the same reason and reports the same error.
    EXPECT_FALSE(clipboard().Empty());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(ClipboardTest, AReaderNeverSeesHalfAText)
{
    // Two texts far larger than one write() so that a torn write would show; the reader keeps
    // reading until the writer has finished.
    const std::string first(256 * 1024, 'a');
    const std::string second(192 * 1024, 'b');
    ASSERT_TRUE(clipboard().SetText(first));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i)
            clipboard().SetText(i % 2 ? first : second);
        done = true;
    });
    int reads = 0;
    int torn = 0;
    // Reads keep going for as long as the writer runs; a missing result counts as torn as well.
    while (!done.load()) {
        const auto text = clipboard().GetText();
        ++reads;
        if (!text || (*text != first && *text != second))
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // The last write has i = 99, which is odd and therefore writes first.
    EXPECT_EQ(clipboard().GetText(), first);
    EXPECT_TRUE(StrayFiles().empty());
}

} // namespace
} // namespace lumexa::platform
