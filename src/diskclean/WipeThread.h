#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SecureCleaner.h"
#include "platform/Clock.h"
#include "platform/Result.h"

// The disk wiper's worker: on each chosen drive it fills the free space with hidden fill files
// in a hidden work folder "CleanDir", erases them with the disk wiper's own secure-deletion
// settings (the DriveCleaner profile) and removes the folder. No low-level disk access: what
// the fill files cover is the free space the file system hands out.
namespace lumexa::diskclean {

// Wipe states, as the progress event gives them.
inline constexpr std::uint8_t WipeFilling = 0;
inline constexpr std::uint8_t WipeErasing = 1;
inline constexpr std::uint8_t WipeClusterTips = 2;
inline constexpr std::uint8_t WipeMft = 3;
inline constexpr std::uint8_t WipeScrambling = 4;

// Result codes of one drive.
inline constexpr int WipeOk = 0;
inline constexpr int WipeNoClusterSize = 1;
inline constexpr int WipeNoFreeSpace = 2;
inline constexpr int WipeNoRoom = 3; // a quota or reservation keeps part of the free space out of reach
inline constexpr int WipeNoFillFile = 4;
inline constexpr int WipeNoWorkFolder = 5;
inline constexpr int WipeNoBuffer = 6;
inline constexpr int WipeCannotOverwrite = 7;

// A fill file holds at most this much on average: the erase phase handles many small files.
inline constexpr std::uint64_t FillFileAverage = 5242880;
// The fill writes chunks of this many clusters while that much is free.
inline constexpr std::uint64_t ChunkClusters = 128;

// The message of a result code, in the current language (empty for 0).
std::string WipeResultMessage(int code);
// The state's status line and overall caption of the progress page.
std::string WipeStatusText(std::uint8_t state);
std::string WipeCaptionText(std::uint8_t state);
// Digits grouped by three with the machine's separator: 1234567 gives "1,234,567".
std::string GroupDigits(std::uint64_t value);

// "D", "d:", "D:\" or "D:/" as the root "D:\"; nullopt for anything else.
std::optional<std::string> DriveRootOf(std::string_view text);
// The work folder of a drive root: "C:\" gives "C:\CleanDir".
std::string WorkFolderOf(std::string_view root);
// "Clean" + local time "yyyymmddhhnnsszzz" + ".tmp".
std::string FillFileName(platform::TDateTime time);
// True for names of that form (17 digits; letter case ignored): the only files the wiper's
// clean-up deletes.
bool IsFillFileName(std::string_view name);

// What a wipe of the drive will fill, for the confirmation: the root, the free space and, for a
// host folder, the mount point of the file system it fills.
std::string FillConfirmationLine(std::string_view root);

// Whether the wiper may fill a drive: a fixed or removable drive whose free space is its own (a
// virtual volume, or a host folder that is the root of a mount). The reason otherwise.
platform::Status WipeableDrive(std::string_view root);

class TWipeThread : public core::TSecureCleaner
{
public:
    // With the disk wiper's profile (the DriveCleaner key), loaded as the run is created, so the
    // overwrite buffer and the method agree.
    TWipeThread();
    // With options given by the caller (the command line's --method); nothing is loaded.
    explicit TWipeThread(const core::TSecureDeleteOptions& options);
    // Stops a run under way and waits until its clean-up is done.
    ~TWipeThread() override;

    // Both run on the worker thread.
    std::function<void(
        std::uint8_t state, int percent, const std::string& root, std::uint64_t written, std::uint64_t freeNow)>
        Progress;
    // A drive ended with a non-zero code. `subject` is the drive root, or the work folder when
    // that folder holds something that is not the wiper's own (it is left as it is).
    std::function<void(int code, const std::string& subject)> DriveFailed;

    // Roots of the drives to wipe ("C:\" form), in order.
    std::vector<std::string> Drives;

    // The code of each drive wiped so far, in order.
    const std::vector<int>& Results() const { return m_results; }
    // Bytes written over all phases (fill files and every overwrite pass over them).
    std::uint64_t BytesWritten() const { return m_bytesWritten.load(); }

protected:
    void Execute() override;
    void AfterPass(const std::string& path, int pass) override;

private:
    int WipeDrive(const std::string& root);
    void Fill(const std::string& root);
    // Fills what is left below one chunk with smaller writes, down to one cluster, in a new
    // fill file in `folder`.
    bool FillTail(const std::string& root, const std::string& folder, std::uint64_t cluster, std::uint64_t startFree);
    void ReleaseWorkFolder(const std::string& root, std::uint64_t cluster, std::uint64_t startFree);
    int EraseFillFiles(const std::string& root);
    void ScramblePhase(const std::string& root);
    // Deletes the fill files in the work folder (and hidden ones in the root) and the folder
    // itself when that leaves it empty. False when the folder stays (it holds what is not the
    // wiper's, or is a link).
    bool CleanWorkFolder(const std::string& root);
    std::optional<std::string> NextFillFile(const std::string& folder);
    std::uint64_t FreeBytes(const std::string& root) const;
    void Report(std::uint8_t state, int percent);
    void CountWrite(std::uint64_t startFree, std::uint64_t freeNow);

    std::vector<int> m_results;
    std::vector<std::string> m_fillFiles;
    std::string m_currentDrive;
    std::uint8_t m_state = WipeFilling;
    int m_percent = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_freeNow = 0;
    std::uint64_t m_currentFileSize = 0;
    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::optional<platform::TDateTime> m_lastStamp;
    int m_stampStep = 0;
};

} // namespace lumexa::diskclean
