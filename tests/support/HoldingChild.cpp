/*
 * Runs a callback in a forked child that takes a hold, such as an exclusive file open, and keeps
 * it until the parent lets go, so a test can meet a hold owned by another process. Over one pipe
 * the child reports whether the hold succeeded. It then blocks on a second pipe until the parent
 * closes its end. Release closes that end and reaps the child, Kill sends SIGKILL first, and the
 * destructor releases.
 */
#include "support/HoldingChild.h"

#include <memory>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Types.h"

namespace lumexa::test {

HoldingChild::HoldingChild(const std::function<bool()>& hold)
{
    int ready[2];
    int stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0)
        return;
    // If fork fails, m_pid is -1. The parent closes its write end, the read below sees end of file
    // and m_holding stays false.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        const bool held = hold();
        const char status = held ? 'y' : 'n';
        (void)::write(ready[1], &status, 1);
        char byte = 0;
        (void)::read(stop[0], &byte, 1); // returns when the parent closes its end
        ::_exit(held ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    m_stop = stop[1];
    char status = 0;
    // Blocks until the child writes its one status byte or exits. Only 'y' counts as holding.
    m_holding = ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
}

HoldingChild::~HoldingChild()
{
    Release();
}

bool HoldingChild::Release()
{
    if (m_pid <= 0)
        return false;
    ::close(m_stop);
    return Reap();
}

bool HoldingChild::Kill()
{
    if (m_pid <= 0)
        return false;
    ::kill(m_pid, SIGKILL);
    ::close(m_stop);
    Reap();
    return true;
}

bool HoldingChild::Reap()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // True only when the child exited normally with code 0, which it does only when the hold
    // succeeded.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::function<bool()> OpenExclusively(const platform::FileSystemConfig& config, const std::string& path)
{
    return [config, path] {
        // Kept until the child exits: its exit is what closes the handle.
        static std::unique_ptr<platform::FileSystem> files;
        static std::unique_ptr<platform::FileHandle> held;
        // The callback only runs inside the forked child, so these statics belong to that child's
        // memory alone.
        files = std::make_unique<platform::FileSystem>(config, nullptr);
        held = files->CreateFile(path,
                                 platform::GENERIC_READ | platform::GENERIC_WRITE,
                                 platform::FILE_SHARE_NONE,
                                 platform::Disposition::OpenExisting);
        return held != nullptr;
    };
}

} // namespace lumexa::test
