/*
 * Tests the machine's URL cache index, where entries are committed with a local file, looked up by
 * URL, enumerated through a find handle and deleted together with their files. The fixture helpers
 * write real files under the shell's internet-cache and cookie folders before building entries,
 * because a commit whose file is missing is refused. Urls() drives FindFirstUrlCacheEntry and then
 * Next until enumeration ends, and checks that the last error is ERROR_NO_MORE_ITEMS. The tests
 * cover pattern selection, replacement in place, refused commits, sharing violations, deletion
 * during enumeration, persistence across a reopen, and a foreign index file left untouched.
 */
#include "platform/UrlCache.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

// Sets only the URL, local file and type. Every other field keeps the default that UrlCacheEntry
// gives it.
UrlCacheEntry Entry(std::string url, std::string localFile, std::uint32_t type)
{
    UrlCacheEntry entry;
    entry.sourceUrl = std::move(url);
    entry.localFileName = std::move(localFile);
    entry.cacheEntryType = type;
    return entry;
}

class UrlCacheTest : public test::MachineTest
{
protected:
    UrlCache& cache() { return machine().UrlCache(); }
    // SpecialFolder's result is dereferenced here with no check.
    std::string Content() { return *machine().Shell().SpecialFolder(Csidl::InternetCache) + "\\Content.IE5"; }
    std::string Cookies() { return *machine().Shell().SpecialFolder(Csidl::Cookies); }

    // What Internet Explorer 6 leaves for one fetched file and one cookie, and a visited mark.
    UrlCacheEntry Page()
    {
        // The 1234 bytes written here are the size that the commit test expects back, whatever
        // size the caller puts in the entry.
        WriteFile(Content() + "\\K3J9Q2ZX\\logo[1].gif", std::string(1234, 'g'));
        return Entry("http://www.example.com/logo.gif", Content() + "\\K3J9Q2ZX\\logo[1].gif", NORMAL_CACHE_ENTRY);
    }
    UrlCacheEntry Cookie()
    {
        // The type combines NORMAL and COOKIE flags. The "cookie:" search pattern selects entries
        // by this.
        WriteFile(Cookies() + "\\user@example[1].txt", "id\n42\nexample.com/\n1024\n");
        return Entry(
            "Cookie:user@example.com/", Cookies() + "\\user@example[1].txt", NORMAL_CACHE_ENTRY | COOKIE_CACHE_ENTRY);
    }
    static UrlCacheEntry Visited()
    {
        // Has an empty local file name, yet the tests commit it successfully, so an entry is not
        // required to have a file.
        return Entry("Visited: user@http://www.example.com/", "", URLHISTORY_CACHE_ENTRY);
    }

    // Every URL an enumeration with `pattern` gives, in order.
    std::vector<std::string> Urls(std::string_view pattern = {})
    {
        std::vector<std::string> urls;
        auto find = cache().FindFirstUrlCacheEntry(pattern);
        // Returns an empty list without reading the last error, so a test that expects no entries
        // checks the error itself.
        if (!find)
            return urls;
        // The first entry comes from FindFirstUrlCacheEntry itself, so Data() is read before the
        // first Next.
        do
            urls.push_back(find->Data().sourceUrl);
        while (find->Next());
        // Next returning false must mean the end of the enumeration, not some other failure.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        return urls;
    }
};

