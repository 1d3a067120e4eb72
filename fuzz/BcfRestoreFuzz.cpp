// libFuzzer target for the restorer's check of a ".bcf" backup (ValidateBackupRecords): any
// bytes are either refused with a reason or give records that each name a full drive path
// without control characters and lie wholly inside the file, one after another.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "disktools/Restorer.h"
#include "platform/WindowsPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, data + offset, count);
        return true;
    };
    const char* target = "bcf_restore_fuzz";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto records = lumexa::disktools::ValidateBackupRecords(read, size);
    if (!records) {
        if (records.ErrorMessage().empty())
            lumexa::fuzz::Crash(target, "a refusal without a reason", input);
        return 0;
    }
    std::uint64_t at = 4;
    for (const auto& record : *records) {
        if (!lumexa::platform::IsAbsoluteDrivePath(record.path))
            lumexa::fuzz::Crash(target, "a record without a full drive path", input, record.path);
        for (const char c : record.path)
            if (static_cast<unsigned char>(c) < 0x20)
                lumexa::fuzz::Crash(target, "a path with a control character", input, record.path);
        if (record.dataOffset != at + lumexa::disktools::BcfHeaderSize || record.dataOffset + record.size > size)
            lumexa::fuzz::Crash(target, "a record outside the file", input, record.path);
        at = record.dataOffset + record.size;
    }
    if (at != size)
        lumexa::fuzz::Crash(target, "bytes left after the last record", input);
    return 0;
}
