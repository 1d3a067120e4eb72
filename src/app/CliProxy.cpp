/*
 * Adds the `proxy` command group with its serve, settings and set subcommands, and hands the list
 * subcommands to AddProxyListCommands. Each subcommand keeps its parsed options in a shared struct
 * that its dispatch callback captures. That callback opens the machine first and returns 1 if this
 * fails. The commands that change things use a writable TSettings whose destructor saves, so when
 * a step is refused or fails they call Load to put back the stored values before returning. Serve
 * blocks until a stop signal and then stores only the downloaded-byte counter.
 */
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CliSupport.h"
#include "app/StopSignals.h"
#include "identity/LocalProxy.h"
#include "identity/Settings.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"

namespace lumexa::app {

namespace {

using identity::TSettings;
using nlohmann::ordered_json;

// Accepts only a whole decimal int. "8080" gives 8080, while "", "80x" (parsing stops before the
// x) and a number beyond int's range give nullopt.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Narrows the value to the TCP port range. "0" and "65536" give nullopt, and 1 through 65535 fit
// uint16_t without loss.
std::optional<std::uint16_t> ParsePort(const std::string& text)
{
    const auto value = ParseInt(text);
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// Any negative type prints as none, and every non-negative type other than RemoteProxyPremium
// prints as public.
const char* TypeName(int type)
{
    return type < 0 ? "none" : type == identity::RemoteProxyPremium ? "premium" : "public";
}

// A file's text, read through the machine (host paths are reached through Z:).
std::optional<std::string> ReadFileText(TCliContext& context, const std::string& path)
{
    auto& files = context.machine->Files();
    const auto text = files.ReadWholeFile(files.FromUserPath(path));
    // The failure is reported here, so callers only need to return 1 on nullopt.
    if (!text)
        context.Fail("cannot read " + path + ": " + platform::SystemMessage(platform::GetLastError()));
    return text;
}

int ShowSettings(TCliContext& context, bool json)
{
    // Looking writes nothing: a missing key stays missing, and is not filled with defaults.
    const TSettings settings(identity::TSettingsAccess::ReadOnly);
    // ordered_json keeps keys in insertion order, so the document lists them in the order written
    // below.
    if (json) {
        ordered_json custom = ordered_json::object();
        for (const auto& [name, value] : settings.Custom())
            custom[name] = value;
        const ordered_json doc{{"LocalProxyPort", settings.LocalProxyPort()},
                               {"RemoteProxyHost", settings.RemoteProxyHost()},
                               {"RemoteProxyPort", settings.RemoteProxyPort()},
                               {"RemoteProxyType", settings.RemoteProxyType()},
                               {"RemoteProxyID", settings.RemoteProxyID()},
                               {"Downloaded", settings.Downloaded()},
                               {"BlackList", settings.BlackList()},
                               {"IPConcealStatus", settings.IPConcealStatus()},
                               {"Custom", custom}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    // The text form prints the type both as its number and through TypeName, and prints the
    // blacklist as a count followed by one indented line per entry.
    context.out << "LocalProxyPort:  " << settings.LocalProxyPort() << "\n"
                << "RemoteProxyHost: " << settings.RemoteProxyHost() << "\n"
                << "RemoteProxyPort: " << settings.RemoteProxyPort() << "\n"
                << "RemoteProxyType: " << settings.RemoteProxyType() << " (" << TypeName(settings.RemoteProxyType())
                << ")\n"
                << "RemoteProxyID:   " << settings.RemoteProxyID() << "\n"
                << "Downloaded:      " << settings.Downloaded() << "\n"
                << "IPConcealStatus: " << (settings.IPConcealStatus() ? "True" : "False") << "\n"
                << "BlackList:       " << settings.BlackList().size() << " lines\n";
    for (const std::string& line : settings.BlackList())
        context.out << "  " << line << "\n";
    context.out << "Custom:          " << settings.Custom().size() << " entries\n";
    for (const auto& [name, value] : settings.Custom())
        context.out << "  " << name << "=" << value << "\n";
    return 0;
}

// KEY and VALUE come from positional arguments and blacklist from --blacklist. An empty string
// means the argument was not given.
struct SetArgs
{
    std::string key;
    std::string value;
    std::string blacklist;
};

// Applies KEY VALUE to the settings; the message of a refused value, or empty.
std::string ApplyValue(TSettings& settings, const std::string& key, const std::string& value)
{
    // Common start of every refusal message. For example, value 70000 yields "\"70000\" is not a
    // port number (1..65535)".
    const std::string keyText = "\"" + value + "\" is not ";
    // Key names are matched without regard to case, so "localproxyport" also works.
    if (platform::EqualsNoCase(key, "LocalProxyPort") || platform::EqualsNoCase(key, "RemoteProxyPort")) {
        const auto port = ParsePort(value);
        if (!port)
            return keyText + "a port number (1..65535)";
        platform::EqualsNoCase(key, "LocalProxyPort") ? settings.SetLocalProxyPort(*port)
                                                      : settings.SetRemoteProxyPort(*port);
    } else if (platform::EqualsNoCase(key, "RemoteProxyHost")) {
        // Any text is accepted as the host, including the empty string that SetValue lets through
        // only for this key.
        settings.SetRemoteProxyHost(value);
    } else if (platform::EqualsNoCase(key, "RemoteProxyType")) {
        const auto type = ParseInt(value);
        // Only -1, 0 and 1 pass. "2" or "x" are refused before the settings change.
        if (!type || *type < -1 || *type > 1)
            return keyText + "a proxy type (-1 none, 0 premium, 1 public)";
        settings.SetRemoteProxyType(*type);
    } else if (platform::EqualsNoCase(key, "BlackList")) {
        // The blacklist is a list of lines, so a plain value is refused here and the blacklist is
        // taken only through the file option.
        return "give the blacklist as a file: proxy set --blacklist FILE";
    } else {
        return "unknown setting \"" + key +
               "\" (LocalProxyPort, RemoteProxyHost, RemoteProxyPort, RemoteProxyType, or --blacklist FILE)";
    }
    return {};
}

int SetValue(TCliContext& context, const SetArgs& args)
{
    // With neither a key nor --blacklist there is nothing to do.
    if (args.key.empty() && args.blacklist.empty())
        return context.Fail("give KEY VALUE or --blacklist FILE");
    // An empty VALUE is allowed only for RemoteProxyHost, so `proxy set RemoteProxyHost ""` clears
    // the host while every other key needs a value.
    if (!args.key.empty() && args.value.empty() && !platform::EqualsNoCase(args.key, "RemoteProxyHost"))
        return context.Fail("give a value for " + args.key);
    TSettings settings;
    // The key is applied before the blacklist, so a refused value stops the command before the
    // file is read. Both changes then go out in the single Save below.
    if (!args.key.empty()) {
        const std::string refused = ApplyValue(settings, args.key, args.value);
        if (!refused.empty()) {
            settings.Load(); // the destructor saves: put back what is stored
            return context.Fail(refused);
        }
    }
    if (!args.blacklist.empty()) {
        const auto text = ReadFileText(context, args.blacklist);
        if (!text) {
            // ReadFileText has already reported the read failure. Load discards any key change
            // made above, so the destructor does not store half of the request.
            settings.Load();
            return 1;
        }
        std::vector<std::string> lines;
        // Each piece loses a trailing carriage return, so a file with CRLF line ends gives the
        // same lines as one with LF. Empty lines inside the file are kept.
        for (std::string& line : platform::SplitAt(*text, '\n')) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
        }
        // Example: pieces "a", "b", "" become two lines, and the message reports 2.
        if (!lines.empty() && lines.back().empty())
            lines.pop_back(); // the final line break
        settings.SetBlackList(lines);
        context.out << "BlackList = " << lines.size() << " lines from " << args.blacklist << "\n";
    }
    // The blacklist message above is already printed when this save fails. The key message below
    // is printed only after a successful save.
    if (!settings.Save())
        return context.Fail("cannot store the settings: " + platform::SystemMessage(platform::GetLastError()));
    if (!args.key.empty())
        context.out << args.key << " = " << args.value << "\n";
    return 0;
}

struct ServeArgs
{
    int port = 0;
    std::string username;
    std::string passwordFile;
};

// The password file is read before signals and settings are set up, so an unreadable file ends the
// command with nothing changed.
int Serve(TCliContext& context, const ServeArgs& args)
{
    std::string password;
    if (!args.passwordFile.empty()) {
        const auto text = ReadFileText(context, args.passwordFile);
        if (!text)
            return 1;
        // Only the first line is the password. "secret\r\nrest" gives "secret", and an empty file
        // gives an empty password.
        password = text->substr(0, text->find_first_of("\r\n"));
    }
    const TStopSignals signals; // before listening: a stop request is never lost
    if (!signals.Ok())
        return context.Fail("cannot wait for signals: " + std::string(std::strerror(errno)));
    TSettings settings;
    // Zero means --port was absent, since the option's range check allows only 1..65535.
    if (args.port != 0)
        settings.SetLocalProxyPort(static_cast<std::uint16_t>(args.port));
    // Either option replaces both credentials. So --username alone stores an empty password, and
    // --password-file alone stores an empty username.
    if (!args.username.empty() || !args.passwordFile.empty()) {
        settings.SetProxyUsername(args.username);
        settings.SetProxyPassword(password);
    }
    identity::TLocalProxy proxy(settings);
    // started converts to false on failure and carries the error message.
    if (const auto started = proxy.SetActive(true); !started) {
        // Load drops the --port and login changes, so a failed start leaves the stored settings as
        // they were.
        settings.Load();
        return context.Fail(started.ErrorMessage());
    }
    const identity::TRemoteProxy remote = settings.RemoteProxy();
    context.out << "Listening on";
    for (const std::string& address : proxy.Addresses())
        context.out << " " << address;
    context.out << "\n";
    if (remote.Type < 0)
        context.out << "Forwarding directly to the web servers\n";
    else
        context.out << "Forwarding through the " << TypeName(remote.Type) << " proxy " << remote.Host << ":"
                    << remote.Port << "\n";
    // Flushed so the listening lines are visible before the process blocks in Wait.
    context.out.flush();

    // Blocks until SIGINT or SIGTERM arrives.
    signals.Wait();
    [[maybe_unused]] const auto stopped = proxy.SetActive(false); // stopping reports nothing
    // The counter is written now; then the stored values are read back, so that the port given
    // here and changes made meanwhile by `proxy set` survive the save on destruction.
    const bool saved = settings.SaveDownloaded();
    settings.Load();
    context.out << "Stopped. Downloaded: " << settings.Downloaded() << " bytes\n";
    // The byte count read back by Load is printed even when its save failed. In that case the
    // failure sets the exit code.
    if (!saved)
        return context.Fail("cannot store the byte counter: " + platform::SystemMessage(platform::GetLastError()));
    return 0;
}

} // namespace

// Each shared_ptr keeps a subcommand's option storage alive after this function returns. CLI11
// writes into it while parsing, and the dispatch callback reads it later.
void AddProxyCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* proxy = app.add_subcommand("proxy", "The IP concealer's local HTTP proxy and its settings");
    // Exactly one of the proxy subcommands must be named.
    proxy->require_subcommand(1);

    auto serveArgs = std::make_shared<ServeArgs>();
    CLI::App* serve = proxy->add_subcommand("serve", "Run the local proxy until SIGINT or SIGTERM");
    serve->add_option("--port", serveArgs->port, "Listen on this port instead of LocalProxyPort")
        ->check(CLI::Range(1, 65535));
    serve->add_option("--username", serveArgs->username, "Login of the premium remote proxy");
    serve->add_option("--password-file", serveArgs->passwordFile, "File whose first line is the login's password");
    dispatch.On(serve, [&context, serveArgs] { return context.OpenMachine() ? Serve(context, *serveArgs) : 1; });

    auto json = std::make_shared<bool>(false);
    CLI::App* settings = proxy->add_subcommand("settings", "Print the IP concealer's settings");
    settings->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(settings, [&context, json] { return context.OpenMachine() ? ShowSettings(context, *json) : 1; });

    auto setArgs = std::make_shared<SetArgs>();
    CLI::App* set = proxy->add_subcommand("set", "Store one of the IP concealer's settings");
    set->add_option("KEY", setArgs->key, "LocalProxyPort, RemoteProxyHost, RemoteProxyPort or RemoteProxyType");
    set->add_option("VALUE", setArgs->value, "The new value");
    set->add_option("--blacklist", setArgs->blacklist, "Replace the blacklist with the lines of this file");
    dispatch.On(set, [&context, setArgs] { return context.OpenMachine() ? SetValue(context, *setArgs) : 1; });

    AddProxyListCommands(*proxy, context, dispatch);
}

} // namespace lumexa::app
