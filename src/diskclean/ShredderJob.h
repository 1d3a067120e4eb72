#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SecureDeleteOptions.h"
#include "platform/Clock.h"

// One shredding job as the window and the command line run it: the worker, the running byte
// total, the report file "Reports\Custom Erasing\mm_dd_yyyy_hh_nn_ss.txt" (one line "path,size"
// per file the engine processed, unless logging is disabled) and, at the end, the statistic.
namespace lumexa::diskclean {

class TFileShredderThread;

// The report file of a job starting at `start` (local time).
std::string ShredderReportPath(platform::TDateTime start);
// Appends "path,size" and CR LF, creating the report's folders and file when missing.
bool AppendShredderReport(const std::string& report, const std::string& path, std::uint64_t size);

class TShredderJob
{
public:
    // The options default to the tracks eraser's settings.
    TShredderJob(std::vector<std::string> files,
                 std::vector<std::string> folders,
                 std::optional<core::TSecureDeleteOptions> options = std::nullopt);
    // Stops a job under way and waits for its worker.
    ~TShredderJob();
    TShredderJob(const TShredderJob&) = delete;
    TShredderJob& operator=(const TShredderJob&) = delete;

    // Both run on the worker thread, after the job's own bookkeeping (the running total, the
    // report line). Set them before Start.
    std::function<void(const std::string& path, std::uint64_t size, std::uint64_t total)> Erasing;
    std::function<void(const std::string& path, bool success, std::uint64_t size)> Erased;

    // Reads item 30 ("Disable Lumexa logging option"), fixes the report path and starts.
    void Start();
    void Stop();
    // The worker has set its terminated flag (finished, or stopped and done with its entry).
    bool Done() const;
    // Waits for the worker, then records the running total (64-bit, whole) as the shredder's
    // statistic and returns it. Once only; later calls return the same total.
    std::uint64_t Finish();

    const std::string& ReportPath() const { return m_reportPath; }
    bool Logging() const { return m_logging; }
    std::uint64_t Total() const { return m_total.load(); }
    std::uint64_t Failed() const { return m_failed.load(); }
    TFileShredderThread& Thread() { return *m_thread; }

private:
    std::unique_ptr<TFileShredderThread> m_thread;
    std::string m_reportPath;
    bool m_logging = true;
    bool m_finished = false;
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_failed{0};
};

} // namespace lumexa::diskclean
