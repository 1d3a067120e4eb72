/*
 * Turns SIGINT and SIGTERM into one byte written to a process-wide pipe, so the waiting code polls
 * the pipe's read end instead of working inside a handler. The constructor opens the pipe and
 * installs the handler, keeping the old actions; the destructor puts them back and closes both
 * ends.
 */
#include "app/StopSignals.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace lumexa::app {

namespace {

int g_stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int)
{
    // The write can change errno, so the handler restores the interrupted code's value.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

struct TStopSignals::Saved
{
    bool ok = false;
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
};

TStopSignals::TStopSignals()
    : m_saved(std::make_unique<Saved>())
{
    m_saved->ok = ::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) == 0;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &m_saved->oldInt);
    ::sigaction(SIGTERM, &action, &m_saved->oldTerm);
}

TStopSignals::~TStopSignals()
{
    ::sigaction(SIGINT, &m_saved->oldInt, nullptr);
    ::sigaction(SIGTERM, &m_saved->oldTerm, nullptr);
    for (int& fd : g_stopPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool TStopSignals::Ok() const
{
    return m_saved->ok;
}

void TStopSignals::Wait() const
{
    pollfd p{g_stopPipe[0], POLLIN, 0};
    // The byte is never read, so after one signal every later Wait or WaitFor returns at once; a
    // poll cut short by the signal returns -1 and simply polls again.
    while (::poll(&p, 1, -1) <= 0 || !(p.revents & POLLIN))
        ;
}

bool TStopSignals::WaitFor(int milliseconds) const
{
    pollfd p{g_stopPipe[0], POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN);
}

} // namespace lumexa::app
