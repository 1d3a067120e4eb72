/*
 * Runs the file remover against a simulated machine. Each test fills the simulated disk and gives
 * a TTestHost a list of selected paths. It then runs TRemover to the end and checks three things:
 * what the host was told, what is left on disk, and what reached the recycle bin and the backup
 * folder. TTestHost records every callback and answers the in-use question from a queue. Backup
 * files are checked byte by byte and through ReadBackupIndex. Zip archives are read back by
 * python3's zipfile through ZipContents, so these tests need python3 on the host.
 */
#include "disktools/Remover.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Helpers.h"
#include "disktools/BackupFile.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/RecycleBin.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// Folder where the remover writes its ".bcf" and ".zip" copies; every test that counts or names
// backups looks here.
const std::string Backups = R"(C:\Program Files\Lumexa\Backup)";

// The window's side of a removal, recorded; the in-use question answered from a list.
class TTestHost : public IRemoverHost
{
public:
    // Handed to the remover through GetSelectedFiles, in order; tests compare `removed` against
    // it, so the order of removal is checked too.
    std::vector<std::string> selected;
    std::vector<bool> inUseAnswers; // popped front; true = OK
    // Each vector grows in the order the remover calls back, so tests check both what was reported
    // and the sequence.
    std::vector<std::string> removed, inUse, errors, progress;
    // One pair per RemovalFinished call: total bytes and the tag handed back. A completed run
    // gives exactly one pair, and a run stopped at once gives none.
    std::vector<std::pair<std::int64_t, int>> finished;
    // Counts RemovalEnded calls; this stays at one even for a run that ends before finishing.
    int ended = 0;

    std::string GetSelectedFiles() override { return core::JoinList(selected, ','); }
    void RemovalEnded() override { ++ended; }
    void FileRemoved(const std::string& path) override { removed.push_back(path); }
    void ShowProgress(const std::string& text) override { progress.push_back(text); }
    void RemovalFinished(std::int64_t bytes, int tag) override { finished.emplace_back(bytes, tag); }
    // Records the path, then takes the next queued answer. Once the queue is empty, every further
    // question is answered false, which means Cancel.
    bool FileInUse(const std::string& path) override
    {
        inUse.push_back(path);
        const bool answer = inUseAnswers.empty() ? false : inUseAnswers.front();
        if (!inUseAnswers.empty())
            inUseAnswers.erase(inUseAnswers.begin());
        return answer;
    }
    void RemovalError(const std::string& message) override { errors.push_back(message); }
};

// What Python's zipfile reads from an archive: each entry's name and bytes (hex), after its
// own CRC check of every entry.
std::map<std::string, std::string> ZipContents(const std::string& hostPath)
{
    // The script first prints "OK" or "BAD" from testzip. It then prints one line per entry: name,
    // compression type and data as hex, separated by tabs.
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "print(\"BAD\" if bad else \"OK\")\n"
        "[print(i.filename + \"\\t\" + str(i.compress_type) + \"\\t\" + z.read(i).hex()) for i in z.infolist()]' '" +
        hostPath + "'";
    // Keys are entry names plus "#status" for the first line. Values are "type:hex", so a deflated
    // entry reads "8:..." since 8 is zipfile's deflate code.
    std::map<std::string, std::string> contents;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty map makes the callers' at() lookups throw, so a failed start fails the test rather
    // than passing it.
    if (!pipe)
        return contents;
    // A whole entry line, hex data included, has to fit here; the entries in these tests hold a
    // few bytes each.
    char line[8192];
    bool first = true;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (first) {
            contents["#status"] = text;
            first = false;
            continue;
        }
        // For "a.tmp\t8\t3031", tab1 is 5 and tab2 is 7, giving key "a.tmp" and value "8:3031".
        const auto tab1 = text.find('\t'), tab2 = text.find('\t', tab1 + 1);
        contents[text.substr(0, tab1)] = text.substr(tab1 + 1, tab2 - tab1 - 1) + ":" + text.substr(tab2 + 1);
    }
    pclose(pipe);
    return contents;
}

// Lower-case hex, two digits per byte, the same form as Python's bytes.hex(), so the two compare
// directly; "01" gives "3031".
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class RemoverTest : public test::MachineTest
{
protected:
    // Starts the remover and blocks in WaitFor, so every host callback has happened before the
    // test looks at the host.
    void Run(TTestHost& host, int tag)
    {
        TRemover remover(host, tag);
        remover.Resume();
        remover.WaitFor();
    }
    // Maps a simulated Windows path to its file on the host, so python3 can open an archive the
    // remover wrote.
    std::string Host(const std::string& windowsPath) { return HostPath(windowsPath); }
    // An absent backup folder counts as empty, so tests that run before any backup exists can
    // still compare lists.
    std::vector<std::string> BackupNames() { return Exists(Backups) ? Names(Backups) : std::vector<std::string>{}; }
};

