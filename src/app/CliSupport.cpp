#include "app/CliSupport.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "platform/FileSystem.h"

namespace lumexa::app {

bool TCliContext::OpenMachine()
{
    if (machine)
        return true;
    const std::string root = machineGiven ? machineRoot : platform::Machine::DefaultRoot();
    auto opened = machineGiven ? platform::Machine::Open(root) : platform::Machine::OpenOrCreate(root);
    if (!opened) {
        Fail(opened.ErrorMessage());
        return false;
    }
    machine = std::move(opened).Value();
    platform::Machine::SetCurrent(machine);
    return true;
}

int TCliContext::Fail(const std::string& message) const
{
    err << "lumexa-cli: " << message << "\n";
    return 1;
}

int TCliContext::Usage(const std::string& message) const
{
    err << "lumexa-cli: " << message << "\n";
    return 2;
}

std::optional<std::string> ReadPassword(TCliContext& context, const std::string& passwordFile, bool fromStdin)
{
    std::string text;
    if (fromStdin) {
        text.assign(std::istreambuf_iterator<char>(context.in), std::istreambuf_iterator<char>());
    } else {
        platform::FileSystem& files = platform::Machine::Current().Files();
        const std::optional<std::string> content = files.ReadWholeFile(files.FromUserPath(passwordFile));
        if (!content)
            return std::nullopt;
        text = *content;
    }
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

} // namespace lumexa::app
