/*
 * Helpers for the proxy tests: reading one whole request from a raw connection, a fake server that
 * records each request and answers with fixed bytes, and the fixture that builds settings and a
 * proxy server for every test. SetUp creates the settings before the server that is given them,
 * and TearDown destroys them in the reverse order. Tests set hooks between SetUp and Start.
 */
#include "identity/ProxyTestSupport.h"

#include <array>

#include "identity/HttpHead.h"

namespace lumexa::test {

using identity::TMilliseconds;
using identity::TReadStatus;
using identity::TTcpSocket;

std::string ReadRequest(TTcpSocket& connection)
{
    std::string rest;
    // rest receives whatever followed the head in the same reads, which may already be part of the
    // body.
    std::string head = ReadHead(connection, &rest);
    const auto parse = identity::ParseRequestHead(head);
    // A head without Content-Length counts as having no body.
    std::uint64_t length = parse.Head.ContentLength.value_or(0);
    std::array<char, 4096> block;
    while (rest.size() < length) {
        const auto read = connection.ReadSome(block.data(), block.size(), TMilliseconds(10000));
        // A close or timeout ends the read early and returns what arrived.
        if (read.Status != TReadStatus::Data)
            break;
        rest.append(block.data(), read.Count);
    }
    return head + rest;
}

TRecordingServer::TRecordingServer(std::string reply, bool holdOpen)
    : m_server([this, reply = std::move(reply), holdOpen](TTcpSocket& connection) {
        const std::string request = ReadRequest(connection);
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(request);
        }
        connection.WriteAll(reply, TMilliseconds(10000));
        // The recording happens before the reply is written, so Requests() has the request once
        // the reply is seen.
        if (holdOpen) // like a keep-alive server: the body-less reply is not followed by a close
            ReadToClose(connection);
    })
{}

std::vector<std::string> TRecordingServer::Requests()
{
    std::lock_guard lock(m_lock);
    // Returns a copy under the lock, because handler threads may still be appending.
    return m_requests;
}

std::string StatusLine(const std::string& reply)
{
    return reply.substr(0, reply.find("\r\n"));
}

void ProxyTest::SetUp()
{
    MachineTest::SetUp();
    m_settings = std::make_unique<identity::TSettings>();
    // Each test starts with no remote proxy, and it sets one when needed.
    m_settings->SetRemoteProxyType(identity::RemoteProxyNone);
    m_server = std::make_unique<identity::TIdHTTPProxyServer>(*m_settings);
    // Port 0 lets the system pick a free port, which the tests read back through BoundPort.
    m_server->SetDefaultPort(0);
}

void ProxyTest::TearDown()
{
    // The server goes first because it holds a reference to the settings.
    m_server.reset();
    m_settings.reset();
    MachineTest::TearDown();
}

void ProxyTest::Start()
{
    const auto started = m_server->Start();
    ASSERT_TRUE(started) << started.ErrorMessage();
}

std::vector<std::string> ProxyTest::CurlCommand(const std::vector<std::string>& args) const
{
    // --noproxy with an empty list keeps no_proxy in the environment from letting curl bypass -x.
    // --max-time bounds a hung exchange at 30 s.
    std::vector<std::string> command{"curl", "-sS", "--max-time", "30", "--noproxy", "", "-x", ProxyUrl()};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

} // namespace lumexa::test
