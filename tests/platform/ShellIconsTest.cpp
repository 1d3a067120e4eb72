/*
 * Checks that ShellIconKindOf picks an icon kind from a path's attributes and its last extension,
 * and that ShellIconIndex returns that kind's enum value. The second test requires every index to
 * lie in [0, ShellIconCount).
 */
#include "platform/ShellIcons.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/Types.h"

namespace lumexa::platform {
namespace {

TEST(ShellIconsTest, KindFollowsTheExtensionIgnoringCase)
{
    struct Case
    {
        const char* path;
        std::uint32_t attributes;
        ShellIconKind kind;
    };
    // The directory attribute wins over any extension. Extension case is ignored (app.EXE, b.PNG),
    // and only the text after the last dot of the final component counts: set.tar.gz is Archive,
    // while a trailing dot, no dot or an empty path gives Generic. Forward slashes also separate
    // components.
    const Case cases[] = {
        {R"(C:\Windows)", FILE_ATTRIBUTE_DIRECTORY, ShellIconKind::Folder},
        {R"(C:\Data\archive.zip)", FILE_ATTRIBUTE_DIRECTORY, ShellIconKind::Folder}, // a folder named like a file
        {R"(C:\Program Files\App\app.EXE)", 0, ShellIconKind::Executable},
        {R"(C:\run.bat)", 0, ShellIconKind::Executable},
        {R"(C:\Desktop\Old App.lnk)", 0, ShellIconKind::Link},
        {R"(C:\Docs\letter.Doc)", 0, ShellIconKind::Document},
        {R"(C:\Docs\page.html)", 0, ShellIconKind::Document},
        {R"(C:\Pics\a.jpeg)", 0, ShellIconKind::Image},
        {R"(C:\Pics\b.PNG)", 0, ShellIconKind::Image},
        {R"(C:\Music\song.mp3)", 0, ShellIconKind::Audio},
        {R"(C:\Video\clip.avi)", 0, ShellIconKind::Video},
        {R"(C:\Backup\set.7z)", 0, ShellIconKind::Archive},
        {R"(C:\Backup\set.tar.gz)", 0, ShellIconKind::Archive}, // the last extension counts
        {R"(C:\Temp\install.log)", 0, ShellIconKind::Text},
        {R"(C:\Temp\~wrd0001.tmp)", 0, ShellIconKind::Generic},
        {R"(C:\Temp\README)", 0, ShellIconKind::Generic},
        {R"(C:\Temp\trailing.)", 0, ShellIconKind::Generic},
        {R"(C:\a.exe\notes)", 0, ShellIconKind::Generic}, // a dot in a folder is no extension
        {"", 0, ShellIconKind::Generic},
        {"/host/style/photo.gif", 0, ShellIconKind::Image},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellIconKindOf(c.path, c.attributes), c.kind) << c.path;
        // The index equals the kind cast to int, so the image list must be ordered like the
        // ShellIconKind enum.
        EXPECT_EQ(ShellIconIndex(c.path, c.attributes), static_cast<int>(c.kind)) << c.path;
    }
}

TEST(ShellIconsTest, EveryIndexLiesInTheImageList)
{
    // These paths use the attributes argument's default and include an unknown extension and a
    // name with no extension, both of which must still map inside the list.
    for (const char* path : {"a.exe", "b.lnk", "c.unknown", "d", "e.WAV", "f.mkv"}) {
        const int index = ShellIconIndex(path);
        EXPECT_GE(index, 0) << path;
        EXPECT_LT(index, ShellIconCount) << path;
    }
}

} // namespace
} // namespace lumexa::platform
