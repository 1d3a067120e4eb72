#include "filesecurity/ui/HiderStep.h"

#include <utility>

#include "core/MessageTable.h"
#include "platform/Thread.h"

namespace lumexa::filesecurity::ui {

class TStepThread : public platform::TThread
{
public:
    TStepThread(std::function<platform::Status()> work, std::function<void()> done)
        : m_work(std::move(work))
        , m_done(std::move(done))
    {}
    ~TStepThread() override { StopAndWait(); }

    // Read after WaitFor.
    const platform::Status& Result() const { return m_result; }

protected:
    void Execute() override
    {
        // A thread stopped before it started still runs Execute once (see StopAndWait).
        if (Terminated())
            m_result = platform::Fail(core::Msg("strLX_MESSAGE1800"));
        else
            m_result = m_work();
        m_done();
    }

private:
    std::function<platform::Status()> m_work;
    std::function<void()> m_done;
    platform::Status m_result;
};

THiderStep::THiderStep(QObject* parent)
    : QObject(parent)
{
    // Every worker event takes this one queued hop, so the window hears of them in order and only
    // on its own thread.
    connect(
        this,
        &THiderStep::ProgressHop,
        this,
        [this](int run, int percent) {
            if (run == m_run.load() && m_thread)
                emit Progress(percent);
        },
        Qt::QueuedConnection);
    connect(
        this,
        &THiderStep::StatusHop,
        this,
        [this](int run, const QString& text) {
            if (run == m_run.load() && m_thread)
                emit Status(text);
        },
        Qt::QueuedConnection);
    connect(this, &THiderStep::EndedHop, this, &THiderStep::OnEnded, Qt::QueuedConnection);
}

THiderStep::~THiderStep()
{
    Stop();
}

bool THiderStep::Start(std::function<platform::Status()> work, std::function<void(const platform::Status&)> ended)
{
    if (m_thread)
        return false;
    m_cancel.store(false);
    m_ended = std::move(ended);
    const int run = m_run.load() + 1;
    m_run.store(run);
    m_thread = std::make_unique<TStepThread>(std::move(work), [this, run] { emit EndedHop(run); });
    m_thread->Resume();
    return true;
}

void THiderStep::Cancel()
{
    m_cancel.store(true);
}

void THiderStep::Stop()
{
    if (!m_thread)
        return;
    m_cancel.store(true);
    // Reports still on their way belong to no step any more.
    m_run.store(m_run.load() + 1);
    m_thread->WaitFor();
    m_thread.reset();
    m_ended = nullptr;
}

void THiderStep::ReportProgress(int percent)
{
    emit ProgressHop(m_run.load(), percent);
    if (OnWorkerProgress)
        OnWorkerProgress(percent);
}

void THiderStep::ReportStatus(const std::string& text)
{
    emit StatusHop(m_run.load(), QString::fromStdString(text));
}

void THiderStep::OnEnded(int run)
{
    if (run != m_run.load() || !m_thread)
        return;
    // The worker has returned from its work: its result is final.
    m_thread->WaitFor();
    const platform::Status result = m_thread->Result();
    m_thread.reset();
    auto ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended)
        ended(result);
}

} // namespace lumexa::filesecurity::ui
