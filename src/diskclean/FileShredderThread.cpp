/*
 * Worker that erases files and whole folder trees with the secure cleaner, using either the tracks
 * eraser's settings or options passed by the caller. Execute shreds every listed file, then sweeps
 * every listed folder, checking Terminated before each entry. It then sets its terminated flag,
 * which the job reads as done.
 */
#include "diskclean/FileShredderThread.h"

#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

namespace lumexa::diskclean {

TFileShredderThread::TFileShredderThread(std::vector<std::string> files, std::vector<std::string> folders)
    : core::TSecureCleaner(core::SecureDeleteSourceItems)
    , Files(std::move(files))
    , Folders(std::move(folders))
{}

TFileShredderThread::TFileShredderThread(const core::TSecureDeleteOptions& options,
                                         std::vector<std::string> files,
                                         std::vector<std::string> folders)
    : core::TSecureCleaner(options)
    , Files(std::move(files))
    , Folders(std::move(folders))
{}

TFileShredderThread::~TFileShredderThread()
{
    // Stops and waits for the worker before the file and folder lists it reads are destroyed.
    StopAndWait();
}

void TFileShredderThread::Execute()
{
    for (const std::string& file : Files) {
        if (Terminated())
            break;
        ShredFile(file);
    }
    for (const std::string& folder : Folders) {
        if (Terminated())
            break;
        // A folder is skipped when ExtensionInList finds it in ExcludedFolders; the rest are swept
        // with the mask "*.*".
        if (!core::ExtensionInList(folder, ExcludedFolders))
            SweepFolder(folder, "*.*", ExcludedFolders, ExcludedExtensions, true);
    }
    // Set after a normal finish too, so Terminated also means the work is over.
    SetTerminatedFlag();
}

void TFileShredderThread::ShredFile(const std::string& path)
{
    // Files whose extension is listed as excluded are passed over without a report.
    if (core::ExtensionInList(core::ExtractFileExt(path), ExcludedExtensions))
        return;
    platform::FileSystem& files = platform::Machine::Current().Files();
    const std::uint32_t attributes = files.GetFileAttributes(path);
    // A reparse point is reported as not erased with size 0 and is not opened.
    if (attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT)) {
        DoReportErased(path, false, 0);
        return;
    }
    SecureDeleteFile(path, true, ExcludedExtensions);
}

} // namespace lumexa::diskclean
