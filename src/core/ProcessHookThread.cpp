#include "core/ProcessHookThread.h"

#include <array>
#include <vector>

#include "core/GeneralCleanerThread.h"
#include "platform/Machine.h"
#include "platform/Processes.h"
#include "platform/Text.h"

namespace lumexa::core {

namespace {

constexpr int SnapshotIntervalMs = 1'000;

constexpr std::array<TWatchedBrowser, 4> Browsers{{
    {"IEXPLORE.EXE", 121, CleanerInternetExplorer},
    {"FIREFOX.EXE", 125, CleanerFireFox},
    {"NAVIGATOR.EXE", 123, CleanerNetscape},
    {"OPERA.EXE", 124, CleanerOpera},
}};

// The host's executables of the watched browsers, by the Windows name they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> HostNames{{
    {"FIREFOX", "FIREFOX.EXE"},
    {"FIREFOX-ESR", "FIREFOX.EXE"},
    {"OPERA", "OPERA.EXE"},
}};

} // namespace

std::optional<TWatchedBrowser> WatchedBrowser(std::string_view image)
{
    std::string name = platform::UpperCase(image);
    for (const auto& [host, windows] : HostNames)
        if (name == host)
            name = windows;
    for (const TWatchedBrowser& browser : Browsers)
        if (name == browser.image)
            return browser;
    return std::nullopt;
}

TProcessHookThread::TProcessHookThread()
    : TThread(true)
{}

TProcessHookThread::~TProcessHookThread()
{
    StopAndWait();
}

void TProcessHookThread::CheckOnce()
{
    std::set<std::string> running;
    for (platform::ProcessEntry& process : platform::Machine::Current().Processes().Snapshot())
        running.insert(std::move(process.image));
    if (!m_first && OnImageEnded)
        for (const std::string& image : m_previous)
            if (!running.contains(image))
                OnImageEnded(image);
    m_previous = std::move(running);
    m_first = false;
}

void TProcessHookThread::Execute()
{
    // The first snapshot at once, so that a browser closed within the first second is noticed;
    // none at all for a watcher stopped before it ran.
    while (!Terminated()) {
        CheckOnce();
        if (!SleepUnlessTerminated(SnapshotIntervalMs))
            break;
    }
    SetTerminatedFlag();
}

} // namespace lumexa::core
