#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

#include "platform/FileSystem.h"

// Another process holding something, for the tests of what one process sees of another's open
// files and locks.
namespace lumexa::test {

// A child process that takes something (`hold` returns whether it could) and keeps it until
// told to stop or killed. The pipes synchronise both sides; nothing waits on time.
class HoldingChild
{
public:
    explicit HoldingChild(const std::function<bool()>& hold);
    ~HoldingChild();
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool Holding() const { return m_holding; }
    // Lets the child let go and exit; true when it exited normally.
    bool Release();
    // Ends the child at once, as a crash would.
    bool Kill();

private:
    bool Reap();

    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_holding = false;
};

// What HoldingChild holds for the share-mode tests: `path` opened through a file system of
// `config` for reading and writing, shared with nobody.
std::function<bool()> OpenExclusively(const platform::FileSystemConfig& config, const std::string& path);

} // namespace lumexa::test