// Every tag runs over the same three files: 10 bytes, empty, and a 9-byte read-only file. Each tag
// gets its own folder so runs don't see each other's files.
TEST_F(RemoverTest, EveryTagRemovesSmallEmptyAndReadOnlyFilesAndKeepsItsCopy)
{
    for (int tag = 0; tag < RemoverTagCount; ++tag) {
        SCOPED_TRACE("tag " + std::to_string(tag) + ": " + MethodCaption(tag));
        const std::string folder = R"(C:\junk)" + std::to_string(tag);
        WriteFile(folder + R"(\a.tmp)", "0123456789");
        WriteFile(folder + R"(\empty.tmp)", "");
        WriteFile(folder + R"(\ro.bak)", "read-only");
        ASSERT_TRUE(machine().Files().SetFileAttributes(folder + R"(\ro.bak)", platform::FILE_ATTRIBUTE_READONLY));
        // Backup names and recycle-bin size are taken before the run, so each tag's additions are
        // measured as differences.
        const std::vector<std::string> before = BackupNames();
        const std::size_t recycledBefore = machine().RecycleBin().Items().size();

        TTestHost host;
        host.selected = {folder + R"(\a.tmp)", folder + R"(\empty.tmp)", folder + R"(\ro.bak)"};
        Run(host, tag);

        EXPECT_EQ(host.removed, host.selected);
        ASSERT_EQ(host.finished.size(), 1u);
        // 10 + 0 + 9 = 19, the sum of the three file sizes, with the run's tag echoed back.
        EXPECT_EQ(host.finished[0], std::make_pair(std::int64_t{19}, tag));
        EXPECT_EQ(host.ended, 1);
        EXPECT_TRUE(host.errors.empty());
        EXPECT_TRUE(host.inUse.empty());
        EXPECT_TRUE(Names(folder).empty()) << "left: " << (Names(folder).empty() ? "" : Names(folder)[0]);

        const TRemoverMethod method = MethodOfTag(tag);
        const std::size_t recycled = machine().RecycleBin().Items().size() - recycledBefore;
        // A recycle-bin method sends all three files there; any other method leaves the bin
        // unchanged.
        EXPECT_EQ(recycled, method.removal == TRemoval::RecycleBin ? 3u : 0u);
        const std::vector<std::string> after = BackupNames();
        // A copying method adds exactly one backup per run, whatever the number of files.
        ASSERT_EQ(after.size(), before.size() + (method.copy == TCopyKind::None ? 0 : 1));
        if (method.copy == TCopyKind::None)
            continue;
        std::string made;
        // The one name absent before the run is the backup this run made.
        for (const std::string& name : after)
            if (std::find(before.begin(), before.end(), name) == before.end())
                made = name;
        if (method.copy == TCopyKind::Backup) {
            EXPECT_TRUE(made.ends_with(".bcf")) << made;
            // A 4-byte count, then one header per file followed by its data: 10, 0 and 9 bytes.
            EXPECT_EQ(ReadFile(Backups + "\\" + made).size(), 4 + 3 * BcfHeaderSize + 10 + 0 + 9);
        } else {
            EXPECT_TRUE(made.ends_with(".zip")) << made;
            const auto contents = ZipContents(Host(Backups + "\\" + made));
            EXPECT_EQ(contents.at("#status"), "OK");
            // Three entries plus the "#status" key.
            EXPECT_EQ(contents.size(), 4u);
            EXPECT_EQ(contents.at("C/junk" + std::to_string(tag) + "/a.tmp"), "8:" + Hex("0123456789"));
            // Only the empty data is checked here: substr(1) drops the one-digit compression type,
            // leaving ":".
            EXPECT_EQ(contents.at("C/junk" + std::to_string(tag) + "/empty.tmp").substr(1), ":");
            EXPECT_EQ(contents.at("C/junk" + std::to_string(tag) + "/ro.bak"), "8:" + Hex("read-only"));
        }
    }
}

