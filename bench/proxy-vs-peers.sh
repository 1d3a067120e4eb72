#!/usr/bin/env bash
# The local HTTP proxy (`lumexa-cli proxy serve`) against tinyproxy and a direct connection, in
# one run: a local nginx serves a 1 KiB and a 1 MiB file on loopback, and wrk fetches each
# through Lumexa, through tinyproxy and directly, with 1 and 32 connections.
#
# Every request carries "Connection: close", in the three runs alike: the local proxy serves one
# request per connection, and so does tinyproxy, so the direct figures are measured on the same
# footing (a new connection per request).
#
# Each figure is the median of ROUNDS runs, and the three ways are taken in turn within every
# round, so a build starting on the machine in the middle weighs on all three alike.
#
# Usage: bench/proxy-vs-peers.sh [LUMEXA_CLI] [SECONDS] [ROUNDS] [BASELINE_CLI]
#   LUMEXA_CLI    default build/bench/src/app/lumexa-cli (the `bench` preset), else build/release/...
#   SECONDS       length of each wrk run, default 5
#   ROUNDS        runs of each way per row, default 3
#   BASELINE_CLI  another lumexa-cli (a build of an earlier commit), measured as a fourth way in
#                 the same rounds: a change is judged against it under the same load, and the
#                 table gains its columns, the ratio of the two (lx/base) and the CPU time each
#                 proxy process spent per request (steadier than the rates when other work
#                 shares the processors). The two take turns at going first in the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

cli=${1:-}
if [ -z "$cli" ]; then
    for candidate in build/bench/src/app/lumexa-cli build/release/src/app/lumexa-cli; do
        [ -x "$candidate" ] && cli=$candidate && break
    done
fi
[ -n "$cli" ] && [ -x "$cli" ] || { echo "lumexa-cli not found: build the bench preset first" >&2; exit 2; }
cli=$(realpath "$cli")
seconds=${2:-5}
rounds=${3:-3}
base_cli=${4:-}
if [ -n "$base_cli" ]; then
    [ -x "$base_cli" ] || { echo "$base_cli is not a program" >&2; exit 2; }
    base_cli=$(realpath "$base_cli")
fi
for tool in nginx tinyproxy wrk python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_port() {
    for _ in $(seq 1 500); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.02
    done
    echo "nothing listens on port $1" >&2
    return 1
}

# The origin: nginx with one worker (the machine has few cores, and every peer shares them).
origin=$(free_port)
mkdir -p "$work/nginx/www"
head -c 1024 /dev/urandom >"$work/nginx/www/1k.bin"
head -c 1048576 /dev/urandom >"$work/nginx/www/1m.bin"
cat >"$work/nginx/nginx.conf" <<EOF
user root;
worker_processes 1;
error_log stderr error;
pid nginx.pid;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path t_body; proxy_temp_path t_proxy; fastcgi_temp_path t_fcgi;
    uwsgi_temp_path t_uwsgi; scgi_temp_path t_scgi;
    sendfile on;
    server { listen 127.0.0.1:$origin; root www; }
}
EOF
nginx -p "$work/nginx" -c nginx.conf -g 'daemon off;' 2>"$work/nginx.log" &
pids+=($!)

# tinyproxy, forwarding directly, without a login (as Lumexa here). Its Via header stays off;
# Lumexa adds its own Via entry (the guard against loops of proxies), some 30 bytes a request.
tiny=$(free_port)
cat >"$work/tinyproxy.conf" <<EOF
Port $tiny
Listen 127.0.0.1
Timeout 60
MaxClients 256
LogLevel Critical
DisableViaHeader Yes
EOF
tinyproxy -d -c "$work/tinyproxy.conf" 2>"$work/tinyproxy.log" &
pids+=($!)

# Lumexa, with no remote proxy.
lumexa=$(free_port)
"$cli" --machine "$work/machine" machine create >/dev/null
"$cli" --machine "$work/machine" proxy set RemoteProxyType -1 >/dev/null
"$cli" --machine "$work/machine" proxy serve --port "$lumexa" >"$work/lumexa.log" 2>&1 &
pids+=($!)
lumexa_pid=$!

