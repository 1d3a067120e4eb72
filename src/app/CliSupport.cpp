/*
 * Shared helpers for the lumexa-cli command groups. They open the chosen machine once per context,
 * report failures with exit codes 1 and 2, read a password from a file or stdin, and lay --method,
 * --passes and --pattern over loaded secure-deletion options.
 */
#include "app/CliSupport.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"

namespace lumexa::app {

bool TCliContext::OpenMachine()
{
    // If a machine is already open it is reused, so every subcommand action can call this first
    // without opening twice.
    if (machine)
        return true;
    const std::string root = machineGiven ? machineRoot : platform::Machine::DefaultRoot();
    // An explicit --machine folder must already hold a machine (Open); only the default root may
    // be created here (OpenOrCreate).
    auto opened = machineGiven ? platform::Machine::Open(root) : platform::Machine::OpenOrCreate(root);
    if (!opened) {
        Fail(opened.ErrorMessage());
        return false;
    }
    machine = std::move(opened).Value();
    // Making it current lets helpers such as ReadPassword reach it through Machine::Current().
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
        // Reads stdin to its end, so the password is the whole input less one trailing line break.
        text.assign(std::istreambuf_iterator<char>(context.in), std::istreambuf_iterator<char>());
    } else {
        platform::FileSystem& files = platform::Machine::Current().Files();
        const std::optional<std::string> content = files.ReadWholeFile(files.FromUserPath(passwordFile));
        if (!content)
            return std::nullopt;
        text = *content;
    }
    // Only one break is stripped, and CRLF is tested first: "pw\r\n" gives "pw", not "pw\r", while
    // "pw\n\n" gives "pw\n".
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

void AddMethodOptions(CLI::App* command, TMethodArgs& args, int maxMethod, const std::string& methodHelp)
{
    // CLI11 rejects out-of-range values during parsing, so ApplyMethodArgs only ever sees checked
    // numbers.
    command->add_option("--method", args.method, methodHelp)->check(CLI::Range(0, maxMethod));
    command->add_option("--passes", args.passes, "Passes of the custom method (0..99)")->check(CLI::Range(0, 99));
    command->add_option("--pattern", args.pattern, "Fill of the custom method: random, zero or one")
        ->check(CLI::IsMember({"random", "zero", "one"}, CLI::ignore_case));
}

void ApplyMethodArgs(core::TSecureDeleteOptions& options, const TMethodArgs& args)
{
    if (args.method) {
        options.Method = static_cast<std::uint8_t>(*args.method);
        // A chosen method resets the count to one pass; the --passes test below runs later and
        // wins, so "--method 3 --passes 7" gives 7 passes.
        options.OverwriteTimes = 1;
    }
    if (args.passes)
        options.OverwriteTimes = *args.passes;
    // CLI11 has checked the word already.
    const std::string pattern = platform::LowerCase(args.pattern);
    // When --pattern is absent the string is empty and matches no branch, so the loaded pattern
    // stays as it was.
    if (pattern == "random")
        options.OverwritePattern = core::PatternRandom;
    else if (pattern == "zero")
        options.OverwritePattern = core::PatternZeros;
    else if (pattern == "one")
        options.OverwritePattern = core::PatternOnes;
}

} // namespace lumexa::app
