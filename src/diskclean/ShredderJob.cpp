/*
 * Runs one shredding job around a TFileShredderThread. Start reads the logging setting, fixes the
 * report path from the start time and hooks the worker's callbacks. Each callback updates the
 * atomic byte total or failure count and appends a report line before calling the job's own
 * Erasing or Erased. Finish waits for the worker and saves the total as the shredder's statistic
 * once.
 */
#include "diskclean/ShredderJob.h"

#include "core/EraseSummary.h"
#include "core/Items.h"
#include "core/RunReports.h"
#include "core/SettingsManager.h"
#include "diskclean/FileShredderThread.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/WindowsPath.h"

namespace lumexa::diskclean {

std::string ShredderReportPath(platform::TDateTime start)
{
    const platform::Clock& clock = platform::Machine::Current().Clock();
    // The name has second resolution, so two jobs starting in the same second append to the same
    // report file.
    return core::ReportsFolder() + "Custom Erasing\\" +
           platform::FormatDateTime("mm_dd_yyyy_hh_nn_ss", start, clock.UserLocale()) + ".txt";
}

bool AppendShredderReport(const std::string& report, const std::string& path, std::uint64_t size)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    files.ForceDirectories(platform::ParentFolder(report));
    // A name holding a line break would start a line of its own.
    std::string line = path;
    // Each CR or LF in the path becomes '-', so "a\nb" is written as "a-b".
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = '-';
    return files.AppendToFile(report, line + "," + std::to_string(size) + "\r\n");
}

TShredderJob::TShredderJob(std::vector<std::string> files,
                           std::vector<std::string> folders,
                           std::optional<core::TSecureDeleteOptions> options)
    : m_thread(options ? std::make_unique<TFileShredderThread>(*options, std::move(files), std::move(folders))
                       : std::make_unique<TFileShredderThread>(std::move(files), std::move(folders)))
{}

TShredderJob::~TShredderJob()
{
    // Terminate only asks the worker to stop; WaitFor is needed so the callbacks, which capture
    // this, have ended before the members go.
    m_thread->Terminate();
    m_thread->WaitFor();
}

void TShredderJob::Start()
{
    m_logging = !core::TSettingsManager::ReadBool(core::ItemDisableLogging);
    m_reportPath = ShredderReportPath(platform::Machine::Current().Clock().Now());
    m_thread->ReportErasing = [this](const std::string& path, std::uint64_t size) {
        // fetch_add returns the total before adding: with 100 bytes counted and size 50 it returns
        // 100, so total is 150.
        const std::uint64_t total = m_total.fetch_add(size) + size;
        if (Erasing)
            Erasing(path, size, total);
    };
    // The unnamed uint8_t argument is not used by the job.
    m_thread->ReportErased = [this](const std::string& path, std::uint8_t, bool success, std::uint64_t size) {
        if (!success)
            m_failed.fetch_add(1);
        if (m_logging)
            AppendShredderReport(m_reportPath, path, size);
        if (Erased)
            Erased(path, success, size);
    };
    m_thread->Resume();
}

void TShredderJob::Stop()
{
    m_thread->Terminate();
}

bool TShredderJob::Done() const
{
    return m_thread->Terminated();
}

std::uint64_t TShredderJob::Finish()
{
    m_thread->WaitFor();
    // Guards the statistic so that a second Finish saves nothing more and only returns the same
    // total.
    if (!m_finished) {
        m_finished = true;
        core::TEraseSummary::SaveDiskCleanerCount(static_cast<std::int64_t>(m_total.load()), core::KindFShredder);
    }
    return m_total.load();
}

} // namespace lumexa::diskclean
