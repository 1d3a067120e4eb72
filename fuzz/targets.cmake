# Every libFuzzer target, one line each: its name, its source in fuzz/, the library whose parser
# it feeds and its seed corpus, a folder of fuzz/corpus/ (its dictionary, where there is one, is
# fuzz/<corpus>.dict). fuzz/CMakeLists.txt builds each for libFuzzer (preset `fuzz`),
# tests/fuzz/ replays every file of each corpus through the same source in the normal test build,
# and scripts/fuzz runs them: a new target is one line here, a source and a corpus folder.

# REGEDIT4 import (Registry::ImportReg).
lumexa_fuzz_target(reg_import_fuzz RegImportFuzz.cpp lumexa_platform reg)
# The locked file's header (ParseLockHeader) and unlocking any bytes as a ".lxe" file.
lumexa_fuzz_target(lock_header_fuzz LockHeaderFuzz.cpp lumexa_filesecurity lockheader)
lumexa_fuzz_target(unlock_fuzz UnlockFuzz.cpp lumexa_filesecurity unlock)
# ExpandEnvStrings and the registry value mask of the secure deletion engine.
lumexa_fuzz_target(expand_env_fuzz ExpandEnvFuzz.cpp lumexa_core expand)
# The local proxy's request and response heads.
lumexa_fuzz_target(proxy_request_fuzz ProxyRequestFuzz.cpp lumexa_identity proxy)
# Mozilla's profiles.ini and Cookies.txt as the browser cleaners read them.
lumexa_fuzz_target(mozilla_files_fuzz MozillaFilesFuzz.cpp lumexa_cleaners mozilla)
# Chrome's "Local State".
lumexa_fuzz_target(local_state_fuzz LocalStateFuzz.cpp lumexa_cleaners localstate)
# The stored profile choices (registry data "path,1").
lumexa_fuzz_target(stored_profile_fuzz StoredProfileFuzz.cpp lumexa_cleaners storedprofile)
# Plug-in definition files (.lxp) and the winapp2.ini import.
lumexa_fuzz_target(pluggin_fuzz PlugginFuzz.cpp lumexa_cleaners pluggin)
lumexa_fuzz_target(winapp2_fuzz Winapp2Fuzz.cpp lumexa_cleaners winapp2)
# The IP concealer's proxy-list XML and the prefs.js strip step of its browser configurators.
lumexa_fuzz_target(proxy_list_fuzz ProxyListFuzz.cpp lumexa_identity proxylist)
lumexa_fuzz_target(prefs_strip_fuzz PrefsStripFuzz.cpp lumexa_identity prefs)
# The disk tools: the ".bcf" backup index and the restorer's check of it, the mask matcher, the
# PE version reader and the zip entry names of a restore.
lumexa_fuzz_target(backup_index_fuzz BackupIndexFuzz.cpp lumexa_disktools bcf)
lumexa_fuzz_target(bcf_restore_fuzz BcfRestoreFuzz.cpp lumexa_disktools bcf)
lumexa_fuzz_target(mask_matcher_fuzz MaskMatcherFuzz.cpp lumexa_disktools masks)
lumexa_fuzz_target(version_info_fuzz VersionInfoFuzz.cpp lumexa_disktools version)
lumexa_fuzz_target(zip_entry_name_fuzz ZipEntryNameFuzz.cpp lumexa_disktools zipname)
# The hider's carriers, the archive a carrier holds and its entry names.
lumexa_fuzz_target(bmp_carrier_fuzz BmpCarrierFuzz.cpp lumexa_filesecurity bmp)
lumexa_fuzz_target(wav_carrier_fuzz WavCarrierFuzz.cpp lumexa_filesecurity wav)
lumexa_fuzz_target(jpeg_carrier_fuzz JpegCarrierFuzz.cpp lumexa_filesecurity jpeg)
lumexa_fuzz_target(archive_unpack_fuzz ArchiveUnpackFuzz.cpp lumexa_filesecurity zip)
lumexa_fuzz_target(unhide_entry_name_fuzz UnhideEntryNameFuzz.cpp lumexa_filesecurity entryname)
# Shell links (.lnk) of the broken shortcuts scan.
lumexa_fuzz_target(lnk_fuzz LnkFuzz.cpp lumexa_platform lnk)
# INI files: Opera's opera*.ini, profiles.ini, EraseSummary.ini (IniDocument).
lumexa_fuzz_target(ini_document_fuzz IniDocumentFuzz.cpp lumexa_platform ini)
# The cleaning run's reports (Reports\*.rep and the window copies) and its statistics file.
lumexa_fuzz_target(run_report_fuzz RunReportFuzz.cpp lumexa_core report)
lumexa_fuzz_target(erase_summary_fuzz EraseSummaryFuzz.cpp lumexa_core erasesummary)
# The mail cleaner's readers: Outlook Express, Eudora and Thunderbird stores on a machine without Z:.
lumexa_fuzz_target(mail_stores_fuzz MailStoresFuzz.cpp lumexa_cleaners mail)
