/*
 * Tests directory searches through FindFirstFile and FindFirstFileEx on the host-backed file
 * system: mask matching, entry order, the contents of each FindData, and how host names and host
 * objects appear. FindAll drives a search handle through Data and Next until Next fails, and
 * checks that it failed with ERROR_NO_MORE_FILES. FileSystemFixture supplies drive C on a host
 * folder that already holds "work", plus helpers that write either through the layer (WriteFile)
 * or straight to the host (WriteHostFile). Attributes and times set through the layer are kept as
 * records beside the host file, while host-written files have none, so several tests compare the
 * two kinds.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/FileSystemTest.h"
#include "platform/LastError.h"
#include "platform/files/DosAttributes.h"
#include "support/TempDir.h"

namespace lumexa::test {
namespace {

using namespace platform;

class FileSystemFindTest : public FileSystemFixture
{
protected:
    // Every entry of a search, in order.
    std::vector<FindData> FindAll(std::string_view pattern)
    {
        // A search that fails to open returns an empty list and leaves its error code for the
        // caller to check.
        std::vector<FindData> found;
        auto search = Files().FindFirstFile(pattern);
        if (!search)
            return found;
        do {
            found.push_back(search->Data());
        } while (search->Next());
        // Confirms that the loop ended because the entries ran out and not because Next failed for
        // another reason.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        return found;
    }

    std::vector<std::string> Names(std::string_view pattern)
    {
        std::vector<std::string> names;
        for (const FindData& data : FindAll(pattern))
            names.push_back(data.name);
        return names;
    }

    // The pointer refers into the given vector, so it is valid only while that vector lives and is
    // unchanged.
    const FindData* Entry(const std::vector<FindData>& found, const std::string& name)
    {
        for (const FindData& data : found) {
            if (data.name == name)
                return &data;
        }
        return nullptr;
    }
};

TEST_F(FileSystemFindTest, MaskRules)
{
    struct Case
    {
        const char* name;
        const char* mask;
        bool matches;
    };
    // Matching ignores case, including non-ASCII letters, and covers the whole name; "?" stands
    // for exactly one character even when it takes several UTF-8 bytes, "*." matches only names
    // without a dot, and an empty mask matches nothing.
    const Case cases[] = {
        {"readme", "*.*", true},
        {"readme.txt", "*.*", true},
        {"readme", "*", true},
        {"readme", "*.", true},
        {"readme.txt", "*.", false},
        {"History Index", "History Index*.*", true},
        {"History Index.dat", "History Index*.*", true},
        {"history index2", "History Index*.*", true},
        {"History", "History Index*.*", false},
        {"opera6.ini", "opera*.ini", true},
        {"OPERA.INI", "opera*.ini", true},
        {"opera6.ini.bak", "opera*.ini", false},
        {"myopera.ini", "opera*.ini", false},
        {"a", "?", true},
        {"ab", "?", false},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"file.txt", "*.txt", true},
        {"FILE.TXT", "*.txt", true},
        {"file.txt2", "*.txt", false},
        {"a.b.c", "*.c", true},
        {"abc", "abc.*", true},
        {"abc.def", "abc.*", true},
        {"abcd", "abc.*", false},
        {"index.dat", "INDEX.DAT", true},
        {"index.dat", "index.da", false},
        {"Ärger.txt", "ä*.TXT", true},
        {"日本.txt", "??.txt", true},
        {"日本語.txt", "??.txt", false},
        {".", "*", true},
        {"..", "*.*", true},
        {".", "*.", true},
        {".", "*.txt", false},
        {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::MatchesFindMask(c.name, c.mask), c.matches) << "case: " << c.name << " ~ " << c.mask;
}

TEST_F(FileSystemFindTest, EntriesComeDotsFirstThenByUpperCasedName)
{
    for (const char* name : {"b.txt", "A.txt", "c", "_x", "Dir/"}) {
        // A trailing '/' marks a folder to create instead of a file.
        const std::string path = std::string("work/") + name;
        if (path.ends_with('/'))
            std::filesystem::create_directories(Host(path));
        else
            WriteHostFile(Host(path), "12345");
    }
    // "." and ".." come first, then names by upper-cased value: "A.TXT" < "B.TXT" < "C" < "DIR" <
    // "_X", because '_' (0x5F) sorts after the capital letters (0x41–0x5A).
    const std::vector<std::string> expected{".", "..", "A.txt", "b.txt", "c", "Dir", "_x"};
    EXPECT_EQ(Names("C:\\work\\*"), expected);
    EXPECT_EQ(Names("c:\\WORK\\*.*"), expected);
    // "*." keeps the dot entries and the names without an extension.
    EXPECT_EQ(Names("C:\\work\\*."), (std::vector<std::string>{".", "..", "c", "Dir", "_x"}));
    EXPECT_EQ(Names("C:\\work\\*.TXT"), (std::vector<std::string>{"A.txt", "b.txt"}));
    EXPECT_EQ(Names("C:\\work\\B.TXT"), (std::vector<std::string>{"b.txt"}));
}

TEST_F(FileSystemFindTest, DriveRootHasNoDotEntries)
{
    WriteHostFile(Host("root.txt"), "");
    // The root of a drive lists no dot entries; "work" comes from the fixture.
    EXPECT_EQ(Names("C:\\*"), (std::vector<std::string>{"root.txt", "work"}));
}

TEST_F(FileSystemFindTest, FindDataCarriesAttributesSizesAndTimes)
{
    WriteFile("C:\\work\\file.bin", std::string(5000, 'x'));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\file.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const FileTime creation{129000000000000000};
    const FileTime write{130000000000000000};
    // A null pointer leaves the access time as it was, so it is compared below with what
    // GetFileTimes reports rather than with a fixed value.
    ASSERT_TRUE(Files().SetFileTimes("C:\\work\\file.bin", &creation, nullptr, &write));
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\sub"));
    WriteFile("C:\\work\\sub\\inner.txt", "inner");

    const auto found = FindAll("C:\\work\\*");
    const FindData* file = Entry(found, "file.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(file->size, 5000u);
    EXPECT_EQ(file->creationTime, creation);
    EXPECT_EQ(file->lastWriteTime, write);
    EXPECT_EQ(file->lastAccessTime, Files().GetFileTimes("C:\\work\\file.bin")->lastAccessTime);
    const FindData* folder = Entry(found, "sub");
    ASSERT_TRUE(folder);
    // A folder shows DIRECTORY alone and a size of 0, although it holds a file.
    EXPECT_EQ(folder->attributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(folder->size, 0u);
    const FindData* dot = Entry(found, ".");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

// Turns getxattrat off for its lifetime, as on a kernel before 6.13 or in a refusing sandbox.
class WithoutGetxattrat
{
public:
    // Switches getxattrat off for as long as the guard lives; copying is deleted so the switch is
    // turned back on exactly once.
    WithoutGetxattrat() { files::AllowGetxattrat(false); }
    ~WithoutGetxattrat() { files::AllowGetxattrat(true); }
    WithoutGetxattrat(const WithoutGetxattrat&) = delete;
    WithoutGetxattrat& operator=(const WithoutGetxattrat&) = delete;
};

TEST_F(FileSystemFindTest, AttributesComeThroughTheSameWithoutGetxattrat)
{
    struct Case
    {
        const char* name;
        std::uint32_t set; // 0: a host file the layer never wrote a record for
        std::uint32_t shown;
    };
    const Case cases[] = {
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"readonly.txt", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN},
        {"normal.txt", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        {"host.txt", 0, FILE_ATTRIBUTE_ARCHIVE},
    };
    const FileTime creation{129000000000000000};
    for (const Case& c : cases) {
        const std::string path = std::string("C:\\work\\") + c.name;
        if (c.set == 0) {
            WriteHostFile(Host(std::string("work/") + c.name), "host");
            continue;
        }
        WriteFile(path, "data");
        // Creation time and attributes go through the layer, so each file below has a record to
        // read back.
        ASSERT_TRUE(Files().SetFileTimes(path, &creation, nullptr, nullptr)) << "case: " << c.name;
        ASSERT_TRUE(Files().SetFileAttributes(path, c.set)) << "case: " << c.name;
    }
    // Each case is checked twice, once with getxattrat allowed and once with it switched off, and
    // both must give the same attributes and creation time.
    for (const bool relative : {true, false}) {
        std::vector<FindData> found;
        if (relative) {
            found = FindAll("C:\\work\\*.txt");
        } else {
            // The guard lives only for this search, so the first pass runs with getxattrat
            // allowed.
            WithoutGetxattrat pathForm;
            found = FindAll("C:\\work\\*.txt");
        }
        for (const Case& c : cases) {
            const FindData* entry = Entry(found, c.name);
            ASSERT_TRUE(entry) << "case: " << c.name << ", relative " << relative;
            EXPECT_EQ(entry->attributes, c.shown) << "case: " << c.name << ", relative " << relative;
            // A file without a record shows its modification time as its creation time.
            const FileTime expected = c.set == 0 ? entry->lastWriteTime : creation;
            EXPECT_EQ(entry->creationTime, expected) << "case: " << c.name << ", relative " << relative;
        }
    }
}

TEST_F(FileSystemFindTest, HostAttributesOnlyLeaveTheStoredRecordUnread)
{
    WriteFile("C:\\work\\hidden.bin", std::string(5000, 'x'));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\hidden.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    const FileTime creation{129000000000000000};
    ASSERT_TRUE(Files().SetFileTimes("C:\\work\\hidden.bin", &creation, nullptr, nullptr));
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\sub"));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\sub", FILE_ATTRIBUTE_SYSTEM));
    WriteHostFile(Root() + "/outside/target.txt", "t");
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/dirlink").c_str()), 0);

    std::vector<FindData> found;
    // FIND_EX_HOST_ATTRIBUTES_ONLY takes attributes from the host alone, so stored records are not
    // read.
    auto search = Files().FindFirstFileEx("C:\\work\\*", FindSearch::NameMatch, FIND_EX_HOST_ATTRIBUTES_ONLY);
    ASSERT_TRUE(search);
    do {
        found.push_back(search->Data());
    } while (search->Next());
    const auto full = FindAll("C:\\work\\*");
    // Both searches list the same entries; only the attributes and creation times differ.
    ASSERT_EQ(found.size(), full.size());
    struct Case
    {
        const char* name;
        std::uint32_t attributes;
    };
    // As objects the layer keeps no record for: the host's own kind, nothing stored.
    const Case cases[] = {
        {"hidden.bin", FILE_ATTRIBUTE_ARCHIVE},
        {"sub", FILE_ATTRIBUTE_DIRECTORY},
        {"dirlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const Case& c : cases) {
        const FindData* entry = Entry(found, c.name);
        const FindData* stored = Entry(full, c.name);
        ASSERT_TRUE(entry && stored) << "case: " << c.name;
        EXPECT_EQ(entry->attributes, c.attributes) << "case: " << c.name;
        EXPECT_EQ(entry->size, stored->size) << "case: " << c.name;
        EXPECT_EQ(entry->lastWriteTime, stored->lastWriteTime) << "case: " << c.name;
    }
    // Without the record, creation time falls back to the modification time.
    EXPECT_EQ(Entry(found, "hidden.bin")->creationTime, Entry(found, "hidden.bin")->lastWriteTime);
    EXPECT_EQ(Entry(full, "hidden.bin")->creationTime, creation) << "an ordinary search reads the record";
    EXPECT_EQ(Entry(full, "hidden.bin")->attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileSystemFindTest, ANameWithoutWildcardsFindsThatEntryInAnyCase)
{
    WriteFile("C:\\work\\Report.TXT", "12345");
    WriteFile("C:\\work\\noext", "ab");
    WriteFile("C:\\work\\other.txt", "");
    struct Case
    {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"C:\\work\\Report.TXT", {"Report.TXT"}}, // as stored
        {"C:\\work\\report.txt", {"Report.TXT"}}, // another case: the stored name
        {"C:\\work\\noext.", {"noext"}},          // a trailing dot asks for no extension
        {"C:\\work\\missing.txt", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.pattern), c.names) << "case: " << c.pattern;
    const auto found = FindAll("C:\\work\\Report.TXT");
    ASSERT_EQ(found.size(), 1u);
    // The single entry found also carries the file's real size.
    EXPECT_EQ(found[0].size, 5u);
}

TEST_F(FileSystemFindTest, LargeSizesAreSixtyFourBits)
{
    // A sparse file on the E: drive (the host's figures): nothing is written to disk.
    WriteHostFile(Root() + "/drive_e/huge.bin", "");
    // 5,000,000,000 is above 2^32 (4,294,967,296), so a 32-bit size would wrap to 705,032,704.
    ASSERT_EQ(::truncate((Root() + "/drive_e/huge.bin").c_str(), 5'000'000'000LL), 0);
    const auto found = FindAll("E:\\huge.bin");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 5'000'000'000ull);
}

TEST_F(FileSystemFindTest, FailuresTellMissingFolderFromNoMatch)
{
    // A missing folder and an unknown drive give ERROR_PATH_NOT_FOUND, while an existing folder
    // with no match gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(Files().FindFirstFile("C:\\missing\\*"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(Files().FindFirstFile("C:\\work\\*.none"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Files().FindFirstFile("Q:\\*"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WriteFile("C:\\work\\only.txt", "");
    auto search = Files().FindFirstFile("C:\\work\\only.txt");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->Data().name, "only.txt");
    // A search by plain name finds that one entry; the next call ends the search with
    // ERROR_NO_MORE_FILES.
    EXPECT_FALSE(search->Next());
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
}

TEST_F(FileSystemFindTest, LimitToDirectoriesListsOnlyFolders)
{
    WriteFile("C:\\work\\a.txt", "a");
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\sub.d"));
    WriteFile("C:\\work\\sub.d\\inner.txt", "inner");
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\Other"));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\Other", FILE_ATTRIBUTE_HIDDEN));
    WriteHostFile(Root() + "/outside/target.txt", "t");
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((Root() + "/outside/target.txt").c_str(), Host("work/filelink").c_str()), 0);

    std::vector<std::string> names;
    std::vector<std::uint32_t> attributes;
    // Lower-case drive and upper-case folder with "*.*": only folders and links to folders come
    // back.
    auto search = Files().FindFirstFileEx("c:\\WORK\\*.*", FindSearch::LimitToDirectories);
    ASSERT_TRUE(search);
    do {
        names.push_back(search->Data().name);
        attributes.push_back(search->Data().attributes);
    } while (search->Next());
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    // The same order and data as an ordinary search, without the files and the link to one.
    ASSERT_EQ(names, (std::vector<std::string>{".", "..", "dirlink", "Other", "sub.d"}));
    EXPECT_EQ(attributes[2], FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(attributes[3], FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(attributes[4], FILE_ATTRIBUTE_DIRECTORY);

    // A name without wildcards, and masks that match only files, find no folder.
    EXPECT_TRUE(Files().FindFirstFileEx("C:\\work\\SUB.D", FindSearch::LimitToDirectories));
    EXPECT_FALSE(Files().FindFirstFileEx("C:\\work\\a.txt", FindSearch::LimitToDirectories));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Files().FindFirstFileEx("C:\\work\\sub.d\\*.txt", FindSearch::LimitToDirectories));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Names("C:\\work\\*.txt"), std::vector<std::string>{"a.txt"}) << "an ordinary search still lists files";
}

TEST_F(FileSystemFindTest, LinksAndMountPointsAreReparsePoints)
{
    WriteHostFile(Root() + "/outside/target.txt", "t");
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((Root() + "/outside/target.txt").c_str(), Host("work/filelink").c_str()), 0);
    const auto found = FindAll("C:\\work\\*");
    const FindData* dirLink = Entry(found, "dirlink");
    ASSERT_TRUE(dirLink);
    EXPECT_EQ(dirLink->attributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
    const FindData* fileLink = Entry(found, "filelink");
    ASSERT_TRUE(fileLink);
    EXPECT_EQ(fileLink->attributes, FILE_ATTRIBUTE_REPARSE_POINT);
    // GetFileAttributes also reports the link itself rather than its target.
    EXPECT_EQ(Files().GetFileAttributes("C:\\work\\dirlink"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);

    // /proc is a file system of its own on every Linux host: a mount point below Z:.
    const auto root = FindAll("Z:\\*");
    const FindData* proc = Entry(root, "proc");
    ASSERT_TRUE(proc);
    // Only these two bits are checked; the mount point may carry others.
    EXPECT_EQ(proc->attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
              FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileSystemFindTest, GetLinkTargetNamesWhereALinkPoints)
{
    WriteFile("C:\\work\\plain.txt", "p");
    // An absolute host target inside drive C is shown as a C: path.
    ASSERT_EQ(::symlink(Host("work/plain.txt").c_str(), Host("work/absolute").c_str()), 0);
    // A relative target is resolved against the link's folder, giving C:\elsewhere\x.txt even
    // though nothing is there.
    ASSERT_EQ(::symlink("../elsewhere/x.txt", Host("work/relative").c_str()), 0); // dangling
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/outside").c_str()), 0);
    // Outside drive C: a target lies on drive Z:, the host's root.
    std::string outside = "Z:" + Root() + "/outside";
    for (char& c : outside)
        if (c == '/')
            c = '\\';
    struct Case
    {
        const char* link;
        std::string target;
    } cases[] = {
        {"C:\\work\\absolute", "C:\\work\\plain.txt"},
        {"C:\\WORK\\Relative", "C:\\elsewhere\\x.txt"},
        {"C:\\work\\outside", outside},
    };
    for (const Case& c : cases) {
        const auto target = Files().GetLinkTarget(c.link);
        ASSERT_TRUE(target) << c.link;
        EXPECT_EQ(*target, c.target) << c.link;
    }
    // A plain file and a plain folder both give ERROR_NOT_A_REPARSE_POINT, while a missing name
    // gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(Files().GetLinkTarget("C:\\work\\plain.txt"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    EXPECT_FALSE(Files().GetLinkTarget("C:\\work"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    EXPECT_FALSE(Files().GetLinkTarget("C:\\work\\missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemFindTest, HostNamesWindowsCannotHoldAreSkipped)
{
    // No Windows name stands for these: a trailing dot or blank, a device name, invalid UTF-8, a
    // control character, or a private-use stand-in held by the host name itself (it could not be
    // told from the name holding the character, "lit*eral"). A stand-in that ends in a dot after
    // mapping stays unrepresentable too.
    for (const char* name :
         {"good.txt", "trail.", "trail ", "con", "aux.c", "\xff\xfe.txt", "tab\tname", "lit\uF02Aeral", "what?."})
        WriteHostFile(Host(std::string("work/") + name), "");
    // Only good.txt and the dot entries are left; every other host name is skipped rather than
    // shown in a changed form.
    EXPECT_EQ(Names("C:\\work\\*"), (std::vector<std::string>{".", "..", "good.txt"}));
}

TEST_F(FileSystemFindTest, CharactersWindowsForbidsInHostNamesAppearAsPrivateUseCharacters)
{
    // As Wine shows them: each character as U+F000 plus its code.
    struct Case
    {
        std::string host;
        std::string windows;
    };
    const Case cases[] = {
        {"a*b.txt", "a\uF02Ab.txt"},
        {"what?", "what\uF03F"},
        {"say \"hi\"", "say \uF022hi\uF022"},
        {"<tag>", "\uF03Ctag\uF03E"},
        {"pipe|x", "pipe\uF07Cx"},
        {"12:30.log", "12\uF03A30.log"},
        {"back\\slash", "back\uF05Cslash"},
        {"*", "\uF02A"},
    };
    for (const Case& c : cases)
        WriteHostFile(Host("work/" + c.host), c.host); // each its own size
    const std::vector<FindData> found = FindAll("C:\\work\\*");
    // Two more for "." and "..": every mapped name is listed and none is dropped.
    EXPECT_EQ(found.size(), std::size(cases) + 2);
    for (const Case& c : cases) {
        const FindData* entry = Entry(found, c.windows);
        ASSERT_TRUE(entry) << "host name: " << c.host;
        EXPECT_EQ(entry->size, c.host.size()) << "host name: " << c.host;
        EXPECT_EQ(Files().GetFileSize("C:\\work\\" + c.windows), c.host.size()) << "host name: " << c.host;
        // HostPath turns the mapped name back into the host name with the original character.
        EXPECT_EQ(Files().HostPath("C:\\work\\" + c.windows), Host("work/" + c.host));
    }
}

TEST_F(FileSystemFindTest, AMappedNameIsItsCharactersNeverAWildcard)
{
    WriteHostFile(Host("work/a*b.txt"), "star");
    WriteHostFile(Host("work/aXb.txt"), "letter x");
    WriteHostFile(Host("work/a?b.txt"), "question");
    // One entry, whatever the case of the rest of the name (the second mask scans the folder).
    for (const char* mask : {"C:\\work\\a\uF02Ab.txt", "C:\\work\\A\uF02AB.TXT"}) {
        const std::vector<FindData> found = FindAll(mask);
        ASSERT_EQ(found.size(), 1u) << mask;
        EXPECT_EQ(found[0].name, "a\uF02Ab.txt");
        EXPECT_EQ(found[0].size, 4u);
    }
    EXPECT_EQ(Names("C:\\work\\a\uF03Fb.txt"), std::vector<std::string>{"a\uF03Fb.txt"});
    // The stand-in of a name that is not there finds none of its neighbours.
    EXPECT_TRUE(FindAll("C:\\work\\a\uF03Cb.txt").empty());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Files().FileExists("C:\\work\\A\uF07CB.txt"));
    // A real wildcard takes the mapped characters as the characters they are.
    EXPECT_EQ(Names("C:\\work\\a?b.txt"), (std::vector<std::string>{"aXb.txt", "a\uF02Ab.txt", "a\uF03Fb.txt"}));

    // Calls on one file reach that file only.
    EXPECT_EQ(Files().ReadWholeFile("C:\\work\\A\uF03FB.txt"), "question");
    EXPECT_TRUE(Files().SetFileAttributes("C:\\work\\a\uF02Ab.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Files().GetFileAttributes("C:\\work\\a\uF02Ab.txt"), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(Files().GetFileAttributes("C:\\work\\aXb.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);
    // The characters themselves are no name a caller may give.
    EXPECT_FALSE(Files().FileExists("C:\\work\\a*b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(Files().DeleteFile("C:\\work\\a?b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // Deleting the mapped name removes only the host file "a*b.txt".
    ASSERT_TRUE(Files().DeleteFile("C:\\work\\a\uF02Ab.txt"));
    EXPECT_FALSE(HostExists(Host("work/a*b.txt")));
    EXPECT_TRUE(HostExists(Host("work/aXb.txt")));
    EXPECT_TRUE(HostExists(Host("work/a?b.txt")));
}

TEST_F(FileSystemFindTest, EntriesRemovedDuringASearchAreSkipped)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(std::string("C:\\work\\") + name, "");
    // The search is already open when b.txt is deleted, so Next must skip the vanished entry.
    auto search = Files().FindFirstFile("C:\\work\\*.txt");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->Data().name, "a.txt");
    ASSERT_TRUE(Files().DeleteFile("C:\\work\\b.txt"));
    ASSERT_TRUE(search->Next());
    EXPECT_EQ(search->Data().name, "c.txt");
    // After c.txt the search ends with no more entries.
    EXPECT_FALSE(search->Next());
}

} // namespace
} // namespace lumexa::test
