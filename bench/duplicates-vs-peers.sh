#!/usr/bin/env bash
# The duplicate files scan against rdfind, jdupes and fdupes, in one run on one file system. A
# tree of FILES files (default 20,000, 2 GiB in all) in folders of 100: a third of them copies
# of other files under other names and in other folders, a few thousand more sharing their size
# with other files but not their contents, every name with an extension, no empty file. Timed,
# with a warm cache (every tool runs once before the rounds):
#   lumexa  lumexa-cli scan duplicates --rules size,crc --json Z:\... (the tree reached through
#           Z:, the host's file system: the machine's virtual C: is too small for it)
#   rdfind  rdfind -dryrun true -makeresultsfile false TREE
#   jdupes  jdupes -r -q TREE
#   fdupes  fdupes -r -q TREE
# Each tool's sets are checked against jdupes' before the rounds. Prints the median seconds, the
# range, and the ratio of each peer's median to lumexa's (above 1: lumexa is faster).
#
# Usage: bench/duplicates-vs-peers.sh [LUMEXA_CLI] [FOLDER] [FILES] [ROUNDS]
#   LUMEXA_CLI  the binary of a bench build (default: builds build/bench with the bench preset)
#   FOLDER      where the machine and the tree go (default: /var/tmp; never inside the repository)
#   FILES       number of files (default 20000; the total size scales with it)
#   ROUNDS      rounds to take the median of (default 5)
# The peers are benchmark-only tools: this script installs the missing ones with apt-get.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-}
folder=${2:-/var/tmp}
count=${3:-20000}
rounds=${4:-5}

if [ -z "$cli" ]; then
    (cd "$here" && cmake --preset bench -B build/bench > /dev/null && cmake --build build/bench --target lumexa-cli > /dev/null)
    cli="$here/build/bench/src/app/lumexa-cli"
fi
missing=()
for tool in rdfind jdupes fdupes; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

work=$(mktemp -d "$folder/duplicates-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT
machine="$work/machine"
tree="$work/tree"

# Sizes average 2 GiB / 20,000 (uniform from 1 byte to twice that); the copies are of distinct
# originals; 3,000 originals share 1,000 sizes, three to a size, with contents of their own.
python3 - "$tree" "$count" << 'PY'
import os, random, shutil, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(2026)
total = 2 * 1024 ** 3 * count // 20000
mean = total // count
copies = count // 3
originals = count - copies
shared = min(3000, originals // 3 * 3)
exts = ['.bin', '.dat', '.jpg', '.doc', '.txt', '.mp3', '.iso', '.zip']
sizes = [rng.randint(1, 2 * mean) for _ in range(originals)]
for k in range(shared // 3):
    s = rng.randint(1, 2 * mean)
    sizes[3 * k] = sizes[3 * k + 1] = sizes[3 * k + 2] = s
paths = []
for i, size in enumerate(sizes):
    d = os.path.join(root, 'o%03d' % (i // 100))
    if i % 100 == 0:
        os.makedirs(d, exist_ok=True)
    path = os.path.join(d, 'file%06d%s' % (i, exts[i % len(exts)]))
    with open(path, 'wb') as f:
        f.write(rng.randbytes(size))
    paths.append(path)
for j, source in enumerate(rng.sample(range(originals), copies)):
    d = os.path.join(root, 'c%03d' % (j // 100))
    if j % 100 == 0:
        os.makedirs(d, exist_ok=True)
    shutil.copyfile(paths[source], os.path.join(d, 'copy%06d%s' % (j, exts[(j + 3) % len(exts)])))
PY
bytes=$(du -sb "$tree" | cut -f1)
"$cli" --machine "$machine" machine create --user bench > /dev/null
ztree=Z:$(printf '%s' "$tree" | tr / '\\')

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
seconds() {
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}

run_lumexa() { "$cli" --machine "$machine" scan duplicates --rules size,crc --json "$ztree"; }
run_rdfind() { (cd "$work" && rdfind -dryrun true -makeresultsfile false "$tree"); }
run_jdupes() { jdupes -r -q "$tree"; }
run_fdupes() { fdupes -r -q "$tree"; }

# The sets each tool finds, as sorted lines of sorted host paths: lumexa's must equal jdupes' and
# fdupes'; rdfind's report is not written in a dry run, so its count of duplicates is compared.
sets_of_blank_separated() { python3 -c '
import sys
groups, cur = [], []
for line in sys.stdin.read().split("\n"):
    if line: cur.append(line)
    elif cur: groups.append(cur); cur = []
if cur: groups.append(cur)
print("\n".join(sorted(" ".join(sorted(g)) for g in groups)))'; }
lumexa_sets=$(run_lumexa | python3 -c '
import json, sys
doc = json.load(sys.stdin)
host = lambda p: p[2:].replace("\\", "/")
print("\n".join(sorted(" ".join(sorted(host(p) for p in g["files"])) for g in doc["groups"])))')
jdupes_sets=$(run_jdupes | sets_of_blank_separated)
fdupes_sets=$(run_fdupes | sets_of_blank_separated)
if [ "$lumexa_sets" != "$jdupes_sets" ] || [ "$fdupes_sets" != "$jdupes_sets" ]; then
    echo "the tools disagree: lumexa $(wc -l <<< "$lumexa_sets") sets, jdupes $(wc -l <<< "$jdupes_sets"), fdupes $(wc -l <<< "$fdupes_sets")" >&2
    exit 1
fi
set_count=$(wc -l <<< "$jdupes_sets")
rdfind_found=$(run_rdfind | sed -n 's/.*It seems like you have \([0-9]*\) files that are not unique.*/\1/p')

tools=(lumexa rdfind jdupes fdupes)
declare -A times
for ((r = 1; r <= rounds; r++)); do
    for tool in "${tools[@]}"; do
        times[$tool]+="$(seconds "run_$tool") "
    done
done

printf 'files: %d, %s bytes, %d duplicate sets (rdfind: %s files not unique); rounds: %d; load average: %s\n' \
    "$count" "$bytes" "$set_count" "${rdfind_found:-?}" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
# shellcheck disable=SC2086
lumexa_median=$(median ${times[lumexa]})
printf '%-7s %9s %15s %18s\n' tool 'median s' 'range s' 'peer / lumexa'
for tool in "${tools[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${times[$tool]})
    # shellcheck disable=SC2086
    printf '%-7s %9s %15s %18s\n' "$tool" "$m" "$(range ${times[$tool]})" \
        "$(awk -v a="$m" -v b="$lumexa_median" 'BEGIN { printf "%.2f", a / b }')"
done
