// libFuzzer target for the zip entry names of the remover's archives ("C/dir/file"): a name
// is either refused or maps to a full path on a drive with no empty, "." or ".." component,
// and that path maps back to the same name (the drive letter in capitals).
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "disktools/BackupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const char* target = "zip_entry_name_fuzz";
    const auto path = lumexa::disktools::PathOfZipEntry(name);
    if (!path)
        return 0;
    if (path->size() < 4 || (*path)[1] != ':' || (*path)[2] != '\\')
        lumexa::fuzz::Crash(target, "not a full path", name, *path);
    if (path->find("\\\\") != std::string::npos || path->find("\\..\\") != std::string::npos ||
        path->ends_with("\\..") || path->find("\\.\\") != std::string::npos || path->ends_with("\\."))
        lumexa::fuzz::Crash(target, "a path that climbs or has an empty component", name, *path);
    std::string expected(name);
    expected[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[0])));
    if (lumexa::disktools::ZipEntryName(*path) != expected)
        lumexa::fuzz::Crash(target, "the path does not map back to the name", name, *path);
    return 0;
}