TEST_F(UrlCacheTest, AnEmptyCacheHasNothingToEnumerate)
{
    EXPECT_EQ(cache().FindFirstUrlCacheEntry(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(UrlCacheTest, CommittedEntriesComeBackWithTheirFileSizeAndTimes)
{
    UrlCacheEntry page = Page();
    page.lastModifiedTime = FileTime{128'000'000'000'000'000};
    page.expireTime = FileTime{129'000'000'000'000'000};
    page.size = 99; // the size comes from the file, not from the caller
    ASSERT_TRUE(cache().CommitUrlCacheEntry(page));

    const auto found = cache().GetUrlCacheEntryInfo(page.sourceUrl);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->localFileName, page.localFileName);
    // The type comes back exactly as it was committed.
    EXPECT_EQ(found->cacheEntryType, NORMAL_CACHE_ENTRY);
    EXPECT_EQ(found->size, 1234u);
    EXPECT_EQ(found->lastModifiedTime, page.lastModifiedTime);
    EXPECT_EQ(found->expireTime, page.expireTime);
    // No access time given: the machine's clock (fixed by the fixture).
    EXPECT_EQ(found->lastAccessTime, machine().Clock().NowUtc());
}

TEST_F(UrlCacheTest, SearchPatternsSelectContainers)
{
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Page()));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Cookie()));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Visited()));
    // Listed in commit order, because each expected vector is compared element by element with the
    // enumeration.
    const std::vector<std::string> all{
        "http://www.example.com/logo.gif", "Cookie:user@example.com/", "Visited: user@http://www.example.com/"};

    struct Case
    {
        const char* pattern;
        std::vector<std::string> urls;
    };
    // The patterns FindFirstUrlCacheEntry documents: NULL, "cookie:", "visited:".
    const Case cases[] = {
        {"", all},
        {"*.*", all},
        {"cookie:", {"Cookie:user@example.com/"}},
        {"COOKIE:", {"Cookie:user@example.com/"}},
        {"visited:", {"Visited: user@http://www.example.com/"}},
    };
    // Whole vectors are compared, so order and count both matter. "COOKIE:" matching like
    // "cookie:" shows the prefix is case-insensitive, and "*.*" selects everything, as the empty
    // pattern does.
    for (const Case& c : cases)
        EXPECT_EQ(Urls(c.pattern), c.urls) << "case: " << c.pattern;

    // A prefix that names no container is rejected with ERROR_INVALID_PARAMETER instead of
    // yielding an empty enumeration.
    EXPECT_EQ(cache().FindFirstUrlCacheEntry("http:"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(UrlCacheTest, ACommitOfAKnownUrlReplacesItInPlace)
{
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Page()));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Cookie()));
    UrlCacheEntry again = Page();
    again.cacheEntryType = NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY;
    ASSERT_TRUE(cache().CommitUrlCacheEntry(again));

    // The page is still listed first and only once, so a recommit of a known URL neither appends
    // nor duplicates it.
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://www.example.com/logo.gif", "Cookie:user@example.com/"}));
    EXPECT_EQ(cache().GetUrlCacheEntryInfo(again.sourceUrl)->cacheEntryType, NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY);
}

