#pragma once

#include <cstddef>
#include <span>

// A file compiled into the program (cmake/EmbedFiles.cmake): its name and its exact bytes.
namespace lumexa::platform {

struct TEmbeddedFile
{
    const char* name;
    const char* data;
    std::size_t size;
};

// The plug-in definitions Lumexa ships (resources/plugins/*.lxp), installed into "Plugins".
std::span<const TEmbeddedFile> ShippedPlugins();

} // namespace lumexa::platform
