// libFuzzer target for the strip step of the Mozilla-family proxy configurators
// (StripProxyPrefs): a profile's prefs.js is the browser's file and anything may have written
// it. Checked properties:
// - the line end is the file's own, "\r\n" or "\n";
// - no kept line sets a proxy preference (the "no_proxies_on" line aside), every removed line
//   does, and the two together hold every line of the file;
// - stripping what was kept keeps the same lines and removes nothing (applying twice never
//   loses a line of the user's; a file of mixed line ends may come back with one kind);
// - a proxy named is "host:port".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzMachine.h"
#include "identity/Browsers.h"

using lumexa::identity::StripProxyPrefs;

namespace {

constexpr const char* kTarget = "prefs_strip_fuzz";
// The configurators' own prefixes: every preference whose name starts "network.proxy".
constexpr std::string_view kProxy = "user_pref(\"network.proxy";
constexpr std::string_view kNoProxies = "user_pref(\"network.proxy.no_proxies_on";

// The lines of a text split at "\n", each without one trailing "\r"; no line after a final
// line end, nor a last line that is only that "\r".
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (end != std::string_view::npos || !line.empty())
            lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

bool SetsProxy(std::string_view line)
{
    return line.starts_with(kProxy) && !line.starts_with(kNoProxies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stripped = StripProxyPrefs(text);
    if (stripped.lineEnd != "\r\n" && stripped.lineEnd != "\n")
        lumexa::fuzz::Abort(kTarget, "a line end that is none", text);
    if (!stripped.removed.empty() && !stripped.removed.ends_with(stripped.lineEnd))
        lumexa::fuzz::Abort(kTarget, "the removed lines do not end in the line end", text);

    std::size_t keptLines = 0, removedLines = 0, proxyLines = 0;
    for (const std::string_view line : Lines(stripped.kept)) {
        ++keptLines;
        if (SetsProxy(line))
            lumexa::fuzz::Abort(kTarget, "a kept line sets a proxy", text);
    }
    for (const std::string_view line : Lines(stripped.removed)) {
        ++removedLines;
        if (!SetsProxy(line))
            lumexa::fuzz::Abort(kTarget, "a removed line sets no proxy", text);
    }
    for (const std::string_view line : Lines(text))
        proxyLines += SetsProxy(line) ? 1 : 0;
    if (removedLines != proxyLines || keptLines + removedLines != Lines(text).size())
        lumexa::fuzz::Abort(kTarget, "lines lost or added", text);

    const auto again = StripProxyPrefs(stripped.kept);
    if (Lines(again.kept) != Lines(stripped.kept) || !again.removed.empty() || !again.httpProxy.empty())
        lumexa::fuzz::Abort(kTarget, "stripping twice changed the file", text);
    if (!stripped.httpProxy.empty() && stripped.httpProxy.find(':') == std::string::npos)
        lumexa::fuzz::Abort(kTarget, "a proxy that is not host:port", stripped.httpProxy);
    return 0;
}
