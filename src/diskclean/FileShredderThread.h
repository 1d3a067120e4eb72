#pragma once

#include <string>
#include <vector>

#include "core/SecureCleaner.h"

// The file shredder's worker: erases the files and whole folder trees a user picked by hand,
// with the tracks eraser's secure-deletion settings (or the options a caller gives). Events run
// on this thread.
namespace lumexa::diskclean {

class TFileShredderThread : public core::TSecureCleaner
{
public:
    // With the tracks eraser's settings (items 33..37).
    TFileShredderThread(std::vector<std::string> files, std::vector<std::string> folders);
    // With options given by the caller (the command line's --method).
    TFileShredderThread(const core::TSecureDeleteOptions& options,
                        std::vector<std::string> files,
                        std::vector<std::string> folders);
    ~TFileShredderThread() override;

    // Full paths of single files, in list order, and of folders erased with all below them.
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    // Passed on to the engine; the shredder's window leaves both empty.
    std::vector<std::string> ExcludedExtensions;
    std::vector<std::string> ExcludedFolders;

protected:
    // Files first, then folders, each in order; stops after the entry under way once asked to.
    // A file entry that is a symbolic link is reported failed and left alone: overwriting it
    // would overwrite whatever it points to.
    void Execute() override;

private:
    void ShredFile(const std::string& path);
};

} // namespace lumexa::diskclean
