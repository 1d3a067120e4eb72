#pragma once

#include <memory>
#include <string>
#include <vector>

#include "identity/Browsers.h"
#include "identity/LocalProxy.h"
#include "platform/Result.h"

namespace lumexa::platform {
class NamedMutex;
}

// The IP concealer as a whole: the local proxy and the browsers pointed at it, switched together.
// One process per machine has it on (`proxy on`, the daemon, the window), held by the
// machine-scoped lock "LumexaConcealer".
namespace lumexa::identity {

class TSettings;

class TProxifier
{
public:
    explicit TProxifier(TSettings& settings);
    // Switches off (browsers restored) without changing the stored IPConcealStatus.
    ~TProxifier();
    TProxifier(const TProxifier&) = delete;
    TProxifier& operator=(const TProxifier&) = delete;

    // On: takes the lock, starts the local proxy, then points the enabled browsers at it. A
    // failure to take the lock or to listen changes nothing; a browser that cannot be changed is
    // named in `BrowserFailures` and the others are changed. Off: restores the browsers, stops the
    // local proxy, drops the lock. `recordStatus` stores IPConcealStatus ("True"/"False"); the
    // daemon leaves it as the user set it.
    platform::Status SetActive(bool value, bool recordStatus = true);
    bool Active() const { return m_active; }
    // The browsers that could not be pointed at the local proxy at the last switch on.
    const std::string& BrowserFailures() const { return m_browserFailures; }

    // Whether another process of this machine has the concealer on now.
    static bool OnInAnotherProcess();

    // The names of the enabled browsers that run now (they keep their old settings until they
    // start again); `close` asks each of their processes to end.
    std::vector<std::string> RunningBrowsers() const;
    void CloseBrowsers();

    // Takes over what another process stored meanwhile (`proxy use`): the remote proxy, its id
    // and login. The next connection uses it.
    void ReloadRemoteProxy();

    TBrowserTracker& Tracker() { return *m_tracker; }
    TLocalProxy& LocalProxy() { return m_local; }

private:
    TSettings& m_settings;
    TLocalProxy m_local;
    std::unique_ptr<TBrowserTracker> m_tracker;
    std::unique_ptr<platform::NamedMutex> m_lock;
    bool m_active = false;
    std::string m_browserFailures;
};

} // namespace lumexa::identity