wait_port "$origin" && wait_port "$tiny" && wait_port "$lumexa"

# The baseline, on a machine of its own.
if [ -n "$base_cli" ]; then
    base=$(free_port)
    "$base_cli" --machine "$work/base-machine" machine create >/dev/null
    "$base_cli" --machine "$work/base-machine" proxy set RemoteProxyType -1 >/dev/null
    "$base_cli" --machine "$work/base-machine" proxy serve --port "$base" >"$work/base.log" 2>&1 &
    pids+=($!)
    base_pid=$!
    wait_port "$base"
fi

# wrk sends "GET <path>": through a proxy the path is the absolute address.
for file in 1k.bin 1m.bin; do
    cat >"$work/proxy-$file.lua" <<EOF
wrk.path = "http://127.0.0.1:$origin/$file"
wrk.headers["Host"] = "127.0.0.1:$origin"
wrk.headers["Connection"] = "close"
EOF
    cat >"$work/direct-$file.lua" <<EOF
wrk.path = "/$file"
wrk.headers["Connection"] = "close"
EOF
done

# Prints the median of each column of "requests/s MB/s" lines.
median() {
    python3 -c '
import statistics, sys
rows = [line.split() for line in sys.stdin if line.strip()]
print(" ".join(f"{statistics.median(float(r[i]) for r in rows):.{p}f}" for i, p in ((0, 1), (1, 2))))'
}

# Prints "requests/s MB/s" for one run.
# wrk counts a close after a response without "Connection: close" as a read error; such
# lines are shown with the run they belong to.
measure() { # label port script connections
    local threads=$(($4 < 2 ? $4 : 2))
    wrk -t"$threads" -c"$4" -d"${seconds}s" -s "$3" "http://127.0.0.1:$2/" >"$work/wrk.out" 2>&1
    if grep -q "Non-2xx\|Socket errors" "$work/wrk.out"; then
        echo "note ($1, $4 connections):$(grep -h "Non-2xx\|Socket errors" "$work/wrk.out")" >&2
    fi
    python3 - "$work/wrk.out" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
value, unit = re.search(r"Transfer/sec:\s+([\d.]+)(\w+)", text).groups()
scale = {"B": 1 / 1048576, "KB": 1 / 1024, "MB": 1, "GB": 1024}[unit]
requests = int(re.search(r"(\d+) requests in", text).group(1))
print(f"{rps:.1f} {float(value) * scale:.2f} {requests}")
EOF
}