TEST_F(UrlCacheTest, ACommitIsRefusedWithoutUrlOrWithAMissingFile)
{
    // An empty URL is checked before any file, giving ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(cache().CommitUrlCacheEntry(Entry("", "", NORMAL_CACHE_ENTRY)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // This file was never written, so the commit fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(
        cache().CommitUrlCacheEntry(Entry("http://a.example/", Content() + "\\X\\gone[1].htm", NORMAL_CACHE_ENTRY)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Neither refused commit leaves an entry behind.
    EXPECT_EQ(cache().FindFirstUrlCacheEntry(), nullptr);
}

TEST_F(UrlCacheTest, DeleteRemovesTheEntryAndItsLocalFile)
{
    const UrlCacheEntry page = Page();
    const UrlCacheEntry cookie = Cookie();
    ASSERT_TRUE(cache().CommitUrlCacheEntry(page));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(cookie));

    ASSERT_TRUE(cache().DeleteUrlCacheEntry(cookie.sourceUrl));
    // Deleting the cookie removes only its own file. The page's file stays.
    EXPECT_FALSE(Exists(cookie.localFileName));
    EXPECT_TRUE(Exists(page.localFileName));
    EXPECT_EQ(Urls(), std::vector<std::string>{page.sourceUrl});

    // A second delete of the same URL, and a lookup of it, both fail with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(cache().DeleteUrlCacheEntry(cookie.sourceUrl));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(cache().GetUrlCacheEntryInfo(cookie.sourceUrl));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCacheTest, AnEntryWhoseFileIsGoneCanStillBeDeleted)
{
    const UrlCacheEntry page = Page();
    ASSERT_TRUE(cache().CommitUrlCacheEntry(page));
    // Removes the file without telling the cache. The entry must still be deletable afterwards.
    ASSERT_TRUE(machine().Files().DeleteFile(page.localFileName));
    EXPECT_TRUE(cache().DeleteUrlCacheEntry(page.sourceUrl));
    EXPECT_EQ(cache().FindFirstUrlCacheEntry(), nullptr);
}

TEST_F(UrlCacheTest, AFileInUseKeepsItsEntry)
{
    const UrlCacheEntry page = Page();
    ASSERT_TRUE(cache().CommitUrlCacheEntry(page));
    // A share mode of 0 admits no other opener. The delete then fails with ERROR_SHARING_VIOLATION
    // and the entry stays.
    auto held = machine().Files().CreateFile(
        page.localFileName, GENERIC_READ | GENERIC_WRITE, 0, Disposition::OpenExisting); // no sharing
    ASSERT_TRUE(held);

    EXPECT_FALSE(cache().DeleteUrlCacheEntry(page.sourceUrl));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(cache().GetUrlCacheEntryInfo(page.sourceUrl));
    // Closing the handle lifts the block, so the same delete now succeeds and removes the file.
    held.reset();
    EXPECT_TRUE(cache().DeleteUrlCacheEntry(page.sourceUrl));
    EXPECT_FALSE(Exists(page.localFileName));
}

TEST_F(UrlCacheTest, AnEnumerationGoesOnPastTheEntryItDeleted)
{
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Page()));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Cookie()));
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Visited()));

    std::vector<std::string> seen;
    auto find = cache().FindFirstUrlCacheEntry();
    ASSERT_TRUE(find);
    // Each entry is deleted while the handle is positioned on it. Next must still reach the
    // remaining entries, so all three are seen and the cache ends empty.
    do {
        seen.push_back(find->Data().sourceUrl);
        EXPECT_TRUE(cache().DeleteUrlCacheEntry(find->Data().sourceUrl)) << find->Data().sourceUrl;
    } while (find->Next());

    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(cache().FindFirstUrlCacheEntry(), nullptr);
}

TEST_F(UrlCacheTest, TheCacheSurvivesARestartAndAReopenedMachine)
{
    ASSERT_TRUE(cache().CommitUrlCacheEntry(Page()));
    machine().Reboot();
    // A second machine opened on the same root after a reboot must read the stored index. The
    // matching size of 1234 shows the whole record was kept.
    auto reopened = test::OpenMachine(machine().Root());
    ASSERT_TRUE(reopened);
    const auto found = reopened->UrlCache().GetUrlCacheEntryInfo("http://www.example.com/logo.gif");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size, 1234u);
}

TEST_F(UrlCacheTest, AForeignFileInPlaceOfTheIndexIsRefusedAndKept)
{
    // The index lives at StateFolder/urlcache.db. Non-database bytes are written there before the
    // machine is reopened.
    const std::string path = machine().StateFolder() + "/urlcache.db";
    const std::string foreign = "not a database, and it must stay as it is";
    {
        std::ofstream out(path, std::ios::binary);
        out << foreign;
    }
    auto reopened = test::OpenMachine(machine().Root());
    ASSERT_TRUE(reopened);

    EXPECT_EQ(reopened->UrlCache().FindFirstUrlCacheEntry(), nullptr);
    // The reopened cache reports ERROR_BADDB rather than treating the cache as empty.
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    std::ifstream in(path, std::ios::binary);
    // The bytes are compared exactly, so the cache must neither overwrite nor recreate a file it
    // cannot read.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), foreign);
}

} // namespace
} // namespace lumexa::platform
