#!/usr/bin/env bash
# Builds the benchmarks natively (Release, no sanitizers), runs every
# bench/*_bench.cpp program and writes docs/benchmark-report.md: each figure
# as a ratio against a reference measured in the same run, with the goals
# and whether they are met.
#   scripts/bench.sh            (build folder: $CORVALE_BENCH_BUILD, default build/bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${CORVALE_BENCH_BUILD:-build/bench}
third=${CORVALE_THIRD_PARTY:-$root/build/third_party}
report=${CORVALE_BENCH_REPORT:-docs/benchmark-report.md}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVALE_SANITIZE=OFF -DCORVALE_THIRD_PARTY="$third" >/dev/null
targets=()
for source in bench/*_bench.cpp; do targets+=("corvale_$(basename "$source" .cpp)"); done
for target in "${targets[@]}"; do cmake --build "$build" -j2 --target "$target"; done

results="$build/bench-results.csv"
: >"$results"
for target in "${targets[@]}"; do
  echo "bench: $target"
  "$build/bench/$target" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/$target.csv" --benchmark_out_format=csv >/dev/null
  grep '_median"' "$build/$target.csv" >>"$results" || true
done

# Rows: title | ours | reference | largest ratio (empty: none) | absolute goal in ms (empty: none)
rows='SHA-256 of 1 MiB|BM_Sha256/1048576|BM_OpenSslSha256/1048576|10|
SHA-256 of 1 KiB|BM_Sha256/1024|BM_OpenSslSha256/1024|10|
MD5 of 1 MiB|BM_Md5/1048576|BM_OpenSslMd5/1048576|5|
Base64 decode of 1 MiB|BM_Base64Decode/1048576|BM_OpenSslDecodeBlock/1048576|10|
Opening an encrypted envelope, 1 MiB script|BM_OpenEnvelope/1048576|BM_MemcpyReference/1048576||50
Opening a clear envelope, 1 MiB script|BM_OpenClearEnvelope/1048576|BM_MemcpyReference/1048576||50
Setup-info parsing, 1 MiB|BM_ParseSetupInfo/1048576|BM_TinyXmlParseReference/1048576|3|
Status list of 200 modules|BM_WriteStatusList/200|BM_AppendReference/200|10|10'

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
compiler=$(c++ --version | head -1)

awk -F, -v rows="$rows" -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" -v cpu="$cpu" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v compiler="$compiler" '
function ns(value, unit) {
  if (unit == "us") return value * 1e3
  if (unit == "ms") return value * 1e6
  if (unit == "s") return value * 1e9
  return value
}
function show(t) {
  if (t >= 1e6) return sprintf("%.2f ms", t / 1e6)
  if (t >= 1e3) return sprintf("%.1f us", t / 1e3)
  return sprintf("%.0f ns", t)
}
{
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
  time[name] = ns($4, $5)
}
END {
  print "# Benchmark report"
  print ""
  print "Written by `scripts/bench.sh` on " date ": a native Release build without"
  print "sanitizers (" compiler "), " cpu ", " cores " cores, load average " load "."
  print "Each figure is the median CPU time of five repetitions of a Google Benchmark"
  print "run (CPU time rather than wall time: the machine is shared);"
  print "every one of our figures is set against a reference measured in the same"
  print "run, so the ratio (our time / reference time, lower is better) carries"
  print "over between machines better than the times do."
  print ""
  print "| Measurement | Ours | Reference | Reference time | Ratio | Goal | Met |"
  print "|---|---|---|---|---|---|---|"
  n = split(rows, lines, "\n")
  for (i = 1; i <= n; ++i) {
    split(lines[i], f, "|")
    ours = f[2]; ref = f[3]
    if (!(ours in time) || !(ref in time)) {
      print "| " f[1] " | missing | | | | | no |"
      continue
    }
    ratio = time[ours] / time[ref]
    goal = ""; met = "yes"
    if (f[4] != "") { goal = "ratio <= " f[4]; if (ratio > f[4] + 0) met = "no" }
    if (f[5] != "") {
      goal = goal (goal == "" ? "" : ", ") "under " f[5] " ms"
      if (time[ours] > f[5] * 1e6) met = "no"
    }
    printf "| %s | %s | `%s` | %s | %.2f | %s | %s |\n", f[1], show(time[ours]), ref, show(time[ref]), ratio, goal, met
  }
}' "$results" >"$report.tmp"

cat >>"$report.tmp" <<'NOTES'

## What the references are

- Digests: OpenSSL's `EVP_Digest` with SHA-256 and MD5 on the same bytes.
  OpenSSL uses the processor's SHA extensions where present, which our
  portable code does not; hence the generous goal.
- Base64: OpenSSL's `EVP_DecodeBlock` on the same one-line text into a
  ready buffer; ours also allocates the result and checks the padding rules.
- Envelopes: `memcpy` of the script, the least any reader of the script
  does. The goal is absolute: a setup info is tens of KiB, so 50 ms per MiB
  is far below anything a page would notice.
- Setup info: a plain TinyXML parse of the same text (`TiXmlDocument::Parse`);
  ours parses with TinyXML too and then builds and cleans the module records.
- Status list: the same bytes built by appending ready pieces (each module's
  identification, type, status word and installed version already derived)
  to one string; the writer derives them and removes the line breaks.

Debian's Google Benchmark library prints that it was built as DEBUG; that
concerns the harness around the timed loops, not the code measured, which
is built Release here.

## Not measured here

The Windows-side measurements (status-list latency against the raw download
of the setup info with 200 modules, installing N packages, peak memory of a
100 MiB package download) need the install manager, which is still being
built; they are left for when it is complete.
NOTES
mv "$report.tmp" "$report"
echo "bench: wrote $report"
cat "$report"
