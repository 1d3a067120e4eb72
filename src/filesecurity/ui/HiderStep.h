#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "platform/Result.h"

// One step of the hider's wizards (preparing the payload, hiding, unhiding, deciphering,
// unpacking) on a worker thread, so that the window keeps repainting and answering during a large
// hide and can refuse to be left while it runs. The engine reports on the worker's thread; each
// report takes one queued hop to this object, in the order raised, and the end of the step comes
// after every report of it. Between Start and the end only the worker touches the engine objects
// the step uses.
namespace lumexa::filesecurity::ui {

class TStepThread;

class THiderStep : public QObject
{
    Q_OBJECT

public:
    explicit THiderStep(QObject* parent = nullptr);
    // A step still going is stopped and waited for: no worker outlives its window.
    ~THiderStep() override;

    // Runs `work` on a worker thread; `ended` gets its result on this object's thread once every
    // report of the step has arrived. False, and nothing runs, while a step is going.
    bool Start(std::function<platform::Status()> work, std::function<void(const platform::Status&)> ended);
    bool Running() const { return m_thread != nullptr; }
    // Asks the running step to stop at its next cancel point.
    void Cancel();
    // The running (or last) step was asked to stop; read on any thread.
    bool CancelRequested() const { return m_cancel.load(); }
    // Asks the step to stop and waits for its worker; its end is not reported.
    void Stop();

    // The engine's events, raised on the worker's thread (or on this one).
    void ReportProgress(int percent);
    void ReportStatus(const std::string& text);

    // Called on the worker's thread at each progress report, once its hop is on its way: tests
    // hold a step there to act while it is busy.
    std::function<void(int percent)> OnWorkerProgress;

signals:
    // The step's reports, on this object's thread.
    void Progress(int percent);
    void Status(const QString& text);

    // The hops of the worker's events; `run` tags the step.
    void ProgressHop(int run, int percent);
    void StatusHop(int run, const QString& text);
    void EndedHop(int run);

private:
    void OnEnded(int run);

    std::unique_ptr<TStepThread> m_thread;
    std::function<void(const platform::Status&)> m_ended;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_run{0};
};

} // namespace lumexa::filesecurity::ui