// Checks the exact .bcf layout the remover writes for a 10-byte file and an empty hidden file,
// then reads it back through ReadBackupIndex.
TEST_F(RemoverTest, BackupFileLayoutByteForByte)
{
    WriteFile(R"(C:\d\A.tmp)", "0123456789");
    WriteFile(R"(C:\d\B.tmp)", "");
    ASSERT_TRUE(machine().Files().SetFileAttributes(
        R"(C:\d\B.tmp)", platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_ARCHIVE));
    const auto timesA = machine().Files().GetFileTimes(R"(C:\d\A.tmp)");
    ASSERT_TRUE(timesA);
    const std::uint32_t attributesA = machine().Files().GetFileAttributes(R"(C:\d\A.tmp)");

    TTestHost host;
    host.selected = {R"(C:\d\A.tmp)", R"(C:\d\B.tmp)"};
    Run(host, 3); // backup, then plain deletion
    // The fixture's clock is fixed, so the single backup's name is known in advance.
    ASSERT_EQ(BackupNames(), std::vector<std::string>{"LXB_2009_10_30_17_5_9.bcf"});
    const std::string bytes = ReadFile(Backups + R"(\LXB_2009_10_30_17_5_9.bcf)");
    // Count, A's header, A's 10 bytes, then B's header with no data. Each header is 292 bytes: 260
    // path + 4 size + 4 attributes + 3 × 8 times.
    ASSERT_EQ(bytes.size(), 4u + 292 + 10 + 292);

    // Little-endian: bytes are folded in from the highest address down, so bytes 02 00 00 00 give
    // 2.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // Low word first, then the high word shifted up 32 bits.
    auto u64 = [&](std::size_t at) { return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32); };
    EXPECT_EQ(u32(0), 2u);
    // The path field is 260 bytes, zero-filled after the 10 path characters.
    EXPECT_EQ(bytes.substr(4, 260), std::string(R"(C:\d\A.tmp)") + std::string(250, '\0'));
    // After the path come size at 260, attributes at 264, and creation, access and write ticks at
    // 268, 276 and 284.
    EXPECT_EQ(u32(4 + 260), 10u);
    EXPECT_EQ(u32(4 + 264), attributesA);
    EXPECT_EQ(u64(4 + 268), timesA->creationTime.ticks);
    EXPECT_EQ(u64(4 + 276), timesA->lastAccessTime.ticks);
    EXPECT_EQ(u64(4 + 284), timesA->lastWriteTime.ticks);
    EXPECT_EQ(bytes.substr(4 + 292, 10), "0123456789");
    // B's record starts after the count, A's header and A's data: 4 + 292 + 10 = 306.
    const std::size_t b = 4 + 292 + 10;
    // Only the path and its terminating zero are compared.
    EXPECT_EQ(bytes.substr(b, 11), std::string(R"(C:\d\B.tmp)") + '\0');
    EXPECT_EQ(u32(b + 260), 0u);
    EXPECT_EQ(u32(b + 264), platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_ARCHIVE);

    // The reader lists the same records.
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        // Checking offset first lets count be compared with the remaining bytes without the sum
        // overflowing.
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::memcpy(buffer, bytes.data() + offset, count);
        return true;
    };
    // The reader pulls bytes only through this callback, given the total file size.
    const auto records = ReadBackupIndex(read, bytes.size());
    ASSERT_TRUE(records) << records.ErrorMessage();
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].path, R"(C:\d\A.tmp)");
    // 4 count bytes + 292 header bytes = 296, where A's data begins.
    EXPECT_EQ((*records)[0].dataOffset, 296u);
    EXPECT_EQ((*records)[1].path, R"(C:\d\B.tmp)");
    EXPECT_EQ((*records)[1].size, 0u);
}

