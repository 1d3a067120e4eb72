/*
 * Table-driven tests for the pure string helpers on Windows-style paths: parent folder, final
 * name, joining, drive-path classification, checking a new name, and trailing separators. The
 * tables show the shared rules. Both backslash and forward slash count as separators, a run of
 * trailing separators acts like one, and a drive root is kept in the form "C:\". Each failure
 * message prints the input so that a failing row can be found.
 */
#include "platform/WindowsPath.h"

#include <string>

#include <gtest/gtest.h>

namespace lumexa::platform {
namespace {

TEST(WindowsPathTest, ParentFolder)
{
    // Trailing separators are stripped before the last component is dropped, so "C:\a\b\\" gives
    // "C:\a". Both "C:\" and bare "C:" give "C:\", a bare name gives "", and a file in a share
    // gives the share.
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\a\b)", R"(C:\a)"},
        {R"(C:\a\b\)", R"(C:\a)"},
        {R"(C:\a\b\\)", R"(C:\a)"},
        {R"(C:\a)", R"(C:\)"},
        {R"(C:\a\)", R"(C:\)"},
        {R"(C:\)", R"(C:\)"},
        {"C:", R"(C:\)"},
        {"C:/a/b", "C:/a"},
        {R"(\\server\share\f.doc)", R"(\\server\share)"},
        {"name.txt", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ParentFolder(path), folder) << "case: " << path;
}

TEST(WindowsPathTest, FileNameOf)
{
    // A trailing separator is ignored, so "C:\a\" gives "a", while a drive root, with or without
    // its backslash, has no name.
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\a\b.txt)", "b.txt"},
        {R"(C:\a\)", "a"},
        {"C:/a/b", "b"},
        {R"(C:\)", ""},
        {"C:", ""},
        {"name.txt", "name.txt"},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FileNameOf(path), name) << "case: " << path;
}

TEST(WindowsPathTest, JoinPathPutsOneSeparatorBetween)
{
    // Trailing separators on the folder collapse to one backslash. An empty folder still gets one,
    // giving "\b", and the name is not parsed, so "*.*" passes through as it is.
    const struct
    {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {R"(C:\a)", "b", R"(C:\a\b)"},
        {R"(C:\a\)", "b", R"(C:\a\b)"},
        {R"(C:\a\\)", "b", R"(C:\a\b)"},
        {R"(C:\)", "b", R"(C:\b)"},
        {"C:", "b", R"(C:\b)"},
        {"C:/a/", "b", R"(C:/a\b)"}, // the separator added is always a backslash
        {"", "b", R"(\b)"},
        {R"(C:\a)", "*.*", R"(C:\a\*.*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << "case: " << c.folder << " + " << c.name;
}

TEST(WindowsPathTest, DrivePathsRootsAndSweepableFolders)
{
    const struct
    {
        const char* path;
        bool absolute;
        bool root;
        bool sweepable;
    } cases[] = {
        {R"(C:\Docs)", true, false, true},
        {"c:/Docs/", true, false, true},
        {R"(  C:\Docs  )", false, false, true},
        {R"(C:\)", true, true, false},
        {R"(C:\\\)", true, true, false},
        {"C:/", true, true, false},
        {"C:", false, true, false},
        {R"(C:\ \)", true, false, false},
        {"C:Docs", false, false, false},
        {R"(\Docs)", false, false, false},
        {"Docs", false, false, false},
        {"", false, false, false},
        {R"(1:\Docs)", false, false, false},
        {R"(\\server\share)", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAbsoluteDrivePath(c.path), c.absolute) << "case: '" << c.path << "'";
        EXPECT_EQ(IsDriveRoot(c.path), c.root) << "case: '" << c.path << "'";
        EXPECT_EQ(IsFolderBelowDriveRoot(c.path), c.sweepable) << "case: '" << c.path << "'";
    }
}

TEST(WindowsPathTest, IsValidNewNameTakesOnlyOneSafeComponent)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // Rejects empty names, dot names, separators, drive colons, wildcard and reserved characters,
    // tabs, a trailing dot or space, and device names in any case, with or without an extension.
    // CONSOLE, COM0 and DEL are allowed. The DEL literal is split so that the hex escape does not
    // take in "de".
    const Case cases[] = {
        {"Media Player", true},
        {"a.b.c", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a\\b", false},
        {"a/b", false},
        {"C:x", false},
        {"a*", false},
        {"a?", false},
        {"a\"b", false},
        {"<a>", false},
        {"a|b", false},
        {"tab\there", false},
        {"name.", false},
        {"name ", false},
        {"CON", false},
        {"nul.lxp", false},
        {"Com1", false},
        {"LPT9.txt", false},
        {"CONSOLE", true},
        {"COM0", true},
        {"..\\Settings", false},
        {"\x7f"
         "del",
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidNewName(c.name), c.valid) << "name = \"" << c.name << "\"";
}

TEST(WindowsPathTest, TrailingSeparators)
{
    // Without strips every trailing backslash or slash but keeps a root's own. With adds exactly
    // one backslash, turning "C:" into "C:\", and leaves an empty path empty.
    const struct
    {
        const char* path;
        const char* without;
        const char* with;
    } cases[] = {
        {R"(C:\a)", R"(C:\a)", R"(C:\a\)"},
        {R"(C:\a\)", R"(C:\a)", R"(C:\a\)"},
        {R"(C:\a\\/)", R"(C:\a)", R"(C:\a\)"},
        {R"(C:\)", R"(C:\)", R"(C:\)"},
        {R"(C:\\)", R"(C:\)", R"(C:\)"},
        {"C:", "C:", R"(C:\)"},
        {"a", "a", R"(a\)"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutTrailingSeparators(c.path), c.without) << "case: " << c.path;
        EXPECT_EQ(WithTrailingSeparator(c.path), c.with) << "case: " << c.path;
    }
}

} // namespace
} // namespace lumexa::platform
