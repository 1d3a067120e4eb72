#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Thread.h"

// The browser-exit watcher: notices when a browser has ended, so that its traces can be erased
// when the user asked for it ("Erase Tracks on Closing").
namespace lumexa::core {

// A watched browser: the setting that asks for erasing when it closes, and its cleaner's slot in
// the cleaning run.
struct TWatchedBrowser
{
    std::string_view image; // as Windows names it: "IEXPLORE.EXE", "FIREFOX.EXE"...
    std::uint8_t item;
    int cleaner;
};

// The watched browser an executable's file name stands for, in any case: the Windows names, and
// the host's own Firefox ("firefox", "firefox-esr") and Opera ("opera"). nullopt for any other
// program (Chrome starts nothing: no setting acts on its closing).
std::optional<TWatchedBrowser> WatchedBrowser(std::string_view image);

// Takes a snapshot of the machine's processes every second and raises OnImageEnded (on this
// thread) for every executable whose last process has ended since the previous snapshot: a
// browser whose content and helper processes run the same executable counts as closed only when
// none of them is left. The first snapshot raises nothing.
class TProcessHookThread : public platform::TThread
{
public:
    std::function<void(const std::string& image)> OnImageEnded;

    // Created suspended.
    TProcessHookThread();
    ~TProcessHookThread() override;

    // One snapshot, as the thread takes one every second.
    void CheckOnce();

protected:
    void Execute() override;

private:
    std::set<std::string> m_previous; // the executables running at the last snapshot
    bool m_first = true;
};

} // namespace lumexa::core
