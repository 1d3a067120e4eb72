// libFuzzer target for the INI reader and editor (IniDocument) behind GetPrivateProfileString:
// Opera's "opera*.ini" (version and [Proxy] entries), Mozilla's profiles.ini and the program's
// own EraseSummary.ini all go through it, and the first two are any program's to write.
//
// The input is split at its first NUL byte into the file text and a value. Checked properties:
// - the written text reads back to the same text (a fixed point after one reading);
// - every key listed for a section reads, and reads the same after writing and reading again;
// - setting a [Proxy] entry as the IP concealer does gives that value back and changes no other
//   entry.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzMachine.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

using lumexa::platform::IniDocument;

namespace {

constexpr const char* kTarget = "ini_document_fuzz";

using TEntries = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

TEntries Entries(const IniDocument& document)
{
    TEntries entries;
    for (const std::string& section : document.Sections())
        for (const std::string& key : document.Keys(section))
            entries.emplace(std::pair(lumexa::platform::UpperCase(section), lumexa::platform::UpperCase(key)),
                            document.Get(section, key));
    return entries;
}

// A value that reads back as written: trimmed, on one line, not in quotes.
bool IsPlainValue(std::string_view value)
{
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos ||
        lumexa::platform::Trim(value) != value)
        return false;
    return value.size() < 2 ||
           !((value.front() == '"' && value.back() == '"') || (value.front() == '\'' && value.back() == '\''));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view given = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const IniDocument document = IniDocument::Parse(text);
    const std::string written = document.Serialize();
    const IniDocument reread = IniDocument::Parse(written);
    if (reread.Serialize() != written)
        lumexa::fuzz::Abort(kTarget, "a written file reads back otherwise", written);
    const TEntries entries = Entries(document);
    for (const auto& [name, value] : entries)
        if (!value)
            lumexa::fuzz::Abort(kTarget, "a listed key does not read", name.first + "/" + name.second);
    if (Entries(reread) != entries)
        lumexa::fuzz::Abort(kTarget, "the entries changed on writing", written);

    const std::string value = IsPlainValue(given) ? std::string(given) : std::string("localhost:8080");
    IniDocument edited = IniDocument::Parse(text);
    edited.Set("Proxy", "HTTP server", value);
    if (edited.Get("Proxy", "HTTP server") != value)
        lumexa::fuzz::Abort(kTarget, "a value set does not read back", value);
    const IniDocument editedAgain = IniDocument::Parse(edited.Serialize());
    if (editedAgain.Get("Proxy", "HTTP server") != value)
        lumexa::fuzz::Abort(kTarget, "a value set does not read back from the file", edited.Serialize());
    TEntries after = Entries(editedAgain);
    for (const auto& [name, before] : entries) {
        if (name == std::pair<std::string, std::string>("PROXY", "HTTP SERVER"))
            continue;
        const auto found = after.find(name);
        if (found == after.end() || found->second != before)
            lumexa::fuzz::Abort(kTarget, "setting one entry changed another", name.first + "/" + name.second);
    }
    return 0;
}
