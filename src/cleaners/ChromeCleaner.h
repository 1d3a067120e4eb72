#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Items.h"
#include "core/SecureCleaner.h"
#include "platform/Types.h"

// The cleaner of Google Chrome's traces (items 82..85): history, cookies, cache and download
// history, as files of fixed names in every profile of Chrome's "User Data" folder below the
// user's local application data folder, and of each Chrome or Chromium "User Data" folder of the
// host the user selected. It reads no file contents: the databases go as whole files.
namespace lumexa::cleaners {

class TChromeCleanerThread : public core::TSecureCleaner
{
public:
    static constexpr std::uint8_t FirstItem = core::ChromeItems.first;
    static constexpr std::uint8_t LastItem = core::ChromeItems.last;

    // Created suspended with the deletion settings of `source`; the other two arguments are
    // accepted for the run's sake and not used.
    TChromeCleanerThread(std::uint8_t source, bool createSuspended, std::uintptr_t window);
    ~TChromeCleanerThread() override;

protected:
    void Execute() override;

    // SHGetFolderPathA on the machine. nullopt or an empty text when the folder cannot be
    // resolved (Windows 98 has no local application data folder); Chrome's own folder is then
    // left out. Tests make it fail.
    virtual std::optional<std::string> SpecialFolder(platform::Csidl csidl) const;

private:
    // One profile folder, where a browser of the host keeps its cache (empty elsewhere), and
    // whether a browser of the host has its "User Data" open.
    struct TProfile
    {
        std::string folder;
        std::string hostCache;
        bool inUse = false;
    };
    std::vector<TProfile> Profiles() const;
    void CleanItem(std::uint8_t item, const TProfile& profile);
    void EraseFiles(const TProfile& profile, std::initializer_list<const char*> names);
};

} // namespace lumexa::cleaners
