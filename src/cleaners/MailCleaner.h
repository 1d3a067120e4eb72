#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Items.h"
#include "core/SecureCleaner.h"

// The cleaner of stored mail (items 115..119): the Outlook Express databases, the folders of an
// automated Outlook, Eudora's and Thunderbird's mailbox files and Windows Mail's messages that the
// user picked in "Email and News Eraser Settings". The cleaning run runs it last (slot 10).
namespace lumexa::cleaners {

class TMailCleaner : public core::TSecureCleaner
{
public:
    static constexpr std::uint8_t FirstItem = core::MailItems.first;
    static constexpr std::uint8_t LastItem = core::MailItems.last;

    // Created suspended with the deletion settings of `source`; reads the Eudora and Thunderbird
    // selections (the Thunderbird lines without their extensions). The other two arguments are
    // accepted for the run's sake and not used.
    TMailCleaner(std::uint8_t source, bool createSuspended, std::uintptr_t window);
    ~TMailCleaner() override;

    const std::vector<std::string>& EudoraList() const { return m_eudoraList; }
    const std::vector<std::string>& ThunderBirdList() const { return m_thunderBirdList; }

protected:
    void Execute() override;

private:
    void CleanItem(std::uint8_t item);
    void CleanOutlookExpress();
    void CleanOutlook();
    void CleanEudora();
    void CleanThunderBird();
    void CleanWindowsMail();
    // Erases a mailbox file and, outside analysis and only when the erasure succeeded, puts an
    // empty file in its place, so the client finds an empty store. A mailbox whose erasure failed
    // is left exactly as it was: a native client takes no share lock, so a failure does not mean
    // the client holds it, and truncating it would lose mail the user still has.
    void EmptyMailbox(const std::string& path);

    std::vector<std::string> m_eudoraList;
    std::vector<std::string> m_thunderBirdList;
};

} // namespace lumexa::cleaners
