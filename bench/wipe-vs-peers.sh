#!/usr/bin/env bash
# The disk wiper and the file shredder against their peers, in one run on one loop-mounted
# ext4 image that is a drive of a benchmark machine (lumexa-cli machine drive add):
#   wipe   lumexa-cli wipe with the custom method, 1 pass of zeros: the fill files, then one
#          overwrite pass over them, timed end to end
#   sfill  Debian's secure-delete, sfill -l -l -z (one pass of zeros) on the same image
#   dd     dd if=/dev/zero bs=64k oflag=dsync writing as many bytes as the wipe wrote over all
#          its phases (in passes over one file, as the image holds only its free space)
#   shred  lumexa-cli shred of 1,000 files of 64 KiB (custom, 1 pass of zeros) against
#          srm -r -l -z on the same files
# Each is run RUNS times; the medians are printed with their ratios. The rate counts every
# byte written over all phases, as in the secure-deletion table.
#
# Usage (as root: the image is loop-mounted): bench/wipe-vs-peers.sh LUMEXA_CLI [FOLDER] [SIZE_MIB] [RUNS]
#   LUMEXA_CLI  the binary (build/bench/src/app/lumexa-cli with the bench preset)
#   FOLDER      where the image and the machine go (default: $TMPDIR or /tmp)
#   SIZE_MIB    image size in MiB (default 1024)
#   RUNS        runs of each measurement (default 3)
set -euo pipefail

cli=$(realpath "${1:?usage: $0 LUMEXA_CLI [FOLDER] [SIZE_MIB] [RUNS]}")
folder=${2:-${TMPDIR:-/tmp}}
size_mib=${3:-1024}
runs=${4:-3}

[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (the image is loop-mounted)" >&2; exit 1; }
# The peers: Debian's secure-delete (sfill, srm), installed here when missing.
if ! command -v sfill >/dev/null || ! command -v srm >/dev/null; then
    apt-get install -y -qq secure-delete >/dev/null
fi

work=$(mktemp -d "$folder/wipe-peers-XXXXXX")
image=$work/disk.img
mnt=$work/mnt
machine=$work/machine
cleanup() {
    mountpoint -q "$mnt" && umount "$mnt"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$mnt"
mkfs.ext4 -q -F -m 0 "$image" "${size_mib}M" >/dev/null 2>&1
mount -o loop "$image" "$mnt"
"$cli" --machine "$machine" machine create >/dev/null
"$cli" --machine "$machine" machine drive add E "$mnt" >/dev/null

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mbs() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }
free_bytes() { df -B1 --output=avail "$mnt" | tail -1 | tr -d ' '; }

echo "Machine: $(nproc) processors, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)," \
     "image on $(stat -f -c %T "$work") ($(df -P "$work" | awk 'NR == 2 { print $1 }'))"
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Image: $size_mib MiB ext4 (-m 0), $(free_bytes) bytes free; $runs runs each"
echo

wipe_times=() wipe_bytes=() sfill_times=() sfill_bytes=() dd_times=()
for _ in $(seq "$runs"); do
    sync
    start=$(now)
    out=$("$cli" --machine "$machine" wipe E --method 5 --passes 1 --pattern zero --yes 2>/dev/null)
    end=$(now)
    wipe_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
    wipe_bytes+=("$(echo "$out" | awk '/bytes written over all phases/ { gsub(",", "", $2); print $2 }')")

    sync
    free=$(free_bytes)
    start=$(now)
    sfill -l -l -z "$mnt" >/dev/null 2>&1
    end=$(now)
    sfill_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
    sfill_bytes+=("$free")
done
bytes=$(printf '%s\n' "${wipe_bytes[@]}" | median)
# dd writes the wipe's byte count in passes over one file of at most nine tenths of the free space.
blocks=$((${bytes%.*} / 65536))
per_pass=$(($(free_bytes) * 9 / 10 / 65536))
for _ in $(seq "$runs"); do
    sync
    left=$blocks
    start=$(now)
    while [ "$left" -gt 0 ]; do
        count=$((left < per_pass ? left : per_pass))
        dd if=/dev/zero of="$mnt/dd.bin" bs=64k count="$count" oflag=dsync conv=notrunc status=none
        left=$((left - count))
    done
    end=$(now)
    rm -f "$mnt/dd.bin"
    dd_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
done

wipe_t=$(printf '%s\n' "${wipe_times[@]}" | median)
sfill_t=$(printf '%s\n' "${sfill_times[@]}" | median)
sfill_b=$(printf '%s\n' "${sfill_bytes[@]}" | median)
dd_t=$(printf '%s\n' "${dd_times[@]}" | median)
wipe_rate=$(mbs "$bytes" "$wipe_t")
dd_rate=$(mbs $((blocks * 65536)) "$dd_t")
sfill_rate=$(mbs "$sfill_b" "$sfill_t")

printf '%-36s %10s %14s %8s %8s\n' "free-space wipe (medians)" "seconds" "bytes" "MB/s" "vs dd"
printf '%-36s %10.2f %14s %8s %8s\n' "dd bs=64k oflag=dsync" "$dd_t" $((blocks * 65536)) "$dd_rate" "1.00"
printf '%-36s %10.2f %14s %8s %8s\n' "lumexa-cli wipe, custom 1 pass" "$wipe_t" "$bytes" "$wipe_rate" \
    "$(ratio "$wipe_rate" "$dd_rate")"
printf '%-36s %10.2f %14s %8s %8s\n' "sfill -l -l -z" "$sfill_t" "$sfill_b" "$sfill_rate" \
    "$(ratio "$sfill_rate" "$dd_rate")"
printf '%-36s %10s\n' "wipe time / sfill time" "$(ratio "$wipe_t" "$sfill_t")"
echo

# ---- shredder: 1,000 files of 64 KiB
make_files() {
    rm -rf "$mnt/files"
    mkdir -p "$mnt/files"
    head -c $((1000 * 65536)) /dev/urandom | split -b 65536 -a 4 - "$mnt/files/f"
    sync
}
lumexa_times=() srm_times=()
for _ in $(seq "$runs"); do
    make_files
    start=$(now)
    "$cli" --machine "$machine" shred --method 5 --passes 1 --pattern zero "$mnt/files" >/dev/null
    end=$(now)
    lumexa_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
    make_files
    start=$(now)
    srm -r -l -z "$mnt/files"
    end=$(now)
    srm_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')")
done
lumexa_t=$(printf '%s\n' "${lumexa_times[@]}" | median)
srm_t=$(printf '%s\n' "${srm_times[@]}" | median)
lumexa_fps=$(awk -v t="$lumexa_t" 'BEGIN { printf "%.1f", 1000 / t }')
srm_fps=$(awk -v t="$srm_t" 'BEGIN { printf "%.1f", 1000 / t }')
printf '%-36s %10s %12s %10s\n' "shred 1,000 x 64 KiB (medians)" "seconds" "files/s" "vs srm"
printf '%-36s %10.2f %12s %10s\n' "srm -r -l -z" "$srm_t" "$srm_fps" "1.00"
printf '%-36s %10.2f %12s %10s\n' "lumexa-cli shred, custom 1 pass" "$lumexa_t" "$lumexa_fps" \
    "$(ratio "$lumexa_fps" "$srm_fps")"
echo
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
