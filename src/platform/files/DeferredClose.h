#pragma once

#include <memory>

// Closes the descriptors of files the layer has just unlinked, on a thread of its own. The last
// close of an unlinked file is where the kernel evicts it: it frees the blocks and, on a file
// system mounted with "discard", waits for the device to drop them. Nobody waits for that: the
// name is gone and the layer's own accounts are settled, so a sweep goes on with its next file
// meanwhile. At most kMaxPending descriptors wait; beyond that, and in a forked child (which has
// the object but not its thread), a descriptor is closed at once.
namespace lumexa::platform::files {

class DeferredClose
{
public:
    DeferredClose();
    // Closes whatever still waits before it returns.
    ~DeferredClose();
    DeferredClose(const DeferredClose&) = delete;
    DeferredClose& operator=(const DeferredClose&) = delete;

    void Close(int fd);

private:
    struct State;

    std::shared_ptr<State> m_state; // shared with the thread, started at the first Close
};

} // namespace lumexa::platform::files
