#pragma once

// The process-wide confirm flag of the disk-cleaner windows: whether they ask before removing
// the files the user checked.
namespace lumexa::core {

// Reads HKEY_LOCAL_MACHINE "Software\POptions" "confirm" (a DWORD, non-zero for true): when the
// key exists the flag takes the value (false when the value is absent or not a DWORD), otherwise
// it is false. Called once when the main window is created; nothing writes the key.
bool ReadConfirmFlag();
// The flag as last read (false before the first read).
bool ConfirmFlag();

} // namespace lumexa::core
