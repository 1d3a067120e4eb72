#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Thread.h"

namespace lumexa::platform {
class FileHandle;
}

// The worker that removes the files a scanner wizard (obsolete files, duplicates, broken
// shortcuts) checked, by one of eighteen methods: recycle bin, plain deletion or secure
// overwriting (three passes, seven passes, Gutmann, GOST), each optionally after a ".bcf"
// backup or a zip archive in "Backup" of the program folder.
namespace lumexa::disktools {

// What the remover asks of the window (or the CLI) that started it. Every call is made on the
// host's thread while the remover waits.
class IRemoverHost
{
public:
    virtual ~IRemoverHost() = default;
    // Full paths of the files to remove, as comma text (JoinList).
    virtual std::string GetSelectedFiles() = 0;
    // The thread has ended.
    virtual void RemovalEnded() = 0;
    // This file is gone.
    virtual void FileRemoved(const std::string& path) = 0;
    // Status text ("<path>  -  <percent>%").
    virtual void ShowProgress(const std::string& text) = 0;
    // The method has run: the bytes of the files removed, and the tag.
    virtual void RemovalFinished(std::int64_t bytes, int tag) = 0;
    // A file could not be opened for writing: true (OK) keeps it in the run, false (Cancel)
    // drops it.
    virtual bool FileInUse(const std::string& path) = 0;
    // Why the copy that must come first could not be made; nothing is removed then.
    virtual void RemovalError(const std::string& message) = 0;
};

enum class TCopyKind
{
    None,
    Backup,
    Zip,
};

enum class TRemoval
{
    RecycleBin,
    Plain,
    Overwrite3,
    Gutmann,
    Overwrite7,
    Gost,
};

struct TRemoverMethod
{
    TCopyKind copy;
    TRemoval removal;
};

inline constexpr int RemoverTagCount = 18;
// The copy and removal of tag 0..17 (the "Erase Options" menu items).
TRemoverMethod MethodOfTag(int tag);
// The menu path of a tag, the enclosing submenus first, joined by " > "
// ("ZIP Files First Then > Securely Erase Using > Gutmann (35 Passes)").
std::string MethodCaption(int tag);
// The in-use warning's text for a path.
std::string InUseText(const std::string& path);

class TRemover : public platform::TThread
{
public:
    // Created suspended; fetches the host's selected files at once (on the caller's thread,
    // the host's). `tag` must be 0..17.
    TRemover(IRemoverHost& host, int tag);
    ~TRemover() override;

    const std::vector<std::string>& Files() const { return m_files; }
    // Backup helpers, public for the restore wizard and the tests. BackupFiles writes the
    // files to a new ".bcf" in `folder`; ZipFiles to a new zip archive there. Each refuses,
    // before writing anything, a file it could not hold. The returned text is the backup's
    // path, or the failure.
    bool BackupFiles(const std::vector<std::string>& files, const std::string& folder, std::string& result);
    bool ZipFiles(const std::vector<std::string>& files, const std::string& folder, std::string& result);

protected:
    void Execute() override;

private:
    void InUseTest();
    bool Remove(TRemoval removal);
    bool RemoveOne(TRemoval removal, const std::string& path, bool& endMethod);
    bool RecycleFile(const std::string& path);
    bool PlainDelete(const std::string& path);
    bool OverwriteFile(const std::string& path, int passes);
    bool OverwriteRegion(platform::FileHandle& file, std::uint64_t offset, std::size_t length, int passes);
    bool GutmannFile(const std::string& path, bool& endMethod);
    bool GostFile(const std::string& path);
    bool ScrambleAndRemove(const std::string& path);
    void Progress(const std::string& path, int percent);
    void Removed(const std::string& path, std::uint64_t size);

    IRemoverHost& m_host;
    int m_tag;
    std::vector<std::string> m_files;
    std::int64_t m_total = 0;
    std::vector<std::uint8_t> m_zeros, m_ones, m_random;
    std::mt19937 m_generator;
};

} // namespace lumexa::disktools
