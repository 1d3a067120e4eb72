/*
 * Registers the hide, unhide and hider capacity commands and runs each one against a carrier
 * container. Every command turns user paths into full paths with Full and loads the carrier
 * through LoadCarrier. Hide and unhide start from LoadHiderOptions and override cipher, hash and
 * password in memory. Hide checks the carrier, quality, crypto options, output name and every
 * input path before TMainSource builds the payload that the container writes. Unhide extracts,
 * decrypts only when the container reports an encrypted payload, and unpacks the archive into a
 * target folder. Capacity compares the carrier's designed capacity with what really fits.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "core/MessageTable.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "filesecurity/FileHider/HiderOptions.h"
#include "filesecurity/FileHider/MainSource.h"
#include "filesecurity/crypto/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/WindowsPath.h"

// hide, unhide and hider capacity: the hider without its windows. The options file gives the
// defaults (cipher, hash, the container-name folder) and is never written here.
namespace lumexa::app {

namespace {

using filesecurity::hider::TBaseContainer;
using filesecurity::hider::TParams;
using filesecurity::hider::TUnhideState;
using nlohmann::ordered_json;
using platform::Machine;

// Shared by hide and unhide; an empty cipher or hash keeps the options file's catalogue index.
struct TCryptoArgs
{
    std::string cipher;
    std::string hash;
    std::string passwordFile;
    bool passwordStdin = false;
};

struct THideArgs
{
    std::string carrier;
    std::string out;
    int quality = 0; // 0: the carrier's first quality
    // When false, any cipher, hash or password option is a usage error in Hide.
    bool encrypt = false;
    // Lets Hide go past an existing output file; it is also passed on to the container's Hide.
    bool yes = false;
    TCryptoArgs crypto;
    std::vector<std::string> paths;
};

struct TUnhideArgs
{
    std::string carrier;
    std::string to;
    // CLI11 makes this and noContainerFolder exclusive; with neither set, the options file's
    // AddContainerName decides.
    bool containerFolder = false;
    bool noContainerFolder = false;
    TCryptoArgs crypto;
};

struct TCapacityArgs
{
    std::string carrier;
    int quality = 0;
    bool json = false;
};

// Turns a Windows or host path from the command line into a full path of the current machine's
// file system.
std::string Full(const std::string& given)
{
    platform::FileSystem& files = Machine::Current().Files();
    return files.FullPath(files.FromUserPath(given));
}

// The carrier's container, loaded; nullptr after the reason is written.
std::unique_ptr<TBaseContainer> LoadCarrier(TCliContext& context, const std::string& path)
{
    // A null container means the path is of no carrier type the hider takes; a load failure is
    // reported separately with the container's own error caption.
    std::unique_ptr<TBaseContainer> container = filesecurity::hider::CreateContainer(path);
    if (!container) {
        context.Fail(path + ": not a carrier the hider takes (.bmp, .wav, .jpeg or .jpg)");
        return nullptr;
    }
    if (const platform::Status loaded = container->LoadContainer(); !loaded) {
        context.Fail(path + ": " + container->LoadErrorCaption() + ": " + loaded.ErrorMessage());
        return nullptr;
    }
    return container;
}

// Applies --quality; false (after a usage message) when the carrier has no such quality.
bool ApplyQuality(TCliContext& context, TBaseContainer& container, int quality)
{
    // 0 is the "not given" default and keeps the carrier's quality; any other value must lie in
    // 1..GetMaxQuality, so with a maximum of 8 both 9 and -1 are refused.
    if (quality == 0)
        return true;
    if (quality < 1 || quality > container.GetMaxQuality()) {
        context.Usage("--quality " + std::to_string(quality) + ": a " + container.TypeName() + " carrier takes 1.." +
                      std::to_string(container.GetMaxQuality()));
        return false;
    }
    container.SetQuality(quality);
    return true;
}

// The cipher, hash and password into `params`, the catalogue positions defaulting to the options
// file's; false after the reason is written.
bool ReadCrypto(TCliContext& context, const TCryptoArgs& args, TParams& params, int& code)
{
    // A named cipher or hash replaces the stored index; one not given keeps it, which is why the
    // range check below can still fail on stored values.
    if (!args.cipher.empty()) {
        const auto cipher = FindInCatalogue(filesecurity::CipherCatalogue(), args.cipher);
        if (!cipher) {
            code = context.Usage("no cipher named " + args.cipher + " (see: lumexa-cli ciphers)");
            return false;
        }
        params.Crypto.CipherIndex = static_cast<int>(*cipher);
    }
    if (!args.hash.empty()) {
        const auto hash = FindInCatalogue(filesecurity::HashCatalogue(), args.hash);
        if (!hash) {
            code = context.Usage("no hash named " + args.hash + " (see: lumexa-cli ciphers)");
            return false;
        }
        params.Crypto.HashIndex = static_cast<int>(*hash);
    }
    // Runs after the overrides, so it catches a stored index beyond either catalogue, and the
    // message sends the user to --cipher and --hash.
    if (params.Crypto.CipherIndex < 0 ||
        static_cast<std::size_t>(params.Crypto.CipherIndex) >= filesecurity::CipherCatalogue().size() ||
        params.Crypto.HashIndex < 0 ||
        static_cast<std::size_t>(params.Crypto.HashIndex) >= filesecurity::HashCatalogue().size()) {
        code = context.Fail("the options file " + filesecurity::hider::HiderOptionsPath() +
                            " names no such cipher or hash: give --cipher and --hash");
        return false;
    }
    // A password source is needed even when cipher and hash both come from the options file.
    if (args.passwordFile.empty() && !args.passwordStdin) {
        code = context.Usage("give the password with --password-file FILE or --password-stdin");
        return false;
    }
    const std::optional<std::string> password = ReadPassword(context, args.passwordFile, args.passwordStdin);
    if (!password) {
        code = context.Fail("cannot read the password file " + args.passwordFile);
        return false;
    }
    // Checked after reading, so a password file with no usable text is turned down here rather
    // than by ReadPassword.
    if (password->empty()) {
        code = context.Fail("the password is empty; give a password of one character or more");
        return false;
    }
    params.Crypto.Password = *password;
    return true;
}

// Empty status texts are dropped; the flush makes each line show up while long work is still
// running.
void ShowStatus(TCliContext& context, const std::string& text)
{
    if (!text.empty())
        context.out << text << "\n" << std::flush;
}

// Order matters: everything that can be refused is checked before TMainSource builds the payload,
// so a bad argument leaves no output behind.
int Hide(TCliContext& context, const THideArgs& args)
{
    platform::FileSystem& files = Machine::Current().Files();
    const std::string carrier = Full(args.carrier);
    std::unique_ptr<TBaseContainer> container = LoadCarrier(context, carrier);
    if (!container)
        return 1;
    if (!ApplyQuality(context, *container, args.quality))
        return 2;
    TParams params = filesecurity::hider::LoadHiderOptions();
    // Encryption is chosen by the flag alone, whatever the options file holds.
    params.Hiding.Encrypt = args.encrypt;
    if (args.encrypt) {
        int code = 0;
        if (!ReadCrypto(context, args.crypto, params, code))
            return code;
    } else if (!args.crypto.cipher.empty() || !args.crypto.hash.empty() || !args.crypto.passwordFile.empty() ||
               args.crypto.passwordStdin) {
        return context.Usage("--cipher, --hash and the password go with --encrypt");
    }

    // HideOutputName builds the output from --out and the carrier, e.g. adding the carrier's
    // extension when --out has none.
    const std::string out = filesecurity::hider::HideOutputName(Full(args.out), carrier);
    // Compared case-folded, so "Pic.BMP" and "pic.bmp" count as the same file and the carrier is
    // never used as its own output.
    if (platform::FoldCase(out) == platform::FoldCase(carrier))
        return context.Fail(out + ": " + core::Msg("strFH_MESSAGE015") + " (the output cannot be the carrier itself)");
    if (files.FileExists(out) && !args.yes)
        return context.Fail(core::Msg("strFH_MESSAGE009") + out + core::Msg("strFH_MESSAGE501") +
                            " (--yes replaces it)");

    filesecurity::hider::TMainSource source;
    int problems = 0;
    // Each bad path is reported before stopping, so the user sees all of them at once; nothing is
    // prepared unless every path was added.
    for (const std::string& given : args.paths) {
        if (const platform::Status added = source.AddItem(Full(given)); !added) {
            context.err << "lumexa-cli: " << added.ErrorMessage() << "\n";
            ++problems;
        }
    }
    if (problems > 0)
        return context.Fail("nothing was hidden: correct the paths above and run the command again");
    // Set before Prepare so the status of preparing the payload is printed too.
    source.OnStatus = [&context](const std::string& text) { ShowStatus(context, text); };
    if (const platform::Status prepared = source.Prepare(params); !prepared)
        return context.Fail(prepared.ErrorMessage());
    // Read after Prepare and before the container's Hide, for the summary line.
    const std::uint64_t payload = source.PayloadSize();
    container->OnStatus = [&context](const std::string& text) { ShowStatus(context, text); };
    if (const platform::Status hidden = container->Hide(source.PayloadPath(), out, params, args.yes); !hidden)
        return context.Fail(hidden.ErrorMessage());
    context.out << "hidden " << payload << " bytes" << (args.encrypt ? " (encrypted)" : "") << " in " << out
                << " at quality " << container->GetQuality() << "\n";
    return 0;
}

int Unhide(TCliContext& context, const TUnhideArgs& args)
{
    platform::FileSystem& files = Machine::Current().Files();
    const std::string carrier = Full(args.carrier);
    TParams params = filesecurity::hider::LoadHiderOptions();
    // --container-folder wins, --no-container-folder turns it off, and otherwise the options file
    // decides: with neither flag and AddContainerName true, a carrier folder is used.
    const bool containerFolder = args.containerFolder || (!args.noContainerFolder && params.UnHiding.AddContainerName);
    const std::string to = Full(args.to);
    // Checked before the carrier is loaded, so a wrong --to fails at once.
    if (!files.DirectoryExists(to))
        return context.Fail(to + ": no such folder (nothing is extracted into a folder that does not exist)");
    // Any one crypto option counts as given, and ReadCrypto then also asks for a password, so
    // --hash alone is refused.
    const bool cryptoGiven = !args.crypto.cipher.empty() || !args.crypto.hash.empty() ||
                             !args.crypto.passwordFile.empty() || args.crypto.passwordStdin;
    int code = 0;
    // The crypto options are checked before the carrier is loaded, so their errors come first.
    if (cryptoGiven && !ReadCrypto(context, args.crypto, params, code))
        return code;

    std::unique_ptr<TBaseContainer> container = LoadCarrier(context, carrier);
    if (!container)
        return 1;
    container->OnStatus = [&context](const std::string& text) { ShowStatus(context, text); };
    if (const platform::Status extracted = container->UnhideData(); !extracted)
        return context.Fail(carrier + ": " + extracted.ErrorMessage() + " (" + core::Msg("strFH_MESSAGE039") + ")");
    // Decryption happens only when the container reports an encrypted payload; crypto options
    // given for plain data are read but not used.
    if (container->State() == TUnhideState::Encrypted) {
        if (!cryptoGiven)
            return context.Fail(carrier +
                                ": the hidden data is encrypted: give --cipher, --hash and --password-file FILE or "
                                "--password-stdin");
        if (const platform::Status deciphered = container->DecryptPayload(params.Crypto); !deciphered)
            return context.Fail(core::Msg("strFH_MESSAGE_HEADER008") + ": " + deciphered.ErrorMessage());
    }
    // With a container folder, e.g. --to D:\out and carrier C:\a\pic.bmp, the target is
    // D:\out\pic.bmp as a folder; without one it is --to with its trailing separators removed.
    const std::string target = containerFolder ? platform::JoinPath(to, platform::FileNameOf(carrier))
                                               : platform::WithoutTrailingSeparators(to);
    // The target must be ready before extraction; a failure stops here with nothing extracted.
    if (const platform::Status made = filesecurity::hider::EnsureFolder(target); !made)
        return context.Fail(made.ErrorMessage());
    // On success the count is the number printed after the hider's message.
    const platform::Result<std::size_t> count = container->ExtractArchive(target);
    if (!count)
        return context.Fail(count.ErrorMessage());
    context.out << core::Msg("strFH_MESSAGE005") << *count << ". (" << target << ")\n";
    return 0;
}

// The quality is applied before reading the figures so that they describe that quality.
int Capacity(TCliContext& context, const TCapacityArgs& args)
{
    const std::string carrier = Full(args.carrier);
    std::unique_ptr<TBaseContainer> container = LoadCarrier(context, carrier);
    if (!container)
        return 1;
    if (!ApplyQuality(context, *container, args.quality))
        return 2;
    using filesecurity::hider::FormatHiderSize;
    using filesecurity::hider::kAnySize;
    // designed is the figure the window shows and fits is what really fits. kAnySize is written as
    // null in JSON and as FormatHiderSize text with no byte count in plain output.
    const std::uint64_t designed = container->GetCapacity();
    const std::uint64_t fits = container->LargestFit();
    const std::uint64_t size = container->GetContainerFileSize();
    if (args.json) {
        ordered_json doc{{"carrier", carrier},
                         {"type", container->TypeName()},
                         {"size", size},
                         {"quality", container->GetQuality()},
                         {"maxQuality", container->GetMaxQuality()},
                         {"capacity", designed == kAnySize ? ordered_json(nullptr) : ordered_json(designed)},
                         {"fits", fits}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    context.out << "carrier: " << carrier << "\n"
                << "type: " << container->TypeName() << "\n"
                << "size: " << size << " bytes (" << FormatHiderSize(size) << ")\n"
                << "quality: " << container->GetQuality() << " of 1.." << container->GetMaxQuality() << "\n"
                << "capacity: "
                << (designed == kAnySize ? FormatHiderSize(designed)
                                         : std::to_string(designed) + " bytes (" + FormatHiderSize(designed) + ")")
                << "\n";
    // The fits line appears only when the two figures differ, and its note says in which direction
    // the shown figure is wrong.
    if (fits != designed)
        context.out << "fits: " << fits << " bytes"
                    << (fits < designed ? " (the figure above overstates what the carrier holds)"
                                        : " (the figure above understates what the carrier holds)")
                    << "\n";
    return 0;
}

// defaults is appended to the cipher and hash help, and the two password sources exclude each
// other.
void AddCryptoOptions(CLI::App* command, TCryptoArgs& args, const std::string& defaults)
{
    command->add_option("--cipher", args.cipher, "Cipher: display name or index" + defaults);
    command->add_option("--hash", args.hash, "Hash: display name or index" + defaults);
    auto* file = command->add_option(
        "--password-file", args.passwordFile, "File holding the password (one trailing line break is ignored)");
    auto* in = command->add_flag("--password-stdin", args.passwordStdin, "Read the password from standard input");
    file->excludes(in);
}

} // namespace

void AddHiderCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // Appended to the help of options whose default comes from the options file.
    const std::string defaults = " (default: the options file's)";
    // Each command has its own shared argument struct held by its dispatch lambda, so the bound
    // values outlive this function.
    auto hideArgs = std::make_shared<THideArgs>();
    CLI::App* hide = app.add_subcommand("hide", "Hide files and folders inside a BMP, WAV or JPEG carrier");
    hide->add_option("--carrier", hideArgs->carrier, "The carrier: a 24-bit .bmp, a PCM .wav, a .jpeg or .jpg")
        ->required();
    hide->add_option("--out", hideArgs->out, "The new carrier (the carrier's extension is added when missing)")
        ->required();
    hide->add_option("--quality", hideArgs->quality, "Low bits used per colour byte (BMP 1..8) or sample (WAV)");
    hide->add_flag("--encrypt", hideArgs->encrypt, "Encrypt the hidden archive in the .lxe format");
    AddCryptoOptions(hide, hideArgs->crypto, defaults);
    hide->add_flag("--yes", hideArgs->yes, "Replace an existing output file");
    hide->add_option("PATH", hideArgs->paths, "Files and folders to hide: Windows paths or host paths")->required();
    dispatch.On(hide, [&context, hideArgs] { return context.OpenMachine() ? Hide(context, *hideArgs) : 1; });

    auto unhideArgs = std::make_shared<TUnhideArgs>();
    CLI::App* unhide = app.add_subcommand("unhide", "Extract the files and folders hidden in a carrier");
    unhide->add_option("CARRIER", unhideArgs->carrier, "The carrier holding hidden files")->required();
    unhide->add_option("--to", unhideArgs->to, "The folder to extract into (it must exist)")->required();
    auto* with = unhide->add_flag(
        "--container-folder", unhideArgs->containerFolder, "Extract into a folder named after the carrier" + defaults);
    auto* without =
        unhide->add_flag("--no-container-folder", unhideArgs->noContainerFolder, "Extract straight into --to");
    with->excludes(without);
    AddCryptoOptions(unhide, unhideArgs->crypto, defaults);
    dispatch.On(unhide, [&context, unhideArgs] { return context.OpenMachine() ? Unhide(context, *unhideArgs) : 1; });

    CLI::App* hider = app.add_subcommand("hider", "The hider's carriers");
    // "hider" does nothing by itself: exactly one subcommand must follow.
    hider->require_subcommand(1);
    auto capacityArgs = std::make_shared<TCapacityArgs>();
    CLI::App* capacity =
        hider->add_subcommand("capacity", "How much a carrier holds: the figure the window shows and what really fits");
    capacity->add_option("CARRIER", capacityArgs->carrier, "The carrier")->required();
    capacity->add_option("--quality", capacityArgs->quality, "The quality to compute for");
    capacity->add_flag("--json", capacityArgs->json, "Print one JSON document");
    dispatch.On(capacity,
                [&context, capacityArgs] { return context.OpenMachine() ? Capacity(context, *capacityArgs) : 1; });
}

} // namespace lumexa::app
