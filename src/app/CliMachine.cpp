/*
 * Registers the "machine" command group (create, info, reboot, drive add/remove and hostpath) on a
 * CLI11 app. Each subcommand binds its options into values held by shared_ptr, and the handler
 * lambdas passed to dispatch.On capture those pointers, so the values outlive this function and
 * are read only when a handler runs after parsing. Every handler except create first calls
 * context.OpenMachine and returns 1 if that fails. The info command gathers everything into one
 * ordered_json through MachineInfo. It then either dumps that document or hands it to PrintInfo,
 * which reads back the keys MachineInfo wrote.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Csidl;

// Pairs a shell folder id with the text used as its key under "special_folders".
struct CsidlName
{
    Csidl csidl;
    const char* name;
};

// The table's order becomes the key order of "special_folders", because ordered_json keeps
// insertion order.
const CsidlName kCsidlNames[] = {
    {Csidl::DesktopDirectory, "CSIDL_DESKTOPDIRECTORY"},
    {Csidl::Programs, "CSIDL_PROGRAMS"},
    {Csidl::Personal, "CSIDL_PERSONAL"},
    {Csidl::Favorites, "CSIDL_FAVORITES"},
    {Csidl::Startup, "CSIDL_STARTUP"},
    {Csidl::Recent, "CSIDL_RECENT"},
    {Csidl::SendTo, "CSIDL_SENDTO"},
    {Csidl::StartMenu, "CSIDL_STARTMENU"},
    {Csidl::NetHood, "CSIDL_NETHOOD"},
    {Csidl::Templates, "CSIDL_TEMPLATES"},
    {Csidl::CommonStartMenu, "CSIDL_COMMON_STARTMENU"},
    {Csidl::CommonPrograms, "CSIDL_COMMON_PROGRAMS"},
    {Csidl::CommonDesktopDirectory, "CSIDL_COMMON_DESKTOPDIRECTORY"},
    {Csidl::AppData, "CSIDL_APPDATA"},
    {Csidl::PrintHood, "CSIDL_PRINTHOOD"},
    {Csidl::LocalAppData, "CSIDL_LOCAL_APPDATA"},
    {Csidl::InternetCache, "CSIDL_INTERNET_CACHE"},
    {Csidl::Cookies, "CSIDL_COOKIES"},
    {Csidl::History, "CSIDL_HISTORY"},
    {Csidl::CommonAppData, "CSIDL_COMMON_APPDATA"},
    {Csidl::Windows, "CSIDL_WINDOWS"},
    {Csidl::System, "CSIDL_SYSTEM"},
    {Csidl::ProgramFiles, "CSIDL_PROGRAM_FILES"},
    {Csidl::Profile, "CSIDL_PROFILE"},
    {Csidl::ProgramFilesCommon, "CSIDL_PROGRAM_FILES_COMMON"},
};

// Builds the document that both the JSON and the text output of "machine info" come from. The
// "windows" value joins the family with the version numbers; for example nt true, 5, 1 and 2600
// give "NT 5.1.2600".
ordered_json MachineInfo(platform::Machine& machine)
{
    auto& files = machine.Files();
    auto& shell = machine.Shell();
    const auto os = machine.OsVersion();
    ordered_json info;
    info["root"] = machine.Root();
    info["version"] = platform::WindowsVersionName(machine.Config().version);
    info["windows"] = std::string(os.nt ? "NT " : "9x ") + std::to_string(os.major) + "." + std::to_string(os.minor) +
                      "." + std::to_string(os.build);
    info["user"] = machine.Config().user;
    info["computer"] = machine.Config().computer;
    info["administrator"] = machine.Config().administrator;
    ordered_json drives = ordered_json::array();
    for (const auto& drive : files.Drives()) {
        // The query needs a root such as "D:\", while the row shows just "D:".
        const std::string root = std::string(1, drive.letter) + ":\\";
        ordered_json row;
        row["letter"] = std::string(1, drive.letter) + ":";
        row["type"] = platform::DriveTypeName(drive.type);
        row["host"] = drive.hostPath;
        // "total" and "free" are written only when the free-space query yields a value. PrintInfo
        // tests contains("total") for that reason.
        if (const auto space = files.GetDiskFreeSpaceEx(root)) {
            row["total"] = space->totalBytes;
            row["free"] = space->totalFreeBytes;
        }
        drives.push_back(row);
    }
    info["drives"] = drives;
    ordered_json folders = ordered_json::object();
    // Folders for which SpecialFolder returns no path are left out, not written as empty strings.
    for (const auto& [csidl, name] : kCsidlNames)
        if (const auto path = shell.SpecialFolder(csidl))
            folders[name] = *path;
    info["special_folders"] = folders;
    info["temp"] = shell.TempPath();
    info["windows_folder"] = shell.WindowsDirectory();
    info["system_folder"] = shell.SystemDirectory();
    info["program_folder"] = machine.ProgramFolder();
    return info;
}

// Reads exactly the keys MachineInfo writes, so renaming or dropping a key there needs the same
// change here.
void PrintInfo(const ordered_json& info, std::ostream& out)
{
    out << "Machine:        " << info["root"].get<std::string>() << "\n";
    out << "Windows:        " << info["version"].get<std::string>() << " (" << info["windows"].get<std::string>()
        << ")\n";
    out << "User:           " << info["user"].get<std::string>() << " on " << info["computer"].get<std::string>()
        << (info["administrator"].get<bool>() ? " (administrator)" : "") << "\n";
    out << "Program folder: " << info["program_folder"].get<std::string>() << "\n";
    out << "Windows folder: " << info["windows_folder"].get<std::string>() << "\n";
    out << "Temp folder:    " << info["temp"].get<std::string>() << "\n";
    out << "Drives:\n";
    for (const auto& drive : info["drives"]) {
        out << "  " << drive["letter"].get<std::string>() << "  " << drive["type"].get<std::string>() << "  "
            << drive["host"].get<std::string>();
        if (drive.contains("total"))
            out << "  total " << drive["total"].get<std::uint64_t>() << " bytes, free "
                << drive["free"].get<std::uint64_t>() << " bytes";
        out << "\n";
    }
    out << "Special folders:\n";
    // items() walks the ordered_json in insertion order, so folders print in kCsidlNames order.
    for (const auto& [name, path] : info["special_folders"].items())
        out << "  " << name << " = " << path.get<std::string>() << "\n";
}

// "D", "D:" or "D:\" as the letter; nullopt for anything else.
std::optional<char> DriveLetterArg(const std::string& text)
{
    // Rejects empty text, anything longer than three characters, and a first character that is not
    // a letter.
    if (text.empty() || text.size() > 3 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    if (text.size() >= 2 && text[1] != ':')
        return std::nullopt;
    // A forward slash is accepted as well, so "d:/" yields 'D'.
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/')
        return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// One instance serves both "drive add" and "drive remove"; remove reads only letter. type starts
// as "fixed" when --type is not given.
struct TDriveArgs
{
    std::string letter;
    std::string folder;
    std::string type = "fixed";
    std::string label;
};

int DriveAdd(TCliContext& context, const TDriveArgs& args)
{
    // The letter is checked before the machine is opened, so a bad argument gives a usage error
    // without touching the machine.
    const auto letter = DriveLetterArg(args.letter);
    if (!letter)
        return context.Usage("\"" + args.letter + "\" is no drive letter (D, D: or D:\\)");
    if (!context.OpenMachine())
        return 1;
    std::error_code ec;
    platform::DriveConfig drive;
    drive.letter = *letter;
    // A relative HOSTFOLDER is resolved against the current directory, and lexically_normal drops
    // "." and ".." parts.
    drive.hostPath = std::filesystem::absolute(args.folder, ec).lexically_normal().string();
    // lexically_normal keeps a trailing separator, so "/media/usb/" stays "/media/usb/" until this
    // loop strips it to "/media/usb". The size check keeps a lone "/" intact.
    while (drive.hostPath.size() > 1 && drive.hostPath.back() == '/')
        drive.hostPath.pop_back();
    // LowerCase lets "CDROM" parse as "cdrom". The --type check already limits the value to the
    // four names, and Fixed is the fallback if parsing still fails.
    drive.type = platform::ParseDriveType(platform::LowerCase(args.type)).value_or(platform::DriveType::Fixed);
    drive.label = args.label;
    drive.fileSystemName = "ext4";
    if (auto added = context.machine->AddDrive(drive); !added)
        return context.Fail(added.ErrorMessage());
    // Reports the host path as the machine's config stored it after AddDrive succeeded. The lookup
    // expects AddDrive to have stored an entry with this letter.
    const auto& stored = context.machine->Config().drives;
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const auto& d) { return d.letter == *letter; });
    context.out << "Drive " << *letter << ": (" << platform::DriveTypeName(drive.type) << ") is " << it->hostPath
                << "\n";
    return 0;
}

int DriveRemove(TCliContext& context, const std::string& text)
{
    const auto letter = DriveLetterArg(text);
    if (!letter)
        return context.Usage("\"" + text + "\" is no drive letter (D, D: or D:\\)");
    if (!context.OpenMachine())
        return 1;
    // A failure from RemoveDrive is passed on with its own message, and nothing is printed to out.
    if (auto removed = context.machine->RemoveDrive(*letter); !removed)
        return context.Fail(removed.ErrorMessage());
    context.out << "Drive " << *letter << ": removed\n";
    return 0;
}

} // namespace

void AddMachineCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // Registers the "machine" group with its five subcommands; running the parsed command is left
    // to dispatch.
    CLI::App* machine = app.add_subcommand("machine", "Create and inspect the Windows machine Lumexa acts on");
    // Exactly one subcommand must follow "machine"; a bare "machine" is a parse error.
    machine->require_subcommand(1);

    struct CreateArgs
    {
        std::string os = "xp";
        std::string user = "user";
    };
    // Held by shared_ptr because CLI11 writes into these fields during parsing, after this
    // function has returned, and the handler reads them later.
    auto create = std::make_shared<CreateArgs>();
    CLI::App* createCommand = machine->add_subcommand("create", "Create a machine with a fresh install's layout");
    createCommand->add_option("--os", create->os, "Windows version: 98, 2000, xp, 2003, vista or 7")
        ->check(CLI::IsMember({"98", "2000", "xp", "2003", "vista", "7"}, CLI::ignore_case));
    createCommand->add_option("--user", create->user, "Windows user name");
    dispatch.On(createCommand, [&context, create] {
        // Create does not call OpenMachine, because the machine does not exist yet. It uses the
        // root given on the command line, or the default root.
        const std::string root = context.machineGiven ? context.machineRoot : platform::Machine::DefaultRoot();
        platform::CreateOptions options;
        // The dereference relies on ParseWindowsVersion accepting every value the --os check lets
        // through.
        options.version = *platform::ParseWindowsVersion(create->os);
        options.user = create->user;
        const auto created = platform::Machine::Create(root, options);
        if (!created)
            return context.Fail(created.ErrorMessage());
        context.out << "Created a Windows " << platform::WindowsVersionName(options.version) << " machine for user "
                    << options.user << " in " << root << "\n";
        return 0;
    });

    auto json = std::make_shared<bool>(false);
    CLI::App* infoCommand = machine->add_subcommand("info", "Show the machine's version, drives and folders");
    infoCommand->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(infoCommand, [&context, json] {
        if (!context.OpenMachine())
            return 1;
        const ordered_json info = MachineInfo(*context.machine);
        if (*json)
            context.out << info.dump(2) << "\n";
        else
            PrintInfo(info, context.out);
        return 0;
    });

    CLI::App* rebootCommand =
        machine->add_subcommand("reboot", "Restart the machine's Windows: apply pending operations");
    dispatch.On(rebootCommand, [&context] {
        if (!context.OpenMachine())
            return 1;
        // Reboot returns one line per pending operation it applied; an empty list means nothing
        // was pending.
        const auto done = context.machine->Reboot();
        for (const std::string& line : done)
            context.out << line << "\n";
        if (done.empty())
            context.out << "Restarted; nothing was pending.\n";
        return 0;
    });

    // The LETTER of add and of remove both bind to this one object. That is harmless because only
    // one of the two subcommands runs per invocation.
    auto driveArgs = std::make_shared<TDriveArgs>();
    CLI::App* driveCommand = machine->add_subcommand("drive", "Map host folders as drives of the machine");
    driveCommand->require_subcommand(1);
    CLI::App* driveAdd = driveCommand->add_subcommand(
        "add", "Make a host folder (a mounted disk or image) a drive with its real figures");
    driveAdd->add_option("LETTER", driveArgs->letter, "Drive letter: D, D: or D:\\")->required();
    driveAdd->add_option("HOSTFOLDER", driveArgs->folder, "The host folder, e.g. /media/usb")->required();
    driveAdd->add_option("--type", driveArgs->type, "fixed, removable, remote or cdrom (default fixed)")
        ->check(CLI::IsMember({"fixed", "removable", "remote", "cdrom"}, CLI::ignore_case));
    driveAdd->add_option("--label", driveArgs->label, "Volume label");
    dispatch.On(driveAdd, [&context, driveArgs] { return DriveAdd(context, *driveArgs); });
    CLI::App* driveRemove = driveCommand->add_subcommand("remove", "Take a mapped drive off the machine");
    driveRemove->add_option("LETTER", driveArgs->letter, "Drive letter: D, D: or D:\\")->required();
    dispatch.On(driveRemove, [&context, driveArgs] { return DriveRemove(context, driveArgs->letter); });

    auto winPath = std::make_shared<std::string>();
    CLI::App* hostPathCommand = machine->add_subcommand("hostpath", "Print the host path a Windows path maps to");
    hostPathCommand->add_option("WINPATH", *winPath, "Windows path, e.g. C:\\WINDOWS")->required();
    dispatch.On(hostPathCommand, [&context, winPath] {
        if (!context.OpenMachine())
            return 1;
        // HostPath yields nothing when the Windows path lies on no drive the machine maps, and
        // that becomes a failure.
        const auto host = context.machine->Files().HostPath(*winPath);
        if (!host)
            return context.Fail("\"" + *winPath + "\" is on no drive of this machine");
        context.out << *host << "\n";
        return 0;
    });
}

} // namespace lumexa::app
