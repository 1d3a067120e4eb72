#!/usr/bin/env bash
# The obsolete files scan against find, in one run on one file system. A tree of FILES files in
# folders of 1,000 (one in ten named to match a default junk mask, the rest not) is scanned by
#   scan   lumexa-cli scan obsolete ROOT --json (walks every folder, reads every entry's
#          attributes, size and times, matches every name against the 27 default masks and
#          runs the criteria on the matches)
#   find   find ROOT -type f \( -iname MASK -o ... \) -printf '%s %T@\n' with the same 27 masks,
#          so it too reads each file's size and time
# and prints the files per second of each (files in the tree over the time taken) and the
# ratio scan / find. With several rounds the two take turns and the table shows the medians.
#
# Usage: bench/scan-vs-find.sh LUMEXA_CLI [FOLDER] [FILES] [ROUNDS]
#   LUMEXA_CLI  the binary of a release or bench build (build/release/src/app/lumexa-cli)
#   FOLDER      where the machine and the tree go (default: $TMPDIR or /tmp)
#   FILES       number of files (default 100000)
#   ROUNDS      rounds to take the median of (default 3)
set -euo pipefail

cli=${1:?usage: $0 LUMEXA_CLI [FOLDER] [FILES] [ROUNDS]}
folder=${2:-${TMPDIR:-/tmp}}
count=${3:-100000}
rounds=${4:-3}
work=$(mktemp -d "$folder/scan-find-XXXXXX")
trap 'rm -rf "$work"' EXIT
machine="$work/machine"
tree="$work/tree"

now() { date +%s.%N; }
rate() { awk -v n="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.0f", n / (e - s) }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The default junk masks, as the settings page lists them.
masks=('*.tmp' '*.temp' '*.~*' '*.*~' '*.??~' '*.^*' '*.??$' '*.?~?' '*._mp' '*.~mp' '*.---' '*.bak' '*.old'
    'mscreate.dir' '*.chk' 'chklist.*' 'file????._dd' '*.gid' '*.fts' '*.ftg' '0???????.nch' '*.$$$' '*log.txt'
    '*.dmp' '*.prv' '*.$db' '*.db$')
find_args=()
for mask in "${masks[@]}"; do
    [ ${#find_args[@]} -gt 0 ] && find_args+=(-o)
    find_args+=(-iname "$mask")
done

# One in ten files ends in a junk extension; the others are plain documents.
python3 - "$tree" "$count" << 'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
junk = ['.tmp', '.bak', '.old', '.chk', '.dmp', '.gid', '.~mp', '.$$$', '.prv', '.fts']
for i in range(count):
    d = os.path.join(root, 'd%03d' % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d, exist_ok=True)
    name = 'file%06d' % i + (junk[(i // 10) % len(junk)] if i % 10 == 0 else '.doc')
    with open(os.path.join(d, name), 'wb') as f:
        f.write(b'x' * (i % 200))
PY

"$cli" --machine "$machine" machine create --user bench > /dev/null

scan_rates=() find_rates=() ratios=()
for ((r = 1; r <= rounds; r++)); do
    s=$(now)
    found_scan=$("$cli" --machine "$machine" scan obsolete "$tree" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["count"])')
    e=$(now)
    scan_rate=$(rate "$count" "$s" "$e")
    s=$(now)
    found_find=$(find "$tree" -type f \( "${find_args[@]}" \) -printf '%s %T@\n' | wc -l)
    e=$(now)
    find_rate=$(rate "$count" "$s" "$e")
    if [ "$found_scan" != "$found_find" ]; then
        echo "the scan found $found_scan files, find $found_find" >&2
        exit 1
    fi
    scan_rates+=("$scan_rate")
    find_rates+=("$find_rate")
    ratios+=("$(awk -v a="$scan_rate" -v b="$find_rate" 'BEGIN { printf "%.3f", a / b }')")
done

printf 'files: %d in %d folders, %d matching; rounds: %d; load average: %s\n' \
    "$count" "$(((count + 999) / 1000))" "$found_find" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %12s\n' tool 'files/s'
printf '%-6s %12s\n' scan "$(median "${scan_rates[@]}")"
printf '%-6s %12s\n' find "$(median "${find_rates[@]}")"
printf 'ratio scan/find: %s (rounds: %s)\n' "$(median "${ratios[@]}")" "${ratios[*]}"
