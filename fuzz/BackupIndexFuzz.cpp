// libFuzzer target for the reader of the remover's ".bcf" backup files (ReadBackupIndex): any
// bytes are either refused with a reason or listed as records that lie wholly inside the file,
// one after another, each with a non-empty path.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "disktools/BackupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, data + offset, count);
        return true;
    };
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto records = lumexa::disktools::ReadBackupIndex(read, size);
    if (!records) {
        if (records.ErrorMessage().empty())
            lumexa::fuzz::Crash("backup_index_fuzz", "a refusal without a reason", input);
        return 0;
    }
    std::uint64_t at = 4;
    for (const auto& record : *records) {
        if (record.path.empty() || record.path.size() > lumexa::disktools::BcfMaxPath)
            lumexa::fuzz::Crash("backup_index_fuzz", "a record with a bad path", input, record.path);
        if (record.dataOffset != at + lumexa::disktools::BcfHeaderSize || record.dataOffset + record.size > size)
            lumexa::fuzz::Crash("backup_index_fuzz", "a record outside the file", input, record.path);
        at = record.dataOffset + record.size;
    }
    if (at != size)
        lumexa::fuzz::Crash("backup_index_fuzz", "bytes left after the last record", input);
    return 0;
}
