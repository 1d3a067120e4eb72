#!/usr/bin/env bash
# Hide and unhide against steghide, in one run, with the same payload and carriers:
#   hide_bench       the hider's carriers (TBmpContainer at quality 1, TWavContainer at quality 2):
#                    load the carrier, write the new one (flushed, renamed), load it again and
#                    extract the payload; unencrypted, the payload hidden as it is
#   steghide         `steghide embed -e none` and `steghide extract` of the same payload in the
#                    same carriers (its own default compression left on, as the command reads)
# Carriers: a 24-bit bitmap of 3000 x 2000 and a 16-bit stereo 44.1 kHz wave of 60 s with the
# plain 44-byte header, both of random samples. Payloads of random bytes: 1 MiB, which steghide
# refuses in both carriers (its capacity is about 732 KB in the bitmap and 323 KB in the wave;
# the refusal is printed), and 32 KiB, the largest power of two steghide 0.5.1 embedded in such
# a bitmap without crashing (64 KiB and 256 KiB ended in a segmentation fault, printed when it
# happens). Prints the medians of RUNS runs in ms and in MB/s of payload (10^6 bytes per
# second), and the ratios steghide / hider (above 1: the hider is faster). The algorithms
# differ: steghide spreads the payload over the carrier by a graph matching that changes as few
# samples as it can; the hider writes the low bits of consecutive bytes.
#
# Usage: bench/hide-vs-steghide.sh HIDE_BENCH [FOLDER] [RUNS]
#   HIDE_BENCH  the binary (build/<dir>/bench/hide_bench with the bench preset)
#   FOLDER      where the files go (default: $TMPDIR or /tmp)
#   RUNS        runs per figure (default 5)
set -euo pipefail

bench=${1:?usage: $0 HIDE_BENCH [FOLDER] [RUNS]}
folder=${2:-${TMPDIR:-/tmp}}
runs=${3:-5}

# The peer is installed here, not by scripts/setup: no test needs it.
setup() {
    command -v steghide >/dev/null && return
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends steghide >/dev/null
}
setup

work=$(mktemp -d "$folder/hide-vs-steghide-XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
w, h = 3000, 2000
row = w * 3
stride = (row + 3) // 4 * 4
pixels = b"".join(os.urandom(row) + b"\0" * (stride - row) for _ in range(h))
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(os.path.join(work, "carrier.bmp"), "wb").write(header + pixels)
rate, channels, seconds = 44100, 2, 60
data = os.urandom(rate * channels * 2 * seconds)
fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
wav = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt
wav += b"data" + struct.pack("<I", len(data)) + data
open(os.path.join(work, "carrier.wav"), "wb").write(wav)
open(os.path.join(work, "payload-1048576.bin"), "wb").write(os.urandom(1 << 20))
open(os.path.join(work, "payload-32768.bin"), "wb").write(os.urandom(1 << 15))
PY

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mbps() { awk -v b="$payload_bytes" -v ms="$1" 'BEGIN { printf "%.3f", b / (ms / 1000) / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Machine: $(nproc) processors ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo))," \
     "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)," \
     "file system $(stat -f -c %T "$work"); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$runs runs per figure (medians); $(steghide --version | head -1)"
echo

# steghide_run CARRIER: sets s_hide and s_unhide (median ms), or leaves them "-" with the reason.
steghide_run() {
    local carrier=$1 ext=${1##*.} hides=() unhides=() start middle end
    s_hide=- s_unhide=- s_note=""
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/stego.$ext" "$work/back.bin"
        start=$(now)
        local status=0
        timeout 900 steghide embed -q -f -e none -p "" -cf "$carrier" -ef "$payload" -sf "$work/stego.$ext" \
            2>"$work/steghide.err" || status=$?
        if [ "$status" -ne 0 ]; then
            s_note="steghide: exit status $status"
            if [ "$status" -eq 139 ]; then s_note="$s_note (segmentation fault)"; fi
            s_note="$s_note: $(tr '\n' ' ' <"$work/steghide.err")"
            return
        fi
        middle=$(now)
        steghide extract -q -f -p "" -sf "$work/stego.$ext" -xf "$work/back.bin"
        end=$(now)
        cmp -s "$payload" "$work/back.bin" || { echo "steghide did not round-trip" >&2; exit 1; }
        hides+=("$(awk -v s="$start" -v e="$middle" 'BEGIN { print (e - s) * 1000 }')")
        unhides+=("$(awk -v s="$middle" -v e="$end" 'BEGIN { print (e - s) * 1000 }')")
    done
    s_hide=$(printf '%s\n' "${hides[@]}" | median)
    s_unhide=$(printf '%s\n' "${unhides[@]}" | median)
}

row='%-22s %10s %10s %10s %10s\n'
for payload_bytes in 1048576 32768; do
    payload="$work/payload-$payload_bytes.bin"
    echo "Payload: $payload_bytes random bytes"
    printf "$row" "" "hide ms" "MB/s" "unhide ms" "MB/s"
    for case in "bmp 1" "wav 2"; do
        read -r ext quality <<<"$case"
        line=$("$bench" "$work/carrier.$ext" "$payload" "$quality" "$runs")
        h_hide=$(sed -n 's/.* hide_ms=\([0-9.]*\).*/\1/p' <<<"$line")
        h_unhide=$(sed -n 's/.* unhide_ms=\([0-9.]*\).*/\1/p' <<<"$line")
        steghide_run "$work/carrier.$ext"
        printf "$row" "hider $ext q$quality" "$h_hide" "$(mbps "$h_hide")" "$h_unhide" "$(mbps "$h_unhide")"
        if [ "$s_hide" = - ]; then
            printf "$row" "steghide $ext" - - - -
            echo "  $s_note"
        else
            printf "$row" "steghide $ext" "$s_hide" "$(mbps "$s_hide")" "$s_unhide" "$(mbps "$s_unhide")"
            echo "  steghide / hider: hide $(ratio "$s_hide" "$h_hide"), unhide $(ratio "$s_unhide" "$h_unhide")"
        fi
    done
    echo
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