// Each case builds raw bytes from a count and headers made by BcfHeader. It checks only whether
// ReadBackupIndex accepts them, and that every refusal carries a message.
TEST_F(RemoverTest, TheBackupReaderRefusesFilesThatDoNotHoldWhatTheyName)
{
    // The header declares `size`, but `data` is appended as given, so declared and actual lengths
    // can disagree.
    auto record = [](const std::string& path, std::uint32_t size, const std::string& data) {
        TBackupRecord r;
        r.path = path;
        r.size = size;
        const auto header = BcfHeader(r);
        return std::string(header.begin(), header.end()) + data;
    };
    // Four little-endian bytes, lowest first.
    auto count = [](std::uint32_t n) {
        std::string c(4, '\0');
        for (int i = 0; i < 4; ++i)
            c[i] = static_cast<char>(n >> (8 * i));
        return c;
    };
    // Examples: "data past the end" declares 4 bytes but holds 3. "Bytes after the last record"
    // declares 2 but holds 3. "A header cut short" keeps 100 of 292 header bytes.
    const struct
    {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"empty", "", false},
        {"no records", count(0), true},
        {"one record", count(1) + record("C:\\a", 3, "abc"), true},
        {"a count the file cannot hold", count(0xFFFFFFFF) + record("C:\\a", 0, ""), false},
        {"data past the end", count(1) + record("C:\\a", 4, "abc"), false},
        {"bytes after the last record", count(1) + record("C:\\a", 2, "abc"), false},
        {"an empty path", count(1) + record("", 0, ""), false},
        {"a path without its zero byte", count(1) + std::string(292, 'x'), false},
        {"a header cut short", count(1) + record("C:\\a", 0, "").substr(0, 100), false},
    };
    for (const auto& c : cases) {
        const std::string& bytes = c.bytes;
        auto read = [&](std::uint64_t offset, void* buffer, std::size_t n) {
            if (offset > bytes.size() || n > bytes.size() - offset)
                return false;
            std::memcpy(buffer, bytes.data() + offset, n);
            return true;
        };
        const auto records = ReadBackupIndex(read, bytes.size());
        EXPECT_EQ(records.Ok(), c.ok) << c.what << ": " << records.ErrorMessage();
        if (!c.ok) {
            EXPECT_FALSE(records.ErrorMessage().empty()) << c.what;
        }
    }
}

// BackupName turns a kind (0 gives ".bcf", 1 gives ".zip") and a time into a name. MakeBackupName
// uses the fixed clock and steps past names already taken.
TEST_F(RemoverTest, BackupNamesStepForwardAndNeverReplaceAnEarlierBackup)
{
    EXPECT_EQ(BackupName(0, *platform::EncodeDateTime(2009, 7, 4, 9, 5, 30)), "LXB_2009_7_4_9_5_30.bcf");
    EXPECT_EQ(BackupName(1, *platform::EncodeDateTime(2009, 7, 4, 9, 5, 30)), "LXB_2009_7_4_9_5_30.zip");
    EXPECT_EQ(MakeBackupName(0), "LXB_2009_10_30_17_5_9.bcf");
    WriteFile(Backups + R"(\LXB_2009_10_30_17_5_9.bcf)", "first");
    WriteFile(Backups + R"(\LXB_2009_10_30_17_5_10.bcf)", "second");
    // With two names taken, the seconds field moves on to the first free value.
    EXPECT_EQ(MakeBackupName(0), "LXB_2009_10_30_17_5_11.bcf");
    // Taken names block only their own extension; the .bcf files leave the .zip name free.
    EXPECT_EQ(MakeBackupName(1), "LXB_2009_10_30_17_5_9.zip");

    // Two runs within the same second (the clock is fixed): two backups, the first kept.
    for (int run = 0; run < 2; ++run) {
        // Different contents each run, so the two archives can be told apart.
        WriteFile(R"(C:\r\x.tmp)", "run " + std::to_string(run));
        TTestHost host;
        host.selected = {R"(C:\r\x.tmp)"};
        Run(host, 5); // zip, then plain deletion
        EXPECT_EQ(host.removed.size(), 1u);
    }
    // The backup written by hand earlier is left untouched.
    EXPECT_EQ(ReadFile(Backups + R"(\LXB_2009_10_30_17_5_9.bcf)"), "first");
    const auto first = ZipContents(Host(Backups + R"(\LXB_2009_10_30_17_5_9.zip)"));
    const auto second = ZipContents(Host(Backups + R"(\LXB_2009_10_30_17_5_10.zip)"));
    // The first run took the free .zip name; the second stepped one second on instead of
    // overwriting it.
    EXPECT_EQ(first.at("C/r/x.tmp"), "8:" + Hex("run 0"));
    EXPECT_EQ(second.at("C/r/x.tmp"), "8:" + Hex("run 1"));
}

