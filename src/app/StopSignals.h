#pragma once

#include <memory>

// SIGINT and SIGTERM as a stop request for the commands that run until stopped (`proxy serve`,
// `daemon`): while the object lives, the signals only write to a pipe that Wait watches, so no
// work is cut off inside a signal handler. The previous handlers come back when it goes.
namespace lumexa::app {

class TStopSignals
{
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    bool Ok() const;
    // Returns once a stop signal has come.
    void Wait() const;
    // True when a stop signal has come, waiting for one at most `milliseconds`.
    bool WaitFor(int milliseconds) const;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace lumexa::app
