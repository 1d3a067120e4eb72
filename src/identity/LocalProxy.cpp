/*
 * Switches the local HTTP proxy on and off by configuring and starting, or stopping, the
 * TIdHTTPProxyServer it owns, taking the port from the settings each time it is switched on.
 */
#include "identity/LocalProxy.h"

#include "core/MessageTable.h"
#include "identity/IdHTTPProxyServer.h"
#include "identity/Settings.h"

namespace lumexa::identity {

TLocalProxy::TLocalProxy(TSettings& settings)
    : m_settings(settings)
    , m_server(std::make_unique<TIdHTTPProxyServer>(settings))
{}

TLocalProxy::~TLocalProxy() = default;

platform::Status TLocalProxy::SetActive(bool value)
{
    if (value == m_server->Active())
        return {};
    if (!value) {
        m_server->Stop();
        return {};
    }
    // The port is read at each switch on, so a port changed in the settings takes effect the next
    // time, replacing whatever default port the server had.
    const std::uint16_t port = m_settings.LocalProxyPort();
    if (port == 0)
        return platform::Fail(core::Msg("strVCS_MESSAGE_CONTENT500")); // "Local proxy port not set"
    m_server->SetDefaultPort(port);
    if (auto started = m_server->Start(); !started)
        return platform::Fail("Could not bind socket on port " + std::to_string(port) + ". " + started.ErrorMessage());
    return {};
}

bool TLocalProxy::Active() const
{
    return m_server->Active();
}

std::vector<std::string> TLocalProxy::Addresses() const
{
    return m_server->Addresses();
}

} // namespace lumexa::identity