// Runs once answering Cancel and once answering OK. held.tmp is opened with no sharing, so the
// remover cannot open it either time.
TEST_F(RemoverTest, TheInUseQuestionDropsOrKeepsTheFile)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        WriteFile(R"(C:\u\held.tmp)", "held");
        WriteFile(R"(C:\u\free.tmp)", "free");
        auto held = machine().Files().CreateFile(
            R"(C:\u\held.tmp)", platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
        ASSERT_TRUE(held);
        TTestHost host;
        host.selected = {R"(C:\u\held.tmp)", R"(C:\u\free.tmp)"};
        // One queued answer, for the one in-use question expected.
        host.inUseAnswers = {ok};
        Run(host, 1);
        EXPECT_EQ(host.inUse, std::vector<std::string>{R"(C:\u\held.tmp)"});
        // Kept or dropped, a file still open is not removed and not reported.
        EXPECT_EQ(host.removed, std::vector<std::string>{R"(C:\u\free.tmp)"});
        EXPECT_TRUE(Exists(R"(C:\u\held.tmp)"));
        ASSERT_EQ(host.finished.size(), 1u);
        // 4 bytes: only free.tmp is counted.
        EXPECT_EQ(host.finished[0].first, 4);
        // The handle is closed before deleting, so the next pass starts from the same state.
        held.reset();
        ASSERT_TRUE(machine().Files().DeleteFile(R"(C:\u\held.tmp)"));
    }
    EXPECT_FALSE(InUseText("C:\\a.tmp").empty());
    // The prompt text is checked verbatim, including the path appearing twice.
    EXPECT_EQ(InUseText("C:\\a.tmp"),
              "C:\\a.tmp file is in use,\r\nplease close C:\\a.tmp application that is using it so that we can delete "
              "it,and after you close the application click OK..else click Cancel");
}

// Another program keeps the file open, so each of these overwriting tags can change its contents
// but cannot delete it.
TEST_F(RemoverTest, AFileStillThereAfterAnOverwriteIsAFailure)
{
    for (int tag : {6, 8, 7, 15}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        WriteFile(R"(C:\o\kept.tmp)", "secret data");
        // Another program holds it open with read and write sharing but no delete sharing: the
        // contents can be overwritten, the name neither changed nor removed.
        auto holder = machine().Files().CreateFile(R"(C:\o\kept.tmp)",
                                                   platform::GENERIC_WRITE,
                                                   platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                   platform::Disposition::OpenExisting);
        ASSERT_TRUE(holder);
        TTestHost host;
        host.selected = {R"(C:\o\kept.tmp)"};
        Run(host, tag);
        EXPECT_TRUE(host.removed.empty());
        ASSERT_EQ(host.finished.size(), 1u);
        // A file overwritten but left in place counts for no bytes and is not reported removed.
        EXPECT_EQ(host.finished[0].first, 0);
        EXPECT_EQ(Names(R"(C:\o)"), std::vector<std::string>{"kept.tmp"});
        // Changed contents show the overwrite ran even though the name survived.
        EXPECT_NE(ReadFile(R"(C:\o\kept.tmp)"), "secret data");
        holder.reset();
        ASSERT_TRUE(machine().Files().DeleteFile(R"(C:\o\kept.tmp)"));
    }
}

TEST_F(RemoverTest, ABackupThatCannotHoldAFileRemovesNothing)
{
    // The full path is 3 + 120 + 1 + 120 + 1 + 20 + 4 = 269 bytes. That is past the 259 bytes a
    // 260-byte path field holds with its zero.
    const std::string longFolder = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
    const std::string longPath = longFolder + "\\" + std::string(20, 'c') + ".tmp"; // 266 bytes
    WriteFile(longPath, "long");
    WriteFile(R"(C:\l\short.tmp)", "short");
    // For these tags, one file the backup cannot hold stops the whole run. The short file is kept
    // too, and no partial backup is left.
    for (int tag : {2, 3, 9, 10, 11, 16}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        TTestHost host;
        host.selected = {R"(C:\l\short.tmp)", longPath};
        Run(host, tag);
        EXPECT_TRUE(host.removed.empty());
        ASSERT_EQ(host.errors.size(), 1u);
        // The single error names the path limit.
        EXPECT_NE(host.errors[0].find("longer than 259 bytes"), std::string::npos) << host.errors[0];
        EXPECT_TRUE(Exists(longPath));
        EXPECT_TRUE(Exists(R"(C:\l\short.tmp)"));
        EXPECT_TRUE(BackupNames().empty());
        ASSERT_EQ(host.finished.size(), 1u);
        EXPECT_EQ(host.finished[0].first, 0);
    }
    // The zip archive holds long paths, hidden and system files.
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\l\short.tmp)",
                                                    platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM));
    TTestHost host;
    host.selected = {R"(C:\l\short.tmp)", longPath};
    Run(host, 5);
    EXPECT_EQ(host.removed.size(), 2u);
    const auto contents = ZipContents(Host(Backups + R"(\LXB_2009_10_30_17_5_9.zip)"));
    EXPECT_EQ(contents.at("C/l/short.tmp"), "8:" + Hex("short"));
    // The long path's entry name comes from ZipEntryName, so it is looked up the same way.
    EXPECT_EQ(contents.at(ZipEntryName(longPath)), "8:" + Hex("long"));
}

