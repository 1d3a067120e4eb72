// libFuzzer target for the readers of the mail clients cleaner: the Outlook store's seed text
// (ImportMapiText), the walks of Thunderbird's and Eudora's mailboxes, the Outlook Express and
// Windows Mail listings, and the registry values that point at the stores.
//
// The input is split at NUL bytes into: a seed text for Outlook's store; a tree of files and
// folders (one relative path a line, "/" between names, a trailing "/" for a folder) laid out
// below C:\Store; and a value for Eudora's "Path#1" and Windows Mail's "Store Root". The machine
// has no Z: drive, so nothing of the host is ever reached. Checked properties:
// - every path a walk reports lies below the walked root, and the walks stop at their bounds;
// - every folder the Outlook store lists has a path that leads back to it;
// - a store path read from the registry is empty or an absolute folder below a drive root.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include "FuzzMachine.h"
#include "cleaners/MailStores.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/MapiStore.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"

namespace {

using namespace lumexa;

constexpr std::size_t MaxTreeLines = 64;
constexpr const char* StoreFolder = "C:\\Store";

[[noreturn]] void Crash(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The shared throwaway machine (no Z:), removed when the process ends.
platform::Machine& FuzzMachine()
{
    return lumexa::fuzz::ThrowawayMachine();
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Lays out the tree below C:\Store; names Windows would refuse are skipped.
void LayOut(platform::FileSystem& files, std::string_view tree)
{
    std::size_t count = 0;
    for (std::string_view line : Split(tree, '\n')) {
        if (++count > MaxTreeLines)
            break;
        const bool folder = !line.empty() && line.back() == '/';
        std::string path = StoreFolder;
        bool valid = !line.empty();
        for (std::string_view name : Split(folder ? line.substr(0, line.size() - 1) : line, '/')) {
            valid = valid && platform::IsValidNewName(name);
            path += "\\" + std::string(name);
        }
        if (!valid)
            continue;
        if (folder) {
            files.ForceDirectories(path);
        } else if (files.ForceDirectories(platform::ParentFolder(path))) {
            files.WriteWholeFileAtomic(path, "From x\n");
        }
    }
}

void CheckBelow(const std::string& path, const std::string& root)
{
    if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '\\')
        Crash("a reported path outside its root", path);
}

void WalkReaders()
{
    const std::string mail = std::string(StoreFolder) + "\\Mail";
    cleaners::TThunderBirdInfo thunderBird(mail);
    std::size_t reported = 0;
    thunderBird.OnMailbox = [&](const std::string& path, const std::string& root) {
        CheckBelow(path, root);
        ++reported;
    };
    thunderBird.Walk();
    cleaners::TEudoraInfo eudora(StoreFolder);
    eudora.OnMailbox = [&](const std::string& path, const std::string& root) {
        CheckBelow(path, root);
        ++reported;
    };
    eudora.Walk(StoreFolder);
    if (reported > 2 * cleaners::MailWalkMaxEntries)
        Crash("a walk past its bound", std::to_string(reported));
    for (const std::string& name : cleaners::ListOEDatabaseFiles(StoreFolder))
        if (name.find('\\') != std::string::npos)
            Crash("a database name with a folder", name);
    for (const std::string& folder : cleaners::ListWindowsMailFolders(StoreFolder))
        if (folder.empty() || folder.front() != '\\')
            Crash("a Windows Mail folder not relative to the root", folder);
}

void CheckOutlook(platform::MapiStore& store, const std::string& parent, int depth)
{
    if (depth > 40)
        return;
    for (const platform::MapiFolder& folder : store.Folders(parent).value_or(std::vector<platform::MapiFolder>{})) {
        const auto path = store.PathOf(folder.entryId);
        if (!path)
            Crash("a listed folder without a path", folder.entryId);
        const auto back = store.FolderAtPath(*path);
        if (!back || back->entryId != folder.entryId)
            Crash("a folder path that leads elsewhere", *path);
        CheckOutlook(store, folder.entryId, depth + 1);
    }
}

void CheckStorePaths(platform::Machine& machine, std::string_view value)
{
    const auto eudora = machine.Registry().Create(platform::HKEY_CURRENT_USER, cleaners::EudoraLaunchKey);
    const auto winMail = machine.Registry().Create(platform::HKEY_CURRENT_USER, cleaners::WindowsMailKey);
    if (!eudora || !winMail || !eudora->SetString("Path#1", value) || !winMail->SetString("Store Root", value))
        return;
    for (const std::string& folder : {cleaners::TEudoraInfo::EudoraFolder(), cleaners::WindowsMailStoreRoot()})
        if (!folder.empty() && !cleaners::IsUsableStorePath(folder))
            Crash("an unusable store path was taken", folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Machine& machine = FuzzMachine();
    const std::vector<std::string_view> parts =
        Split(std::string_view(reinterpret_cast<const char*>(data), size), '\0');

    // A fresh store for each seed text, so the text alone decides what it holds.
    if (!parts[0].empty()) {
        std::filesystem::remove(machine.StateFolder() + "/mapi.db");
        std::filesystem::remove(machine.StateFolder() + "/mapi.db-wal");
        std::filesystem::remove(machine.StateFolder() + "/mapi.db-shm");
        platform::MapiStore store(machine);
        (void)platform::ImportMapiText(store, parts[0]);
        CheckOutlook(store, {}, 0);
    }

    std::filesystem::remove_all(machine.Root() + "/drive_c/Store");
    if (parts.size() > 1) {
        LayOut(machine.Files(), parts[1]);
        WalkReaders();
    }
    if (parts.size() > 2)
        CheckStorePaths(machine, parts[2]);
    return 0;
}
