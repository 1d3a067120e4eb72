#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filesecurity/FileHider/HiderOptions.h"
#include "platform/Result.h"

namespace lumexa::platform {
class FileHandle;
} // namespace lumexa::platform

// The files and folders chosen for hiding and the payload built from them: one zip archive
// (entries named as the locker's backup names them), enciphered in the locked-file format when
// asked.
namespace lumexa::filesecurity::hider {

enum class TSourceKind
{
    File,
    Folder,
};

struct TSourceItem
{
    std::string Path; // a folder's path ends with "\"
    std::string Name; // the last component
    TSourceKind Kind = TSourceKind::File;
    std::uint64_t Size = 0; // a folder's files, all of them
};

class TMainSource
{
public:
    TMainSource();
    ~TMainSource();
    TMainSource(const TMainSource&) = delete;
    TMainSource& operator=(const TMainSource&) = delete;

    // Percent of the preparation, on the caller's thread.
    std::function<void(int percent)> OnProgress;
    // Status texts of the preparation; empty clears.
    std::function<void(const std::string& text)> OnStatus;
    // A file measuring could not open or size: the caption ("Can't open file: " + path) and the
    // system's text. Measuring goes on.
    std::function<void(const std::string& caption, const std::string& text)> OnMeasureError;

    // Adds a file or folder, measured. A link, or a path that does not exist, is refused.
    platform::Status AddItem(const std::string& path);
    void DeleteItem(std::size_t index);
    std::size_t Count() const { return m_items.size(); }
    const TSourceItem& Item(std::size_t index) const;
    std::string GetPath(std::size_t index) const { return Item(index).Path; }
    std::string GetName(std::size_t index) const { return Item(index).Name; }
    TSourceKind GetKind(std::size_t index) const { return Item(index).Kind; }
    std::uint64_t GetItemSize(std::size_t index) const { return Item(index).Size; }
    std::uint64_t GetTotalSize() const;

    // Builds the payload: the archive of every file item and, for every folder item, each file
    // below it not ending in ".lxe" (links and files that cannot be read are left out), then
    // enciphered when params.Hiding.Encrypt. Fails with "nothing to hide" when no file is left.
    platform::Status Prepare(const TParams& params);
    bool Ready() const { return m_ready; }
    const std::string& PayloadPath() const { return m_payloadPath; }
    // The prepared payload's size (0 when none).
    std::uint64_t PayloadSize() const;
    // Closes and deletes the payload.
    void Release();

private:
    void Measure(TSourceItem& item);
    void MeasureFolder(const std::string& folder, std::uint64_t& total);
    void Progress(int percent) const;
    void Status(const std::string& text) const;

    std::vector<TSourceItem> m_items;
    std::string m_archivePath; // the ".zp1" name, kept for the next preparation
    std::string m_payloadPath;
    std::unique_ptr<platform::FileHandle> m_payload;
    bool m_ready = false;
};

} // namespace lumexa::filesecurity::hider
