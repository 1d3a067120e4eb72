/*
 * Tests the duplicate-file finder. First come the CRC routine and the pure rules that order and
 * group files, then full scans on the simulated machine. CompareDuplicates applies the checked
 * rules in a fixed order, and its sign both sorts and groups files. ListedResults flattens the
 * sets and may leave out one member of each. The Scan helper runs a cleaner and gathers its sets,
 * listed files and counters, relative to the root.
 */
#include "disktools/DuplicateCleaner.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disktools/Crc32.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Types.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

constexpr std::uint64_t Ms = 10000; // FILETIME ticks per millisecond
// A fixed creation time in FILETIME ticks that the tests offset by whole or partial milliseconds.
constexpr std::uint64_t Base = 128000000000000000ull;

TEST(Crc32Test, MatchesZlibForEveryLengthAndAlignment)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(0, check.data(), check.size()), 0xCBF43926u); // the catalogue's check value
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);

    // A fixed seed keeps the random data, and so any failure, the same on every run.
    std::mt19937 random(7);
    std::vector<unsigned char> data((1u << 20) + 300);
    for (auto& byte : data)
        byte = static_cast<unsigned char>(random());
    // Starting at offsets 0 to 3 puts the data at every alignment. The sizes fall on and around
    // 16- and 64-byte boundaries, plus one large buffer.
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t size : {std::size_t{1},
                                 std::size_t{15},
                                 std::size_t{16},
                                 std::size_t{17},
                                 std::size_t{63},
                                 std::size_t{64},
                                 std::size_t{65},
                                 std::size_t{79},
                                 std::size_t{128},
                                 std::size_t{1000},
                                 std::size_t{4099},
                                 std::size_t{1} << 20}) {
            const unsigned char* p = data.data() + offset;
            EXPECT_EQ(Crc32(0, p, size), Crc32Reference(0, p, size)) << size << "@" << offset;
            // Continued in two pieces, as a file is read block by block.
            const std::size_t half = size / 2 + 3 < size ? size / 2 + 3 : size;
            // The first piece is size/2 + 3 bytes unless that would reach the size. Size 15 splits
            // into 10 and 5, while size 1 gives half = 1 and an empty second piece.
            EXPECT_EQ(Crc32(Crc32(0, p, half), p + half, size - half), Crc32Reference(0, p, size))
                << size << "@" << offset << " in two pieces";
        }
    }
}

TFileInfo File(const char* folder, const char* name, std::uint64_t size, std::uint64_t createdTicks = Base)
{
    TFileInfo info;
    info.folder = folder;
    info.data.name = name;
    info.data.size = size;
    info.data.creationTime.ticks = createdTicks;
    return info;
}

// Compare functions may return any magnitude, so results are reduced to -1, 0 or 1 before
// comparing.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

