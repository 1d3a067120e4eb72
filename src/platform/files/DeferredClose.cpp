#include "platform/files/DeferredClose.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace lumexa::platform::files {

namespace {

// Enough to keep the thread busy while the caller works; few enough to stay far from the
// descriptor limit.
constexpr std::size_t kMaxPending = 64;

} // namespace

struct DeferredClose::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<int> pending;
    bool stopping = false;
    bool running = true;
    pid_t process = ::getpid();

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            while (!pending.empty()) {
                const int fd = pending.front();
                pending.pop_front();
                lock.unlock();
                ::close(fd);
                lock.lock();
            }
            if (stopping)
                break;
        }
        running = false;
        finished.notify_all();
    }
};

DeferredClose::DeferredClose() = default;

DeferredClose::~DeferredClose()
{
    if (!m_state || m_state->process != ::getpid())
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->wake.notify_all();
    m_state->finished.wait(lock, [this] { return !m_state->running; });
}

void DeferredClose::Close(int fd)
{
    if (!m_state) {
        auto state = std::make_shared<State>();
        try {
            std::thread([state] { state->Run(); }).detach();
            m_state = std::move(state);
        } catch (const std::system_error&) {
            ::close(fd); // no thread to be had: closed here, as without this object
            return;
        }
    }
    if (m_state->process == ::getpid()) {
        std::lock_guard lock(m_state->mutex);
        if (m_state->pending.size() < kMaxPending) {
            m_state->pending.push_back(fd);
            // The thread sleeps only on an empty queue.
            if (m_state->pending.size() == 1)
                m_state->wake.notify_one();
            return;
        }
    }
    ::close(fd);
}

} // namespace lumexa::platform::files
