/*
 * Tests the machine's URL history: AddUrl records a visit with title, flags and times taken from
 * the machine clock, QueryUrl looks one up, EnumUrls lists visits in first-visit order, and
 * DeleteUrl and ClearHistory remove them. Urls() flattens EnumUrls to plain address strings. The
 * last test opens a second machine on the same root to show that both openers read and clear one
 * shared store.
 */
#include "platform/UrlHistory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

class UrlHistoryTest : public test::MachineTest
{
protected:
    UrlHistory& history() { return machine().UrlHistory(); }

    std::vector<std::string> Urls()
    {
        std::vector<std::string> urls;
        const auto entries = history().EnumUrls();
        EXPECT_TRUE(entries);
        // If EnumUrls fails, the EXPECT above records the failure and value_or supplies an empty
        // list instead of dereferencing an empty result.
        for (const UrlHistoryEntry& entry : entries.value_or(std::vector<UrlHistoryEntry>{}))
            urls.push_back(entry.url);
        return urls;
    }
};

TEST_F(UrlHistoryTest, AFreshMachineHasNoHistory)
{
    EXPECT_EQ(Urls(), std::vector<std::string>{});
    EXPECT_FALSE(history().QueryUrl("http://www.example.com/"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlHistoryTest, AVisitIsRecordedWithTitleAndTimes)
{
    ASSERT_TRUE(history().AddUrl("http://www.example.com/", "Example Domain"));
    const auto entry = history().QueryUrl("http://www.example.com/");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, "Example Domain");
    EXPECT_EQ(entry->flags, STATURLFLAG_ISTOPLEVEL);
    const FileTime now = machine().Clock().NowUtc();
    EXPECT_EQ(entry->lastVisited, now);
    EXPECT_EQ(entry->lastUpdated, now);
    // Kept 20 days, Internet Explorer's default.
    EXPECT_EQ(entry->expires.ticks, now.ticks + 20ull * 86400 * 10'000'000);
}

TEST_F(UrlHistoryTest, ARevisitKeepsItsPlaceAndTakesTheNewVisit)
{
    ASSERT_TRUE(history().AddUrl("http://www.example.com/", "Old title"));
    ASSERT_TRUE(history().AddUrl("http://news.example.org/today", "News"));
    // An hour's advance makes the revisit time differ from the first visit, so the lastVisited
    // check can tell the two apart.
    machine().Clock().Advance(3600);
    ASSERT_TRUE(history().AddUrl("http://www.example.com/", "New title"));

    // The revisited address keeps its first position ahead of the news page, instead of moving to
    // the end.
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://www.example.com/", "http://news.example.org/today"}));
    const auto entry = history().QueryUrl("http://www.example.com/");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, "New title");
    EXPECT_EQ(entry->lastVisited, machine().Clock().NowUtc());
}

TEST_F(UrlHistoryTest, AnEmptyUrlIsRefused)
{
    EXPECT_FALSE(history().AddUrl("", "nothing"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Urls(), std::vector<std::string>{});
}

TEST_F(UrlHistoryTest, DeleteUrlForgetsOneAddress)
{
    ASSERT_TRUE(history().AddUrl("http://www.example.com/", "Example"));
    ASSERT_TRUE(history().AddUrl("http://mail.example.net/inbox", "Inbox"));

    ASSERT_TRUE(history().DeleteUrl("http://www.example.com/"));
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://mail.example.net/inbox"});
    // Deleting an address that is already gone fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(history().DeleteUrl("http://www.example.com/"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlHistoryTest, ClearHistoryForgetsEverythingAndSurvivesBeingRepeated)
{
    ASSERT_TRUE(history().AddUrl("http://www.example.com/", "Example"));
    ASSERT_TRUE(history().AddUrl("ftp://ftp.example.org/pub/", "pub"));

    ASSERT_TRUE(history().ClearHistory());
    EXPECT_EQ(Urls(), std::vector<std::string>{});
    // Clearing history that is already empty still succeeds.
    EXPECT_TRUE(history().ClearHistory());
}

TEST_F(UrlHistoryTest, TheHistoryIsSharedWithAnotherOpenerOfTheMachine)
{
    auto other = test::OpenMachine(machine().Root()); // as lumexa-cli beside the program
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->UrlHistory().AddUrl("http://www.example.com/", "Example"));

    EXPECT_EQ(Urls(), std::vector<std::string>{"http://www.example.com/"});
    ASSERT_TRUE(history().ClearHistory());
    // A clear made through this machine is seen by the other opener as an empty list.
    EXPECT_EQ(other->UrlHistory().EnumUrls()->size(), 0u);
}

} // namespace
} // namespace lumexa::platform
