/*
 * Holds the hide and unhide steps every carrier shares, around the layout a subclass writes and
 * reads through WriteCarrier and ReadPayload. Hide checks the output and the payload, has
 * WriteCarrier fill a temporary file beside the output, and PutInPlace then swaps that file in.
 * Unhiding takes three calls in order: UnhideData extracts into a temporary file, DecryptPayload
 * replaces it with the deciphered archive when it was enciphered, and ExtractArchive unpacks it.
 * The path in m_payloadPath is the state these calls share, and DeletePayload removes that file on
 * a restart, on failure, after unpacking and in the destructor.
 */
#include "filesecurity/FileHider/BaseContainer.h"

#include <utility>

#include "core/MessageTable.h"
#include "filesecurity/FileHider/ArchiveUnpacker.h"
#include "filesecurity/FileHider/BmpContainer.h"
#include "filesecurity/FileHider/EncDec.h"
#include "filesecurity/FileHider/JpegContainer.h"
#include "filesecurity/FileHider/WavContainer.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::hider {

namespace {

using platform::FileSystem;

std::string Cause()
{
    // Reads the thread's last error, so it must be built straight after the failing call, before
    // any other system call can replace that code.
    return " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// Gives the finished temporary file the output's name. An existing output is first moved aside
// and comes back if the rename fails, so the output is never missing or half written.
platform::Status PutInPlace(FileSystem& files, const std::string& temporary, const std::string& output)
{
    // Stays empty when there is no output to replace; the steps below use that to know whether
    // anything must be put back or deleted.
    std::string aside;
    if (files.FileExists(output)) {
        // The temporary file only reserves a free name in the output's folder; it is closed and
        // deleted so the old output can be moved onto that name.
        std::unique_ptr<platform::FileHandle> placeholder =
            CreateTemporary(files, platform::ParentFolder(output), aside);
        placeholder.reset();
        if (aside.empty() || !files.DeleteFile(aside) || !files.MoveFile(output, aside))
            return platform::Fail(core::Msg("strFH_MESSAGE017") + output + Cause());
    }
    // If the rename fails, an output that was moved aside is moved back, so the old carrier
    // survives.
    if (!files.MoveFile(temporary, output)) {
        platform::Error failed = platform::Fail("cannot name the new carrier " + output + Cause());
        if (!aside.empty())
            files.MoveFile(aside, output);
        return failed;
    }
    // Only after the new file has its name is the old output, now unneeded, deleted.
    if (!aside.empty())
        files.DeleteFile(aside);
    return {};
}

} // namespace

TBaseContainer::TBaseContainer(std::string carrierPath)
    : m_carrierPath(std::move(carrierPath))
{}

TBaseContainer::~TBaseContainer()
{
    // A payload this container extracted or deciphered and never unpacked is removed with it.
    DeletePayload();
}

// The base figures mean "no limit" or "unknown"; a carrier class that knows its layout overrides
// them.
std::uint64_t TBaseContainer::GetCapacity() const
{
    return kAnySize;
}

std::uint64_t TBaseContainer::GetRawSize() const
{
    return kAnySize;
}

int TBaseContainer::GetMaxQuality() const
{
    return 1;
}

int TBaseContainer::GetQuality() const
{
    return m_quality;
}

void TBaseContainer::SetQuality(int value)
{
    m_quality = value;
}

std::uint64_t TBaseContainer::GetRequiredContainerSize(std::uint64_t) const
{
    return kAnySize;
}

std::uint64_t TBaseContainer::LargestFit() const
{
    return GetCapacity();
}

std::string TBaseContainer::TypeName() const
{
    return core::Msg("strFH_CAPTION023");
}

bool TBaseContainer::Progress(int percent) const
{
    // Reporting and asking about a stop happen in one call, so a loop can write "if (!Progress(p))
    // return Stopped();".
    if (OnProgress)
        OnProgress(percent);
    return !Stopping();
}

bool TBaseContainer::Stopping() const
{
    // With no CancelRequested set, nothing ever stops.
    return CancelRequested && CancelRequested();
}

platform::Error TBaseContainer::Stopped()
{
    return platform::Fail(core::Msg("strLX_MESSAGE1800"));
}

void TBaseContainer::Status(const std::string& text) const
{
    if (OnStatus)
        OnStatus(text);
}

void TBaseContainer::DeletePayload()
{
    if (!m_payloadPath.empty())
        platform::Machine::Current().Files().DeleteFile(m_payloadPath);
    // The path is cleared whether or not the delete succeeded, so a second call does nothing.
    m_payloadPath.clear();
}

platform::Status TBaseContainer::Hide(const std::string& payloadPath,
                                      const std::string& outputPath,
                                      const TParams& params,
                                      bool replaceExisting)
{
    FileSystem& files = platform::Machine::Current().Files();
    Progress(0);
    const std::string output = files.FullPath(outputPath);
    // Full paths are compared with case folded, so "c:\X.bmp" and "C:\x.BMP" count as the carrier
    // itself.
    if (platform::FoldCase(output) == platform::FoldCase(files.FullPath(m_carrierPath)))
        return platform::Fail(core::Msg("strFH_MESSAGE015"));
    if (files.DirectoryExists(output) || (files.FileExists(output) && !replaceExisting))
        return platform::Fail(core::Msg("strFH_MESSAGE009") + output + core::Msg("strFH_MESSAGE501"));
    // Others may read the payload meanwhile, not change it.
    auto payload = files.CreateFile(
        payloadPath, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!payload)
        return platform::Fail(core::Msg("strFH_MESSAGE509") + payloadPath + Cause());
    // A size that cannot be read counts as 0 and is refused as an empty payload.
    const std::uint64_t length = payload->Size().value_or(0);
    if (length == 0)
        return platform::Fail(core::Msg("strFH_MESSAGE503"));
    // This is only the designed figure; a carrier's WriteCarrier may check more closely what
    // really fits.
    if (length > GetCapacity())
        return platform::Fail(core::Msg("strFH_MESSAGE504"));
    Status(core::Msg("strFH_CAPTION006"));

    std::string temporary;
    // The temporary file is made in the output's folder, so the final rename stays within that
    // folder.
    auto written = CreateTemporary(files, platform::ParentFolder(output), temporary);
    if (!written) {
        // A failed hide only clears the status text; no progress of 100 is reported.
        HideFinished(false);
        return platform::Fail("cannot create a temporary file beside " + output + Cause());
    }
    platform::Status done = WriteCarrier(*payload, length, params.Hiding.Encrypt, *written);
    if (done && !written->Flush())
        done = platform::Fail("cannot write " + output + Cause());
    // A stop asked for after the last report still comes before the output is touched.
    if (Stopping())
        done = Stopped();
    // Both files are closed before the rename, or the deletion, that follows.
    written.reset();
    payload.reset();
    if (done)
        done = PutInPlace(files, temporary, output);
    // Any failure, a stop included, removes the temporary file, so no partial carrier is left.
    if (!done)
        files.DeleteFile(temporary);
    HideFinished(done.Ok());
    return done;
}

void TBaseContainer::HideFinished(bool success)
{
    if (success) {
        Progress(100);
        Status(core::Msg("strFH_CAPTION008"));
    }
    Status("");
}

platform::Status TBaseContainer::UnhideData()
{
    FileSystem& files = platform::Machine::Current().Files();
    Progress(0);
    // An earlier extraction is deleted first, so a container holds at most one payload file.
    DeletePayload();
    platform::Result<std::string> temporary = MakeTempName();
    if (!temporary)
        return std::move(temporary).TakeError();
    auto output = files.CreateFile(*temporary,
                                   platform::GENERIC_READ | platform::GENERIC_WRITE,
                                   platform::FILE_SHARE_NONE,
                                   platform::Disposition::CreateNew);
    if (!output)
        return platform::Fail("cannot create " + *temporary + Cause());
    // Recorded as soon as the file exists, so a later failure or the destructor deletes it.
    m_payloadPath = *temporary;
    Status(core::Msg("strFH_CAPTION007"));
    bool encrypted = false;
    platform::Status done = ReadPayload(*output, encrypted);
    if (done && !output->Flush())
        done = platform::Fail("cannot write " + *temporary + Cause());
    output.reset();
    // Checked after the handle is closed, so the partial file can be deleted.
    if (Stopping()) {
        // Not a failure of the carrier: nothing is kept and it can be unhidden again.
        DeletePayload();
        Status("");
        return Stopped();
    }
    UnhideFinished(done.Ok(), encrypted);
    return done;
}

void TBaseContainer::UnhideFinished(bool success, bool encrypted)
{
    if (success) {
        m_encrypted = encrypted;
        m_state = encrypted ? TUnhideState::Encrypted : TUnhideState::Archive;
        Progress(100);
        Status(core::Msg("strFH_CAPTION009"));
    } else {
        m_state = TUnhideState::Failed;
        DeletePayload();
    }
    Status("");
}

platform::Status TBaseContainer::DecryptPayload(const TCryptoOptions& crypto)
{
    Status(core::Msg("strFH_CAPTION004"));
    Progress(0);
    TEncDec encdec(CatalogueIndex(crypto.CipherIndex), CatalogueIndex(crypto.HashIndex), crypto.Password);
    // The cipher's progress drives this container's progress callback.
    encdec.OnProgress = [this](int percent) { Progress(percent); };
    platform::Result<std::string> archive = encdec.Decrypt(m_payloadPath);
    Progress(100);
    platform::Status result;
    if (archive) {
        // On success the deciphered archive becomes the payload; on failure the path and State
        // stay as they were, so another password can be tried.
        m_payloadPath = *archive;
        m_state = TUnhideState::Archive;
        Status(core::Msg("strFH_CAPTION005"));
    } else {
        result = std::move(archive).TakeError();
    }
    // The bar is set back to 0 once the step has ended, whatever its result.
    Progress(0);
    Status("");
    return result;
}

platform::Result<std::size_t> TBaseContainer::ExtractArchive(const std::string& folder)
{
    FileSystem& files = platform::Machine::Current().Files();
    Status(core::Msg("strFH_CAPTION002"));
    // Recorded even when the folder is missing or the unpack fails.
    m_extractPath = folder;
    std::size_t count = 0;
    platform::Status done;
    // A missing folder is not an error: done stays successful and 0 files are reported.
    if (files.DirectoryExists(folder)) {
        TArchiveUnpacker unpacker;
        unpacker.OnProgress = [this](int percent) { Progress(percent); };
        platform::Result<TUnpackResult> unpacked = unpacker.Unpack(m_payloadPath, folder);
        if (unpacked) {
            count = unpacked->files;
            Status(core::Msg("strFH_CAPTION003"));
        } else {
            done = std::move(unpacked).TakeError();
        }
    }
    // The carrier still holds the data: the extracted archive goes in every case.
    DeletePayload();
    m_state = done ? TUnhideState::Unpacked : TUnhideState::Failed;
    Status("");
    if (!done)
        return std::move(done).TakeError();
    return count;
}

namespace {

// ".BMP" of "C:\a.BMP", "" of "C:\a".
std::string ExtensionOf(const std::string& path)
{
    const std::string name = platform::FileNameOf(path);
    // Only the file name is searched, so a dot in a folder name is not taken: "C:\a.b\c" gives "".
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

std::string HideOutputName(const std::string& chosen, const std::string& carrierPath)
{
    // Only a name beginning with "Z:" or "z:" keeps its case.
    const bool caseMatters = chosen.size() >= 2 && chosen[1] == ':' && (chosen[0] == 'Z' || chosen[0] == 'z');
    std::string name = caseMatters ? chosen : platform::LowerCase(chosen);
    const std::string extension = platform::LowerCase(ExtensionOf(carrierPath));
    // Extensions are compared lower-cased, so "Z:\Out\Pic.BMP" for a carrier "a.bmp" is kept
    // unchanged, while "Z:\Out\Pic" becomes "Z:\Out\Pic.bmp".
    if (platform::LowerCase(ExtensionOf(name)) != extension)
        name += extension;
    return name;
}

std::unique_ptr<TBaseContainer> CreateContainer(const std::string& carrierPath)
{
    // Upper-casing first makes "a.Jpg" and "a.JPG" both choose the JPEG container.
    const std::string extension = platform::UpperCase(ExtensionOf(carrierPath));
    if (extension == ".BMP")
        return std::make_unique<TBmpContainer>(carrierPath);
    if (extension == ".WAV")
        return std::make_unique<TWavContainer>(carrierPath);
    if (extension == ".JPEG" || extension == ".JPG")
        return std::make_unique<TJpegContainer>(carrierPath);
    return nullptr;
}

} // namespace lumexa::filesecurity::hider