TEST(CompareDuplicatesTest, TheFirstCheckedRuleThatDiffersDecidesAndGreaterSortsFirst)
{
    // The flags are, in order, name, creation time, size and CRC.
    const TDuplicateRules name{true, false, false, false};
    const TDuplicateRules time{false, true, false, false};
    const TDuplicateRules size{false, false, true, false};
    const TDuplicateRules crc{false, false, false, true};
    const TDuplicateRules defaults{true, true, false, false};
    const TDuplicateRules all{true, true, true, true};
    const TDuplicateRules none{false, false, false, false};
    const struct
    {
        const char* what;
        TDuplicateRules rules;
        TFileInfo a;
        TFileCrc crcA;
        TFileInfo b;
        TFileCrc crcB;
        // Two examples. In "same millisecond", Base+1 and Base+9999 fall in the same millisecond
        // because Base is a whole number of milliseconds, so the two times tie. Unreadable files,
        // given as nullopt, sort after every readable CRC; two unreadable files are ordered by
        // path, case-sensitively, greater first.
        int expected; // -1: a sorts first, 0: duplicates, 1: b sorts first
    } cases[] = {
        {"greater name first", name, File("C:\\x", "b.txt", 1), 0, File("C:\\y", "A.txt", 1), 0, -1},
        {"names ignore case", name, File("C:\\x", "Read.ME.txt", 1), 0, File("C:\\y", "read.me.TXT", 9), 0, 0},
        {"a rule not checked does not count",
         name,
         File("C:\\x", "a.txt", 1, Base),
         1,
         File("C:\\y", "a.txt", 2, Base + 99 * Ms),
         2,
         0},
        {"later creation first", time, File("C:\\x", "a.txt", 1, Base), 0, File("C:\\x", "b.txt", 1, Base + Ms), 0, 1},
        {"same millisecond",
         time,
         File("C:\\x", "a.txt", 1, Base + 1),
         0,
         File("C:\\x", "b.txt", 1, Base + Ms - 1),
         0,
         0},
        {"larger first", size, File("C:\\x", "a.txt", 10), 0, File("C:\\x", "b.txt", 9), 0, -1},
        {"4 GiB and more", size, File("C:\\x", "a.txt", 1), 0, File("C:\\x", "b.txt", 4ull << 30), 0, 1},
        {"CRC: the sizes first", crc, File("C:\\x", "a.txt", 10), 1, File("C:\\x", "b.txt", 9), 2, -1},
        {"CRC: larger value first, unsigned",
         crc,
         File("C:\\x", "a.txt", 5),
         0x80000000u,
         File("C:\\x", "b", 5),
         0x7FFFFFFFu,
         -1},
        {"CRC: equal", crc, File("C:\\x", "a.txt", 5), 77, File("C:\\y", "b.dat", 5), 77, 0},
        {"unreadable after a readable CRC 0",
         crc,
         File("C:\\x", "a.txt", 5),
         std::nullopt,
         File("C:\\x", "b", 5),
         0,
         1},
        {"unreadable after any readable",
         crc,
         File("C:\\x", "a.txt", 5),
         std::nullopt,
         File("C:\\x", "b", 5),
         0xFFFFFFFFu,
         1},
        {"two unreadable by path",
         crc,
         File("C:\\x", "a.txt", 5),
         std::nullopt,
         File("C:\\y", "a.txt", 5),
         std::nullopt,
         1},
        {"two unreadable, path letter case only",
         crc,
         File("C:\\x", "a.txt", 5),
         std::nullopt,
         File("C:\\X", "a.txt", 5),
         std::nullopt,
         -1},
        {"unreadable of another size: the size decides",
         crc,
         File("C:\\x", "a.txt", 6),
         std::nullopt,
         File("C:\\x", "b", 5),
         0,
         -1},
        {"defaults: the name before the time",
         defaults,
         File("C:\\x", "a.txt", 1, Base + Ms),
         0,
         File("C:\\x", "b.txt", 1, Base),
         0,
         1},
        {"defaults: the time when names tie",
         defaults,
         File("C:\\x", "a.txt", 1, Base + Ms),
         0,
         File("C:\\y", "A.TXT", 1, Base),
         0,
         -1},
        {"all: the CRC last", all, File("C:\\x", "a.txt", 3), 1, File("C:\\y", "a.txt", 3), 2, 1},
        {"all equal", all, File("C:\\x", "a.txt", 3), 1, File("C:\\y", "a.txt", 3), 1, 0},
        {"no rule: everything equal", none, File("C:\\x", "a.txt", 3, Base), 1, File("C:\\y", "b", 8, Base + Ms), 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareDuplicates(c.a, c.crcA, c.b, c.crcB, c.rules)), c.expected) << c.what;
        // Swapping the two sides must flip the sign, so each case also checks that the comparison
        // is antisymmetric.
        EXPECT_EQ(Sign(CompareDuplicates(c.b, c.crcB, c.a, c.crcA, c.rules)), -c.expected) << c.what << " reversed";
    }
}

TEST(ListedResultsTest, FirstFileFromDuplicatesLeavesOutEachSetsLastMember)
{
    const std::vector<TDuplicateSet> sets = {
        {{File("C:\\3", "b.txt", 1), File("C:\\2", "b.txt", 1), File("C:\\1", "b.txt", 1)}},
        {{File("C:\\2", "a.txt", 1), File("C:\\1", "a.txt", 1)}},
    };
    auto paths = [](const std::vector<TFileInfo>& files) {
        std::vector<std::string> out;
        for (const auto& f : files)
            out.push_back(f.FullPath());
        return out;
    };
    EXPECT_EQ(
        paths(ListedResults(sets, false)),
        (std::vector<std::string>{"C:\\3\\b.txt", "C:\\2\\b.txt", "C:\\1\\b.txt", "C:\\2\\a.txt", "C:\\1\\a.txt"}));
    // With SkipFirst set, the last member of each set is left out: 3 + 2 files become 2 + 1.
    EXPECT_EQ(paths(ListedResults(sets, true)),
              (std::vector<std::string>{"C:\\3\\b.txt", "C:\\2\\b.txt", "C:\\2\\a.txt"}));
}