TEST_F(RemoverTest, AFileOfFourGibibytesIsRefusedByTheBackupFile)
{
    // A sparse host file reached through Z:, the host's own drive.
    const std::string host = tempDir() / "big.tmp";
    // The file is written on the host side. Seeking 4 GiB in and writing one byte makes a sparse
    // file of 4 GiB + 1 bytes, more than the header's 32-bit size field can state.
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fseek(f, (4ll << 30), SEEK_SET), 0); // 4 GiB + 1 byte
    ASSERT_EQ(std::fputc('x', f), 'x');
    std::fclose(f);
    // Maps the host file to the path the simulated machine sees it under.
    const auto path = machine().Files().WindowsPath(host);
    ASSERT_TRUE(path);
    TTestHost h;
    h.selected = {*path};
    Run(h, 3);
    EXPECT_TRUE(h.removed.empty());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_NE(h.errors[0].find("4 GiB"), std::string::npos) << h.errors[0];
    // Refusing the backup leaves the file in place.
    EXPECT_TRUE(machine().Files().FileExists(*path));
}

TEST_F(RemoverTest, ABackupFolderThatCannotBeMadeEndsTheRunAtOnce)
{
    // The folder is removed first so a file can take its name.
    if (Exists(Backups)) {
        ASSERT_TRUE(machine().Files().RemoveDirectory(Backups));
    }
    // A plain file where the backup folder belongs makes creating the folder fail.
    WriteFile(Backups, "a file where the folder belongs");
    WriteFile(R"(C:\b\x.tmp)", "x");
    TTestHost host;
    host.selected = {R"(C:\b\x.tmp)"};
    Run(host, 2);
    EXPECT_EQ(host.errors, std::vector<std::string>{R"(Cannot create C:\Program Files\Lumexa\Backup)"});
    // No RemovalFinished at all, yet RemovalEnded still comes exactly once, so the window is
    // always told the run is over.
    EXPECT_TRUE(host.finished.empty());
    EXPECT_EQ(host.ended, 1);
    EXPECT_TRUE(Exists(R"(C:\b\x.tmp)"));
}

// gone.tmp is never written. It is neither reported removed nor asked about as in use, and the
// file after it is still removed.
TEST_F(RemoverTest, MissingFilesFailWithoutStoppingTheOthers)
{
    for (int tag : {0, 1, 6, 7, 15}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        WriteFile(R"(C:\m\there.tmp)", "here");
        TTestHost host;
        host.selected = {R"(C:\m\gone.tmp)", R"(C:\m\there.tmp)"};
        Run(host, tag);
        EXPECT_EQ(host.removed, std::vector<std::string>{R"(C:\m\there.tmp)"});
        EXPECT_TRUE(host.inUse.empty());
    }
}

TEST(ZipEntryNamesTest, DriveLetterAndPathBothWays)
{
    // The drive letter becomes the first component, upper-cased, and backslashes become slashes. A
    // path with no drive gives an empty name.
    EXPECT_EQ(ZipEntryName(R"(C:\dir\file.tmp)"), "C/dir/file.tmp");
    EXPECT_EQ(ZipEntryName(R"(d:\a b\c)"), "D/a b/c");
    EXPECT_EQ(ZipEntryName(R"(relative\x)"), "");
    EXPECT_EQ(PathOfZipEntry("C/dir/file.tmp"), std::optional<std::string>(R"(C:\dir\file.tmp)"));
    // Refused names include an empty one, a bare drive, a two-letter drive, an empty, "." or ".."
    // component, a backslash or colon inside a component, a leading slash, and a non-letter drive.
    for (const char* bad : {"", "C", "C/", "CD/x", "C//x", "C/../x", "C/./x", "C/a\\b", "C/a:b", "/C/x", "1/x"})
        EXPECT_EQ(PathOfZipEntry(bad), std::nullopt) << bad;
    // Extensions match regardless of case.
    EXPECT_TRUE(IsStoredUncompressed(R"(C:\a.ZIP)"));
    EXPECT_TRUE(IsStoredUncompressed(R"(C:\a.pk_)"));
    EXPECT_FALSE(IsStoredUncompressed(R"(C:\a.tmp)"));
}

} // namespace
} // namespace lumexa::disktools
