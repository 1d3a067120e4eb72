/*
 * Tests MatchesMask and TMatcher. Masks match without regard to case and support * and ?, plus
 * [sets] with ranges and ! negation, and "*.*" requires a dot. TMatcher takes four comma texts in
 * this order: include masks, exclude masks, include folders, exclude folders. An empty list places
 * no limit. Folders match whole path components.
 */
#include "disktools/Matcher.h"

#include <string>

#include <gtest/gtest.h>

namespace lumexa::disktools {
namespace {

TEST(MatcherTest, MasksFollowTheDiskCleanersOwnRules)
{
    const struct
    {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"A.TMP", "*.tmp", true},
        {"a.tmp.txt", "*.tmp", false},
        {"readme", "*.*", false}, // "*.*" needs a dot, unlike a directory search
        {"a.b", "*.*", true},
        {"CHKLIST.MS", "chklist.*", true},
        {"chklist", "chklist.*", false},
        {"x.ab~", "*.??~", true},
        {"x.a~", "*.??~", false},
        {"file0001._dd", "file????._dd", true},
        {"file001._dd", "file????._dd", false},
        {"01234567.nch", "0???????.nch", true},
        {"setuplog.txt", "*log.txt", true},
        {"a.$$$", "*.$$$", true},
        {"a.^x", "*.^*", true},
        {"mscreate.dir", "MSCREATE.DIR", true},
        {"b.txt", "[a-c].txt", true},
        {"B.TXT", "[a-c].txt", true},
        {"d.txt", "[a-c].txt", false},
        {"1.txt", "[!a-z].txt", true},
        {"q.txt", "[!a-z].txt", false},
        {"Q.txt", "[!a-z].txt", false},
        {"x.txt", "[abc.txt", false}, // an unclosed set matches nothing
        {"", "*", true},
        {"a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
}

TEST(MatcherTest, FileRulesUseIncludeAndExcludeMasks)
{
    // With all four lists empty, any name is accepted.
    const TMatcher everything("", "", "", "");
    EXPECT_TRUE(everything.AcceptsFile("anything at all"));

    const TMatcher tmp("*.tmp", "", "", "");
    EXPECT_TRUE(tmp.AcceptsFile("A.TMP"));
    EXPECT_FALSE(tmp.AcceptsFile("a.tmp.txt"));

    // Exclusion wins: "KEEP.tmp" matches "*.tmp" but also "keep*", so it is refused.
    const TMatcher both("*.tmp,*.bak", "keep*", "", "");
    EXPECT_TRUE(both.AcceptsFile("x.bak"));
    EXPECT_FALSE(both.AcceptsFile("KEEP.tmp"));
    EXPECT_FALSE(both.AcceptsFile("x.doc"));

    // With no include masks, every name not excluded is accepted.
    const TMatcher excludeOnly("", "*.doc", "", "");
    EXPECT_TRUE(excludeOnly.AcceptsFile("x.tmp"));
    EXPECT_FALSE(excludeOnly.AcceptsFile("X.DOC"));

    // A mask with a comma round-trips through quoted comma text.
    const TMatcher quoted(R"("a,b.tmp")", "", "", "");
    EXPECT_TRUE(quoted.AcceptsFile("a,b.tmp"));
    EXPECT_FALSE(quoted.AcceptsFile("b.tmp"));
}

TEST(MatcherTest, FolderRulesCompareWholeComponents)
{
    // The quoted second entry stays one folder, "D:\Old, misc", and is not split at its comma.
    const TMatcher skip("", "", "", R"(C:\Windows,"D:\Old, misc")");
    EXPECT_TRUE(skip.InExcludedFolders(R"(C:\Windows)"));
    EXPECT_TRUE(skip.InExcludedFolders(R"(C:\Windows\Temp\a.tmp)"));
    // "C:\WindowsOld" shares the text but not the component, so it is not inside "C:\Windows".
    EXPECT_FALSE(skip.InExcludedFolders(R"(C:\WindowsOld)"));
    EXPECT_TRUE(skip.InExcludedFolders(R"(D:\Old, misc\x)"));
    // "D:\Old" is only a prefix of the quoted entry's text, not that folder, so it is not
    // excluded.
    EXPECT_FALSE(skip.InExcludedFolders(R"(D:\Old)"));
    EXPECT_FALSE(skip.InIncludedFolders(R"(C:\Windows)")); // no include list
    EXPECT_FALSE(skip.AcceptsFolder(R"(C:\Windows\System32)"));
    EXPECT_TRUE(skip.AcceptsFolder(R"(C:\Docs)"));

    // With an include list, a folder is accepted only inside a listed folder. "C:\Windows\x"
    // starts with "C:\Win" but is not under it.
    const TMatcher only("", "", R"(C:\Win)", "");
    EXPECT_FALSE(only.AcceptsFolder(R"(C:\Windows\x)"));
    EXPECT_TRUE(only.AcceptsFolder(R"(C:\Win\x)"));

    const TMatcher none("", "", "", "");
    EXPECT_FALSE(none.InExcludedFolders(R"(C:\Windows)"));
    EXPECT_TRUE(none.AcceptsFolder(R"(C:\Windows)"));
}

} // namespace
} // namespace lumexa::disktools