class DuplicateCleanerTest : public test::MachineTest
{
protected:
    // Counters read after the run: files read, files that could not be read, and files compared.
    struct TScan
    {
        std::vector<std::vector<std::string>> sets; // paths below the root
        std::vector<std::string> listed;            // what OnFile handed over, in order
        std::size_t read = 0;
        std::size_t unreadable = 0;
        std::size_t compared = 0;
    };

    // A file of the machine with its creation time.
    void Make(const std::string& path, const std::string& contents, std::uint64_t created = Base)
    {
        WriteFile(path, contents);
        const platform::FileTime time{created};
        ASSERT_TRUE(machine().Files().SetFileTimes(path, &time, nullptr, nullptr)) << path;
    }

    static TDuplicateOption Options(TDuplicateRules rules, bool skipFirst)
    {
        TDuplicateOption options = TDuplicateOption::Defaults(40000);
        options.Rules = rules;
        options.SkipFirst = skipFirst;
        return options;
    }

    // Runs one cleaner over the root. Its scope ends before `done` is checked, so destroying the
    // cleaner must not lose the OnDone call.
    TScan Scan(const TDuplicateOption& options, const std::string& root = R"(C:\d)")
    {
        TScan result;
        const std::string prefix = root + "\\";
        auto relative = [&](const TFileInfo& info) {
            const std::string path = info.FullPath();
            // Strips the root and its backslash from each path, so expectations stay short.
            return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
        };
        bool done = false;
        bool setsFirst = false;
        {
            TDuplicateCleaner scan({root}, options);
            scan.OnSets = [&](const std::vector<TDuplicateSet>& sets) {
                // OnSets has to arrive before any OnFile, that is, while the listed files are
                // still empty.
                setsFirst = result.listed.empty();
                for (const auto& set : sets) {
                    result.sets.emplace_back();
                    for (const auto& file : set.files)
                        result.sets.back().push_back(relative(file));
                }
            };
            scan.OnFile = [&](TFileInfo info) { result.listed.push_back(relative(info)); };
            scan.OnDone = [&] { done = true; };
            scan.Resume();
            scan.WaitFor();
            result.read = scan.FilesRead();
            result.unreadable = scan.FilesUnreadable();
            result.compared = scan.FilesCompared();
            // Every file OnFile handed over must also appear in Results.
            EXPECT_EQ(scan.Results().size(), result.listed.size());
        }
        EXPECT_TRUE(done);
        EXPECT_TRUE(setsFirst);
        return result;
    }

    using Paths = std::vector<std::string>;
};

TEST_F(DuplicateCleanerTest, DefaultRulesListTheSecondFileOrBothWithoutFirstFile)
{
    Make(R"(C:\d\a\x.txt)", "one");
    // X.TXT ties with a\x.txt on name, and its differing size does not matter to these rules.
    // c\x.txt differs in creation time and y.txt differs in name, so neither joins the set.
    Make(R"(C:\d\b\X.TXT)", "another content, another size"); // the name rule ignores case
    Make(R"(C:\d\c\x.txt)", "one", Base + Ms);                // another creation time
    Make(R"(C:\d\a\y.txt)", "one");
    const TDuplicateRules defaults{true, true, false, false};

    const TScan first = Scan(Options(defaults, true));
    // The set is ordered b before a. SkipFirst then drops a\x.txt, its last member.
    EXPECT_EQ(first.listed, Paths{R"(b\X.TXT)"});
    EXPECT_EQ(first.sets, (std::vector<Paths>{{R"(b\X.TXT)", R"(a\x.txt)"}}));
    // All four files are compared, but none is read.
    EXPECT_EQ(first.compared, 4u);
    EXPECT_EQ(first.read, 0u); // no file content is read without the CRC rule

    const TScan all = Scan(Options(defaults, false));
    EXPECT_EQ(all.listed, (Paths{R"(b\X.TXT)", R"(a\x.txt)"}));
    EXPECT_EQ(all.sets, first.sets);
}

