/*
 * Switches the IP concealer by combining a machine-scoped named mutex, the local proxy and the
 * browser tracker. SetActive takes the lock, starts the proxy and then points the browsers at it,
 * and undoes these in reverse on the way off. The lock stays in m_lock only while on, so holding
 * it marks this process as the machine's one concealer. The other methods query or close the
 * tracker's enabled browsers and copy the stored remote proxy into the shared settings.
 */
#include "identity/Proxifier.h"

#include "identity/Settings.h"
#include "platform/Machine.h"
#include "platform/NamedMutex.h"
#include "platform/Processes.h"

namespace lumexa::identity {

namespace {
constexpr std::string_view ConcealerMutex = "LumexaConcealer";
} // namespace

TProxifier::TProxifier(TSettings& settings)
    : m_settings(settings)
    , m_local(settings)
    , m_tracker(std::make_unique<TBrowserTracker>(settings))
{}

// Passes false for recordStatus so the stored IPConcealStatus survives shutdown; any failure is
// ignored.
TProxifier::~TProxifier()
{
    (void)SetActive(false, false);
}

platform::Status TProxifier::SetActive(bool value, bool recordStatus)
{
    if (value == m_active)
        return {};
    if (value) {
        bool taken = false;
        auto lock = platform::NamedMutex::Create(platform::Machine::Current(), ConcealerMutex, taken);
        if (!lock)
            return platform::Fail("cannot create the IP concealer's lock in the machine's state folder");
        // When taken is set, another holder already has the lock, and the new handle is discarded
        // on return.
        if (taken)
            return platform::Fail("the IP concealer is already on in another Lumexa process of this machine");
        // Returning here leaves m_lock empty and m_active false, so a failed listen changes
        // nothing.
        if (platform::Status started = m_local.SetActive(true); !started)
            return started;
        m_lock = std::move(lock);
        platform::Status browsers = m_tracker->SetActive(true);
        // A browser failure does not fail the switch: its text is kept for BrowserFailures, and it
        // is cleared when every browser succeeds.
        m_browserFailures = browsers ? std::string() : browsers.ErrorMessage();
        m_active = true;
    } else {
        (void)m_tracker->SetActive(false);
        (void)m_local.SetActive(false);
        m_lock.reset();
        m_active = false;
    }
    // This is reached only when the state really changed, and the result of Save is ignored.
    if (recordStatus) {
        m_settings.SetIPConcealStatus(value);
        (void)m_settings.Save();
    }
    return {};
}

bool TProxifier::OnInAnotherProcess()
{
    bool taken = false;
    const auto lock = platform::NamedMutex::Create(platform::Machine::Current(), ConcealerMutex, taken);
    return lock && taken;
}

std::vector<std::string> TProxifier::RunningBrowsers() const
{
    std::vector<std::string> names;
    for (const auto& browser : m_tracker->Browsers())
        if (browser->Enabled() && browser->IsRunning())
            names.push_back(browser->Name());
    return names;
}

void TProxifier::CloseBrowsers()
{
    platform::Processes& processes = platform::Machine::Current().Processes();
    for (const auto& browser : m_tracker->Browsers())
        if (browser->Enabled())
            for (const std::int64_t pid : browser->GetProcessIds())
                (void)processes.Terminate(pid);
}

void TProxifier::ReloadRemoteProxy()
{
    const TSettings stored(TSettingsAccess::ReadOnly);
    if (stored.RemoteProxy() != m_settings.RemoteProxy())
        m_settings.SetRemoteProxy(stored.RemoteProxy());
    if (stored.RemoteProxyID() != m_settings.RemoteProxyID())
        m_settings.SetRemoteProxyID(stored.RemoteProxyID());
}

} // namespace lumexa::identity
