#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "disktools/AbsoluteCleaner.h"
#include "disktools/Matcher.h"
#include "platform/Thread.h"

// The broken shortcuts scan: the locations and ignored drive kinds of Software\ShortcutOption,
// and the worker thread that walks the chosen folders for ".lnk" files whose target is gone.
namespace lumexa::disktools {

inline constexpr const char* ShortcutOptionKey = "Software\\ShortcutOption";

struct TShortcutOption
{
    bool Desktop = true;
    bool RecDoc = true;
    bool StartMenu = true;
    bool Cdrom = true;
    bool RemDrv = true;
    bool Net = true;

    // Defaults, then the stored values; the key is created when missing.
    static TShortcutOption Load();
    bool Save() const;

    bool AnyLocation() const { return Desktop || RecDoc || StartMenu; }
    // The folders of the checked locations in the order desktop, Start menu, recent documents;
    // a folder the shell cannot name is left out.
    std::vector<std::string> ScanFolders() const;
    // The roots ("E:\") of the drives whose targets are ignored.
    std::vector<std::string> IgnoredDrives() const;
};

// Why a shortcut is or is not listed.
enum class TShortcutState
{
    Working,      // the target exists
    Broken,       // the target is gone
    Damaged,      // the link cannot be read: listed, as a broken one
    NoFileTarget, // a URL, shell item or advertised shortcut: kept out of the results
    Ignored,      // the target lies on an ignored drive (or, with "Net", on a UNC share)
};

class TBrokenShortcut : public platform::TThread
{
public:
    std::function<void(const std::string& folder)> OnFolder;
    std::function<void(TFileInfo info)> OnFile;
    std::function<void()> OnDone;

    // Created suspended with the folders and ignored drives the options name now.
    explicit TBrokenShortcut(const TShortcutOption& options);
    // The same over given folders (the CLI and tests).
    TBrokenShortcut(std::vector<std::string> folders, const TShortcutOption& options);
    ~TBrokenShortcut() override;

    // The verdict for one link file.
    TShortcutState Classify(const std::string& linkPath) const;
    const std::vector<std::string>& Folders() const { return m_folders; }

protected:
    void Execute() override;

private:
    void ScanFolder(const std::string& folder);

    std::vector<std::string> m_folders;
    std::vector<std::string> m_ignoredDrives;
    bool m_ignoreUnc = false;
    TMatcher m_matcher;
};

} // namespace lumexa::disktools