TEST_F(DuplicateCleanerTest, SetsStandInDescendingOrderWithTheLastFoundFirst)
{
    for (const char* folder : {"1", "2", "3"})
        Make(std::string(R"(C:\d\)") + folder + R"(\b.txt)", "b");
    for (const char* folder : {"1", "2"})
        Make(std::string(R"(C:\d\)") + folder + R"(\a.txt)", "a");
    Make(R"(C:\d\4\c.txt)", "c"); // alone
    const TDuplicateRules defaults{true, true, false, false};

    const TScan all = Scan(Options(defaults, false));
    // The b.txt set comes before the a.txt set, and each set runs from folder 3 down to 1. The
    // lone c.txt is in no set.
    EXPECT_EQ(all.listed, (Paths{R"(3\b.txt)", R"(2\b.txt)", R"(1\b.txt)", R"(2\a.txt)", R"(1\a.txt)"}));
    EXPECT_EQ(all.sets.size(), 2u);

    const TScan first = Scan(Options(defaults, true));
    EXPECT_EQ(first.listed, (Paths{R"(3\b.txt)", R"(2\b.txt)", R"(2\a.txt)"}));
    EXPECT_EQ(first.sets, all.sets);
}

TEST_F(DuplicateCleanerTest, CrcRuleReadsOnlyFilesWhoseSizeTiesAndEachOnce)
{
    Make(R"(C:\d\p.txt)", "hello", Base);
    Make(R"(C:\d\q.dat)", "hello", Base + 5 * Ms); // another name and time: the CRC rule alone ignores them
    Make(R"(C:\d\r.txt)", "hellO");                // same size, other content
    Make(R"(C:\d\s.txt)", "hello!");               // another size: never read
    Make(R"(C:\d\t\u.txt)", "hello");
    const TScan scan = Scan(Options({false, false, false, true}, false));
    EXPECT_EQ(scan.sets, (std::vector<Paths>{{R"(t\u.txt)", R"(q.dat)", R"(p.txt)"}}));
    // The four 5-byte files are read. The 6-byte s.txt is never read, because its size rules it
    // out before any CRC is needed.
    EXPECT_EQ(scan.read, 4u);
    EXPECT_EQ(scan.unreadable, 0u);

    // Size and CRC together: the same sets.
    EXPECT_EQ(Scan(Options({false, false, true, true}, false)).sets, scan.sets);
    // Name and CRC: the names all differ, so nothing is read.
    const TScan named = Scan(Options({true, false, false, true}, false));
    // When the names already differ, no CRC is needed, so no file is read.
    EXPECT_TRUE(named.sets.empty());
    EXPECT_EQ(named.read, 0u);
}

TEST_F(DuplicateCleanerTest, UnreadableFilesAreNeverDuplicates)
{
    // Under the designed rule an unreadable file had CRC 0, so two unreadable files of one size
    // were a set, and removing "duplicates" lost both.
    Make(R"(C:\d\a\held.txt)", "same");
    Make(R"(C:\d\b\held.txt)", "same");
    Make(R"(C:\d\c\free.txt)", "same");
    const TDuplicateOption options = Options({false, false, true, true}, false);
    {
        platform::FileSystem& files = machine().Files();
        const auto holdA = files.CreateFile(R"(C:\d\a\held.txt)",
                                            platform::GENERIC_READ,
                                            platform::FILE_SHARE_NONE,
                                            platform::Disposition::OpenExisting);
        const auto holdB = files.CreateFile(R"(C:\d\b\held.txt)",
                                            platform::GENERIC_READ,
                                            platform::FILE_SHARE_NONE,
                                            platform::Disposition::OpenExisting);
        // Both files are opened without sharing, so the scan cannot read them while this scope
        // holds them.
        ASSERT_TRUE(holdA && holdB);
        const TScan held = Scan(options);
        EXPECT_TRUE(held.sets.empty()) << held.sets.size();
        // All three reads are attempted and two fail. Without a CRC the held files match nothing,
        // not even each other.
        EXPECT_EQ(held.read, 3u);
        EXPECT_EQ(held.unreadable, 2u);

        const TFileInfo a = File(R"(C:\d\a)", "held.txt", 4);
        const TFileInfo b = File(R"(C:\d\b)", "held.txt", 4);
        const TFileInfo free = File(R"(C:\d\c)", "free.txt", 4);
        // While still held, a and b are unreadable and order by path, greater first. The readable
        // free.txt sorts before both.
        EXPECT_GT(CompareDuplicateFiles(a, b, options.Rules), 0); // by path, descending
        EXPECT_LT(CompareDuplicateFiles(free, a, options.Rules), 0);
    }
    // Released, the three are one set again.
    EXPECT_EQ(Scan(options).sets, (std::vector<Paths>{{R"(c\free.txt)", R"(b\held.txt)", R"(a\held.txt)"}}));
}

