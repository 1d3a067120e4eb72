#pragma once

#include <string>
#include <string_view>

// The version helpers of the start-up and main window: the company, description and version
// that a file's version resource names, for the disk-cleaner wizards' columns.
namespace lumexa::core {

struct TFileVersion
{
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;

    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

// The first translation listed under "\VarFileInfo\Translation" whose FileVersion exists gives
// all three texts ("StringFileInfo\0%x0%x\FileVersion", ...CompanyName, ...FileDescription).
// Empty fields for an empty path, a missing file, a file that is not a PE file or whose
// version resource is missing or malformed. The file is read through the machine, piece by
// piece, and never past what its headers bound.
TFileVersion GetFileVersionInfo(std::string_view path);

// The same over a file's bytes in memory (the fuzz target and tests).
TFileVersion FileVersionOfImage(std::string_view image);

} // namespace lumexa::core
