// libFuzzer target for the winapp2.ini import (ParseWinapp2): the user brings the file, so any
// bytes either give sections and notes or errors, never a crash. Checked properties:
// - every note (skipped line or error) names a line of the file and gives a reason;
// - sections come in file order, each with a plug-in that writes and reads back the same (the
//   import saves exactly that plug-in);
// - the same text gives the same answer twice.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "cleaners/Pluggin.h"
#include "cleaners/Winapp2Import.h"
#include "platform/Text.h"

using namespace lumexa;

namespace {

constexpr const char* kTarget = "winapp2_fuzz";

// A fixed mapping, so that the answer depends on the text alone: the variables an XP machine
// has, one the machine lacks.
std::optional<std::string> Variable(std::string_view name)
{
    if (platform::EqualsNoCase(name, "AppData"))
        return "%APPDATA%";
    if (platform::EqualsNoCase(name, "WinDir"))
        return "%windir%";
    if (platform::EqualsNoCase(name, "LocalAppData"))
        return "C:\\Documents and Settings\\user\\Local Settings\\Application Data";
    if (platform::EqualsNoCase(name, "UserProfile"))
        return "%USERPROFILE%";
    return std::nullopt;
}

std::size_t LineCount(std::string_view text)
{
    std::size_t lines = text.empty() ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) &&
            i + 1 < text.size())
            ++lines;
    return lines;
}

void CheckNote(const cleaners::TWinapp2Note& note, std::size_t lines, std::string_view input)
{
    if (note.line < 1 || static_cast<std::size_t>(note.line) > lines)
        fuzz::Abort(kTarget, "a note outside the file", input);
    if (note.reason.empty())
        fuzz::Abort(kTarget, "a note without a reason", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)fuzz::ThrowawayMachine(); // plug-in names are checked against the current machine
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const cleaners::TWinapp2Import import = cleaners::ParseWinapp2(input, Variable);
    const std::size_t lines = LineCount(input);
    for (const auto& error : import.errors)
        CheckNote(error, lines, input);
    int previous = 0;
    for (const auto& section : import.sections) {
        if (section.line <= previous || section.section.empty())
            fuzz::Abort(kTarget, "a section out of order or without a name", input);
        previous = section.line;
        for (const auto& note : section.skipped)
            CheckNote(note, lines, input);
        const std::string written = section.plugin.ToText();
        cleaners::TPluggin again;
        if (!again.LoadFromText(written))
            fuzz::Abort(kTarget, "an imported plug-in does not read back", written);
        if (!(again == section.plugin))
            fuzz::Abort(kTarget, "an imported plug-in reads back otherwise", written);
    }
    const cleaners::TWinapp2Import twice = cleaners::ParseWinapp2(input, Variable);
    if (twice.sections.size() != import.sections.size() || twice.errors.size() != import.errors.size())
        fuzz::Abort(kTarget, "two answers for one text", input);
    return 0;
}