TEST_F(DuplicateCleanerTest, SkipsOfTheSettingsPage)
{
    Make(R"(C:\d\a\empty.txt)", "");
    Make(R"(C:\d\b\empty.txt)", "");
    Make(R"(C:\d\a\desktop.ini)", "[x]");
    Make(R"(C:\d\b\Desktop.INI)", "[x]");
    const struct
    {
        bool zeroLength;
        bool desktopIni;
        Paths listed;
    } cases[] = {
        {false, false, {R"(b\empty.txt)", R"(b\Desktop.INI)"}},
        {true, false, {R"(b\Desktop.INI)"}},
        {false, true, {R"(b\empty.txt)"}},
        {true, true, {}},
    };
    for (const auto& c : cases) {
        // SkipFirst is set, so each tie lists just one file. The two skip options each remove
        // their own pair, and Desktop.INI shows the ini name is matched regardless of case.
        TDuplicateOption options = Options({true, true, false, false}, true);
        options.ZeroLength = c.zeroLength;
        options.Desktopini = c.desktopIni;
        EXPECT_EQ(Scan(options).listed, c.listed) << c.zeroLength << c.desktopIni;
    }
}

TEST_F(DuplicateCleanerTest, MasksExcludedFoldersAndLinksKeepFilesOut)
{
    Make(R"(C:\d\a\k.txt)", "k");
    Make(R"(C:\d\b\k.txt)", "k");
    Make(R"(C:\d\a\README)", "r"); // "*.*" needs a dot
    Make(R"(C:\d\b\README)", "r");
    Make(R"(C:\d\a\win.ini)", "w"); // on the default excluded list
    Make(R"(C:\d\b\win.ini)", "w");
    Make(R"(C:\d\skip\k.txt)", "k");
    // A link to a file of the tree is not another copy of it.
    std::filesystem::create_directories(HostPath(R"(C:\d\c)"));
    std::filesystem::create_symlink(HostPath(R"(C:\d\a\k.txt)"), HostPath(R"(C:\d\c)") + "/k.txt");
    std::filesystem::create_directory_symlink(HostPath(R"(C:\d\a)"), HostPath(R"(C:\d\e)"));

    TDuplicateOption options = Options({true, false, false, false}, false);
    // skip is excluded because it is checked. b is unchecked, so it is scanned.
    options.ExcludedFolders = {R"(C:\d\skip)", R"(C:\d\b)"};
    options.ExcludedFoldersChecked = {true, false};
    const TScan scan = Scan(options);
    // The only set is k.txt in a and b. The copy in the excluded folder and both symlinked copies
    // are left out.
    EXPECT_EQ(scan.sets, (std::vector<Paths>{{R"(b\k.txt)", R"(a\k.txt)"}}));

    // "Files Named..." with the default masks: README and win.ini stay out, k.txt is in.
    options.AllFiles = false;
    EXPECT_EQ(Scan(options).sets, scan.sets);
}

TEST_F(DuplicateCleanerTest, StopBeforeStartGivesNoSets)
{
    Make(R"(C:\d\a\k.txt)", "k");
    Make(R"(C:\d\b\k.txt)", "k");
    bool done = false;
    {
        TDuplicateCleaner scan({R"(C:\d)"}, Options({false, false, true, true}, false));
        scan.OnDone = [&] { done = true; };
        // Stopping before Resume means no file is read and no set is made, yet OnDone still fires
        // by the time the cleaner is destroyed.
        scan.Terminate();
        scan.Resume();
        scan.WaitFor();
        EXPECT_TRUE(scan.Sets().empty());
        EXPECT_EQ(scan.FilesRead(), 0u);
    }
    EXPECT_TRUE(done);
}

} // namespace
} // namespace lumexa::disktools