# The CPU time (user and system, in clock ticks) a process has used.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# As measure, for a proxy process: appends its line to RUNS and the process's CPU time per
# request, in microseconds, to CPU.
measure_proxy() { # label port script connections pid runs cpu
    local before after
    before=$(cpu_ticks "$5")
    measure "$1" "$2" "$3" "$4" >>"$6"
    after=$(cpu_ticks "$5")
    python3 -c "print(f'{($after - $before) * 1e6 / $(getconf CLK_TCK) / max($(tail -1 "$6" | cut -d' ' -f3), 1):.1f}')" >>"$7"
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(uname -sr)"
echo "Tools: $(nginx -v 2>&1 | cut -d/ -f2) nginx, tinyproxy $(tinyproxy -v | awk '{print $2}'), $(wrk -v 2>&1 | head -1 | awk '{print $1, $2}'); ${seconds}s per run, median of $rounds"
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$base_cli" ]; then echo "Baseline: $base_cli"; fi
echo
if [ -n "$base_cli" ]; then
    printf "| %-6s | %5s | %12s | %12s | %12s | %12s | %12s | %12s | %12s | %12s | %9s | %9s | %9s | %9s | %11s | %11s |\n" \
        file conns "direct req/s" "tiny req/s" "base req/s" "lumexa req/s" "direct MB/s" "tiny MB/s" "base MB/s" \
        "lumexa MB/s" "lx/tiny" "lx/direct" "base/tiny" "lx/base" "base us/req" "lx us/req"
    printf "|%s|\n" "--------|-------|--------------|--------------|--------------|--------------|--------------|--------------|--------------|--------------|-----------|-----------|-----------|-----------|-------------|------------"
else
    printf "| %-6s | %5s | %12s | %12s | %12s | %12s | %12s | %12s | %9s | %9s |\n" \
        file conns "direct req/s" "tiny req/s" "lumexa req/s" "direct MB/s" "tiny MB/s" "lumexa MB/s" "lx/tiny" "lx/direct"
    printf "|%s|\n" "--------|-------|--------------|--------------|--------------|--------------|--------------|--------------|-----------|-----------"
fi
for file in 1k.bin 1m.bin; do
    for conns in 1 32; do
        : >"$work/direct.runs"
        : >"$work/tiny.runs"
        : >"$work/lumexa.runs"
        : >"$work/base.runs"
        : >"$work/lumexa.cpu"
        : >"$work/base.cpu"
        for round in $(seq 1 "$rounds"); do
            measure "direct $file" "$origin" "$work/direct-$file.lua" "$conns" >>"$work/direct.runs"
            measure "tinyproxy $file" "$tiny" "$work/proxy-$file.lua" "$conns" >>"$work/tiny.runs"
            if [ -z "$base_cli" ]; then
                measure "lumexa $file" "$lumexa" "$work/proxy-$file.lua" "$conns" >>"$work/lumexa.runs"
                continue
            fi
            order="lumexa base"
            if ((round % 2)); then order="base lumexa"; fi
            for way in $order; do
                if [ "$way" = base ]; then
                    measure_proxy "baseline $file" "$base" "$work/proxy-$file.lua" "$conns" "$base_pid" \
                        "$work/base.runs" "$work/base.cpu"
                else
                    measure_proxy "lumexa $file" "$lumexa" "$work/proxy-$file.lua" "$conns" "$lumexa_pid" \
                        "$work/lumexa.runs" "$work/lumexa.cpu"
                fi
            done
        done
        read -r d_rps d_mb < <(median <"$work/direct.runs")
        read -r t_rps t_mb < <(median <"$work/tiny.runs")
        read -r l_rps l_mb < <(median <"$work/lumexa.runs")
        ratio_tiny=$(python3 -c "print(f'{$l_rps / $t_rps:.2f}')")
        ratio_direct=$(python3 -c "print(f'{$l_mb / $d_mb:.2f}')")
        if [ -n "$base_cli" ]; then
            read -r b_rps b_mb < <(median <"$work/base.runs")
            base_tiny=$(python3 -c "print(f'{$b_rps / $t_rps:.2f}')")
            # Requests per second for 1 KiB, transfer rate for 1 MiB: what each row is about.
            ratio_base=$(python3 -c "print(f'{($l_rps / $b_rps) if \"$file\" == \"1k.bin\" else ($l_mb / $b_mb):.2f}')")
            read -r b_cpu _ < <(sed 's/$/ 0/' "$work/base.cpu" | median)
            read -r l_cpu _ < <(sed 's/$/ 0/' "$work/lumexa.cpu" | median)
            printf "| %-6s | %5s | %12s | %12s | %12s | %12s | %12s | %12s | %12s | %12s | %9s | %9s | %9s | %9s | %11s | %11s |\n" \
                "$file" "$conns" "$d_rps" "$t_rps" "$b_rps" "$l_rps" "$d_mb" "$t_mb" "$b_mb" "$l_mb" \
                "$ratio_tiny" "$ratio_direct" "$base_tiny" "$ratio_base" "$b_cpu" "$l_cpu"
        else
            printf "| %-6s | %5s | %12s | %12s | %12s | %12s | %12s | %12s | %9s | %9s |\n" \
                "$file" "$conns" "$d_rps" "$t_rps" "$l_rps" "$d_mb" "$t_mb" "$l_mb" "$ratio_tiny" "$ratio_direct"
        fi
    done
done
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "lx/tiny: Lumexa's requests per second over tinyproxy's; lx/direct: Lumexa's transfer rate over direct."
if [ -n "$base_cli" ]; then
    echo "lx/base: Lumexa over the baseline, in requests per second (1k.bin) or transfer rate (1m.bin)."
    echo "us/req: CPU time of the proxy process per request, in microseconds (median of the rounds)."
fi
echo "Targets: lx/tiny >= 1.00 at 32 connections; lx/direct >= 0.90 for 1m.bin."
