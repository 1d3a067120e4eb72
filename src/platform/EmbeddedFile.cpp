#include "platform/EmbeddedFile.h"

// Generated at build time from resources/plugins (cmake/EmbedFiles.cmake).
extern const lumexa::platform::TEmbeddedFile g_shippedPlugins[];
extern const std::size_t g_shippedPluginsCount;

namespace lumexa::platform {

std::span<const TEmbeddedFile> ShippedPlugins()
{
    return {g_shippedPlugins, g_shippedPluginsCount};
}

} // namespace lumexa::platform
