#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "filesecurity/FileHider/HiderOptions.h"
#include "platform/Result.h"

namespace lumexa::platform {
class FileHandle;
} // namespace lumexa::platform

// One carrier being written or read: the steps every carrier shares (refusing an empty or too
// large payload, writing the new carrier under a temporary name, extracting into a temporary
// file, deciphering, unpacking) around the carrier's own layout. Errors come back as the text
// the windows show; nothing here shows a box or waits.
namespace lumexa::filesecurity::hider {

// How far an unhide has come.
enum class TUnhideState
{
    Nothing = 0,   // nothing done yet
    Encrypted = 1, // payload extracted and enciphered: decipher next
    Archive = 2,   // payload is a plain zip archive
    Unpacked = 3,  // archive unpacked into the extract folder
    Failed = 4,    // extraction from the carrier failed
};

class TBaseContainer
{
public:
    explicit TBaseContainer(std::string carrierPath);
    virtual ~TBaseContainer();
    TBaseContainer(const TBaseContainer&) = delete;
    TBaseContainer& operator=(const TBaseContainer&) = delete;

    // Percent of the current step, on the caller's thread.
    std::function<void(int percent)> OnProgress;
    // The status text of the current step ("Hiding data..."); empty clears it.
    std::function<void(const std::string& text)> OnStatus;
    // Asked at each progress report of Hide and UnhideData, on the caller's thread; true stops the
    // step there with strLX_MESSAGE1800. A stopped hide leaves no new carrier and an existing
    // output as it was; a stopped unhide deletes what it extracted and leaves State at Nothing, so
    // the carrier can be unhidden again.
    std::function<bool()> CancelRequested;

    // The largest payload that fits (kAnySize: no limit).
    virtual std::uint64_t GetCapacity() const;
    // The size of the carrier's data area.
    virtual std::uint64_t GetRawSize() const;
    virtual int GetMaxQuality() const;
    virtual int GetQuality() const;
    virtual void SetQuality(int value);
    // The carrier file's size on disk (0 when it cannot be read).
    virtual std::uint64_t GetContainerFileSize() const = 0;
    // Reads and checks the carrier; the failure is the text to show.
    virtual platform::Status LoadContainer() = 0;
    // The caption of the box that shows a failed load.
    virtual std::string LoadErrorCaption() const = 0;
    virtual std::string GetFileFilter() const = 0;
    // The carrier size needed for a payload (kAnySize: unknown).
    virtual std::uint64_t GetRequiredContainerSize(std::uint64_t payloadSize) const;
    virtual std::string TypeName() const;
    // The largest payload that really fits at the current quality; it differs from GetCapacity
    // where the designed figure overstates or understates what the carrier holds.
    virtual std::uint64_t LargestFit() const;

    // Hides the payload file in a new carrier at `outputPath`. The output is written under a
    // temporary name beside it and renamed into place only when complete; an existing output is
    // replaced only when `replaceExisting`, and never by a half-written file. The carrier itself
    // is refused as the output.
    platform::Status Hide(const std::string& payloadPath,
                          const std::string& outputPath,
                          const TParams& params,
                          bool replaceExisting = false);
    // Extracts the payload into a temporary file: State becomes Encrypted or Archive, or Failed.
    platform::Status UnhideData();
    // Deciphers an Encrypted payload: State becomes Archive. A wrong password, cipher or hash
    // leaves State at Encrypted with strFH_MESSAGE040.
    platform::Status DecryptPayload(const TCryptoOptions& crypto);
    // Unpacks the Archive payload into `folder` and deletes it: State becomes Unpacked. A missing
    // folder unpacks nothing (0 files). Gives the number of files unpacked.
    platform::Result<std::size_t> ExtractArchive(const std::string& folder);

    const std::string& CarrierPath() const { return m_carrierPath; }
    TUnhideState State() const { return m_state; }
    bool Encrypted() const { return m_encrypted; }
    const std::string& PayloadPath() const { return m_payloadPath; }
    const std::string& ExtractPath() const { return m_extractPath; }

protected:
    // Writes the new carrier holding `length` bytes of `payload` to `output` (a new, empty file).
    virtual platform::Status
    WriteCarrier(platform::FileHandle& payload, std::uint64_t length, bool encrypt, platform::FileHandle& output) = 0;
    // Copies the hidden payload to `output`; sets `encrypted` from the carrier's flag.
    virtual platform::Status ReadPayload(platform::FileHandle& output, bool& encrypted) = 0;

    // Reports the percent; false when the step is to stop (see CancelRequested).
    bool Progress(int percent) const;
    void Status(const std::string& text) const;
    bool Stopping() const;
    // The failure of a stopped step.
    static platform::Error Stopped();

    int m_quality = 1;

private:
    void HideFinished(bool success);
    void UnhideFinished(bool success, bool encrypted);
    void DeletePayload();

    std::string m_carrierPath;
    std::string m_payloadPath; // a payload this container extracted or deciphered, deleted with it
    std::string m_extractPath;
    TUnhideState m_state = TUnhideState::Nothing;
    bool m_encrypted = false;
};

// The name a new carrier is saved under, as the hide window forms it from the name chosen: lower-
// cased (except on drive Z:, the host's own file system, where case matters), and followed by the
// carrier's extension, lower-cased, when its own extension differs from it ("C:\Out\Pic" for a
// carrier "a.BMP" gives "c:\out\pic.bmp").
std::string HideOutputName(const std::string& chosen, const std::string& carrierPath);

// The container class a carrier's extension chooses (".BMP", ".WAV", ".JPEG", ".JPG", in any
// case), not yet loaded; nullptr for any other extension.
std::unique_ptr<TBaseContainer> CreateContainer(const std::string& carrierPath);

} // namespace lumexa::filesecurity::hider
