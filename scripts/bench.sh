#!/usr/bin/env bash
# Builds the benchmarks natively (Release, no sanitizers), runs every
# bench/*_bench.cpp program, then builds the Windows target and runs the
# bench/win programs under Wine against nginx on 127.0.0.1, and writes
# docs/benchmark-report.md: each figure as a ratio against a reference
# measured in the same run, with the goals and whether they are met.
#   scripts/bench.sh   build folders: $CORVALE_BENCH_BUILD (default build/bench),
#                      $CORVALE_BENCH_WIN_BUILD (default build/bench-win);
#                      CORVALE_BENCH_WINDOWS=0 leaves the Windows side out
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${CORVALE_BENCH_BUILD:-build/bench}
third=${CORVALE_THIRD_PARTY:-$root/build/third_party}
report=${CORVALE_BENCH_REPORT:-docs/benchmark-report.md}
win_build=${CORVALE_BENCH_WIN_BUILD:-build/bench-win}
case $win_build in /*) ;; *) win_build=$root/$win_build ;; esac
windows=${CORVALE_BENCH_WINDOWS:-1}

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

# The Windows side: its own build folder, Wine prefix and nginx, stopped
# (by the PID the server script keeps) however the run ends.
win_results="$win_build/bench-win-results.txt"
if [ "$windows" = 1 ]; then
  win_targets=(corvale_win_status_list_latency_bench corvale_win_status_list_profile_bench corvale_win_install_bench corvale_win_peak_memory_bench
    corvale_win_soak_bench)
  cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCORVALE_THIRD_PARTY="$third" >/dev/null
  for target in "${win_targets[@]}"; do cmake --build "$win_build" -j2 --target "$target"; done

  server="$win_build/bench-server"
  export WINEPREFIX="$win_build/wineprefix"
  stop_windows_side() {
    bash scripts/test-server.sh stop "$server"
    wineserver -k 2>/dev/null || true
  }
  trap stop_windows_side EXIT
  trap 'exit 1' INT TERM
  bash scripts/test-server.sh start "$server"
  export CORVALE_TEST_SERVER="$server"
  : >"$win_results"
  for target in "${win_targets[@]}"; do
    echo "bench: $target (Wine)"
    # A program that fails leaves its rows "missing" in the report rather
    # than losing the figures of the others.
    scripts/wine-run.sh "$WINEPREFIX" "$win_build/bin/$target.exe" | tr -d "\r" | grep "^result|" >>"$win_results" ||
      echo "bench: $target failed; its rows are reported missing" >&2
  done
  stop_windows_side
  trap - EXIT INT TERM
fi

# Rows: title | ours | reference | largest ratio (empty: none) | absolute
# goal in ms (empty: none) | the goal as its issue states it (empty: made
# from the two limits; "-": no goal) | stretch ratio (empty: none)
rows='SHA-256 of 1 MiB|BM_Sha256/1048576|BM_OpenSslSha256/1048576|2.0||<= 2.0 (stretch <= 1.2)|1.2
SHA-256 of 1 KiB|BM_Sha256/1024|BM_OpenSslSha256/1024|||-|
SHA-256 of 1 MiB, portable code (processors without SHA extensions)|BM_Sha256Portable/1048576|BM_OpenSslSha256/1048576|||-|
MD5 of 1 MiB|BM_Md5/1048576|BM_OpenSslMd5/1048576|1.43||<= 1.43|
Base64 decode of 1 MiB|BM_Base64Decode/1048576|BM_OpenSslDecodeBlock/1048576|2.0||<= 2.0|
Opening an encrypted envelope, 1 MiB script|BM_OpenEnvelope/1048576|BM_OpenSslDecodeAndSha256Reference/1048576|3.0||<= 3.0|
Opening a clear envelope, 1 MiB script|BM_OpenClearEnvelope/1048576|BM_OpenSslDecodeAndSha256Reference/1048576|||-|
Setup-info parsing, 1 MiB|BM_ParseSetupInfo/1048576|BM_TinyXmlParseReference/1048576|3||
Status list of 200 modules|BM_WriteStatusList/200|BM_AppendReference/200|10|10|
Setup-log reader, 64 MiB access log|BM_CorvaleLogsCommand/64/manual_time|BM_WcLinesCommand/64/manual_time|||-|
Setup-log reader, 1 GiB access log|BM_CorvaleLogsCommand/1024/manual_time|BM_WcLinesCommand/1024/manual_time|||-|'

# The processor's SHA extensions: our SHA-256 uses them where CPUID reports
# them (both builds), as OpenSSL does.
if grep -qw sha_ni /proc/cpuinfo; then
  sha_ni="yes: both our builds (x86-64 natively, i686 under Wine) and OpenSSL use them"
else
  sha_ni="no: our SHA-256 runs its portable code"
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
compiler=$(c++ --version | head -1)

awk -F, -v rows="$rows" -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" -v cpu="$cpu" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v compiler="$compiler" -v sha_ni="$sha_ni" '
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
  # Whole commands are charged their own CPU time as manual time (the
  # real_time column); everything else runs in the benchmark process.
  time[name] = name ~ /\/manual_time$/ ? ns($3, $5) : ns($4, $5)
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
  print "Processor features used: SHA extensions (SHA-NI) " sha_ni "."
  print "The goals are those of the issues that set them, quoted; \"not met\" rows"
  print "give the figure, and the floor that stops them is shown below the tables."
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
    if (f[4] != "") { goal = "ratio <= " f[4]; if (ratio > f[4] + 0) met = "not met" }
    if (f[5] != "") {
      goal = goal (goal == "" ? "" : ", ") "under " f[5] " ms"
      if (time[ours] > f[5] * 1e6) met = "not met"
    }
    if (f[6] != "") goal = f[6]
    if (f[6] == "-") { goal = "none set"; met = "-" }
    if (f[7] != "" && met == "yes") met = ratio <= f[7] + 0 ? "yes, stretch goal too" : "yes, stretch goal not met"
    printf "| %s | %s | `%s` | %s | %.2f | %s | %s |\n", f[1], show(time[ours]), ref, show(time[ref]), ratio, goal, met
  }
}' "$results" >"$report.tmp"

cat >>"$report.tmp" <<'NOTES'

## What the references are

- Digests: OpenSSL's `EVP_Digest` with SHA-256 and MD5 on the same bytes.
  OpenSSL uses the processor's SHA extensions where present, and so does
  our SHA-256 (chosen once per process from CPUID, in both builds); the
  portable row is our code with the extensions turned off through its test
  seam, what a processor without them (every Windows XP-era one) runs.
  MD5 is portable C++ in both (OpenSSL's is assembly on x86-64).
- Base64: OpenSSL's `EVP_DecodeBlock` on the same one-line text into a
  ready buffer; ours also allocates the result and checks the padding rules.
- Envelopes: OpenSSL's `EVP_DecodeBlock` of the base64 of the 1 MiB script
  plus OpenSSL's SHA-256 of the script, the least an opening must do. Ours
  finds the blocks, decodes the encrypted block where it lies in the
  envelope (line breaks skipped, not first removed in a copy), decrypts in
  that buffer, hashes the script there followed by the GUID bytes (no
  joined copy), and copies it out once it is verified; every buffer that
  held the key, the digest or the decrypted script is wiped.
- Setup info: a plain TinyXML parse of the same text (`TiXmlDocument::Parse`);
  ours parses with TinyXML too and then builds and cleans the module records.
- Status list: the same bytes built by appending ready pieces (each module's
  identification, type, status word and installed version already derived)
  to one string; the writer derives them and removes the line breaks.
- Setup-log reader: `corvale-logs --format json` and `wc -l` on the same
  generated access log (three setup logs in the operator guide's format to
  one package request in the combined format, about 470 bytes a line), each
  run as a command and charged the user and system CPU time the kernel
  accounts to it. `wc -l` only counts line breaks, the least any reader of
  the file does; the reader splits, parses and decodes every line and sums
  it up. There is no goal on the ratio; the memory figures below are the
  point: the reader streams, so its peak does not grow with the log.

NOTES

# Lines per second and peak resident memory of the setup-log reader by log
# size (items_per_second and the peak_kib counter of its benchmark).
logs_csv="$build/corvale_setup_logs_bench.csv"
if [ -f "$logs_csv" ]; then
  awk -F, '
/^name,/ { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); column[h] = i }; next }
/_median"/ && ("peak_kib" in column) {
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/manual_time$/, "", name)
  peak[name] = $column["peak_kib"]; rate[name] = $column["items_per_second"]
}
END {
  if (!("BM_CorvaleLogsCommand/1024" in peak)) exit
  print ""
  printf "Setup-log reader: %.0f lines per second on the 1 GiB log (`wc -l`: %.0f), %.0f on the 64 MiB log (`wc -l`: %.0f).\n", rate["BM_CorvaleLogsCommand/1024"], rate["BM_WcLinesCommand/1024"], rate["BM_CorvaleLogsCommand/64"], rate["BM_WcLinesCommand/64"]
  printf "Its peak resident memory: %.1f MiB for the 64 MiB log, %.1f MiB for the 1 GiB log (`wc -l`: %.1f MiB).\n", peak["BM_CorvaleLogsCommand/64"] / 1024, peak["BM_CorvaleLogsCommand/1024"] / 1024, peak["BM_WcLinesCommand/1024"] / 1024
}' "$logs_csv" >>"$report.tmp"
fi

cat >>"$report.tmp" <<'NOTES'

Debian's Google Benchmark library prints that it was built as DEBUG; that
concerns the harness around the timed loops, not the code measured, which
is built Release here.
NOTES

# Windows rows: title | ours | reference | what the reference is | largest
# ratio | absolute goal in ms | largest increase in MiB (empty: none) | the
# goal as its issue states it (empty: made from the limits; "-": no goal)
win_rows='Status list of 200 modules of every type (the site of this report)|status_list_200|envelope_download_200|bare download of the same envelope|10|||<= 10
Status list of 200 modules, no services (the site of this report)|status_list_200_no_services|envelope_download_200_no_services|bare download of the same envelope|5|||<= 5
Status list, independent 200-module site without services (controls, plug-ins, registry-located programs, bridge modules in equal parts, one in eight present)|profile_mixed|profile_mixed_download|bare download of the same envelope|5|||<= 5
Breakdown: 200 ActiveX controls, one in eight present|profile_controls|profile_controls_download|bare download of the same envelope||||-
Breakdown: 200 plug-ins, one in eight present|profile_plugins|profile_plugins_download|bare download of the same envelope||||-
Breakdown: 200 registry-located programs, one in eight present|profile_programs|profile_programs_download|bare download of the same envelope||||-
Breakdown: 200 bridge modules, one in eight present|profile_bridge|profile_bridge_download|bare download of the same envelope||||-
Breakdown: 200 services, none present|profile_services|profile_services_download|bare download of the same envelope||||-
Installing 10 setup-program packages|install_10|download_and_run_10|the same downloads saved and run by hand|1.5|||
Peak working set, status list of 200 modules|peak_status_list_200|peak_library|process that only loads `Corvale.dll`|||4|
Peak working set, installing a 100 MiB package|peak_package_100m|peak_idle|process that does nothing|||8|'

if [ "$windows" = 1 ]; then
  wine_version=$(wine --version 2>/dev/null || echo "Wine")
  mingw=$(i686-w64-mingw32-g++-win32 --version | head -1)
  awk -F'|' -v rows="$win_rows" -v wine="$wine_version" -v mingw="$mingw" '
function show(value, unit) {
  if (unit == "MiB") return sprintf("%.1f MiB", value)
  if (value >= 10) return sprintf("%.1f %s", value, unit)
  return sprintf("%.2f %s", value, unit)
}
$1 == "result" { value[$2] = $3; unit[$2] = $4 }
END {
  print ""
  print "## Windows side"
  print ""
  print "The Windows target of the same run: cross-compiled for i686 with"
  print mingw ", Release; run under " wine
  print "in a 64-bit prefix (the 32-bit programs under WOW64), against nginx on"
  print "127.0.0.1. Times are the median wall time (QueryPerformanceCounter: network"
  print "and process starts are part of them) of 15 status lists (9 for the independent"
  print "site and the breakdown rows) or 7 rounds of"
  print "installs, each after one untimed round; memory figures are the median of"
  print "three processes each."
  print ""
  print "| Measurement | Ours | Reference | Reference figure | Ratio | Goal | Met |"
  print "|---|---|---|---|---|---|---|"
  n = split(rows, lines, "\n")
  for (i = 1; i <= n; ++i) {
    split(lines[i], f, "|")
    ours = f[2]; ref = f[3]
    if (!(ours in value) || !(ref in value)) {
      print "| " f[1] " | missing | " f[4] " | | | | no |"
      continue
    }
    ratio = value[ours] / value[ref]
    shown = show(value[ours], unit[ours])
    goal = ""; met = "yes"
    if (f[5] != "") { goal = "ratio <= " f[5]; if (ratio > f[5] + 0) met = "not met" }
    if (f[6] != "") {
      goal = goal (goal == "" ? "" : ", ") "under " f[6] " ms"
      if (value[ours] > f[6] + 0) met = "not met"
    }
    if (f[7] != "") {
      increase = value[ours] - value[ref]
      shown = shown sprintf(" (+%.1f MiB)", increase)
      goal = goal (goal == "" ? "" : ", ") "increase under " f[7] " MiB"
      if (increase > f[7] + 0) met = "not met"
    }
    if (f[8] != "") goal = f[8]
    if (f[8] == "-") { goal = "none set (where the time goes)"; met = "-" }
    printf "| %s | %s | %s | %s | %.2f | %s | %s |\n", f[1], shown, f[4], show(value[ref], unit[ref]), ratio, goal, met
  }
}' "$win_results" >>"$report.tmp"

  # The floors: single calls of the system services a module lookup is made
  # of, timed alone in the same run (corvale_win_status_list_profile_bench),
  # and what they add up to for each status-list row with a goal: the calls
  # no list can avoid (one registry open per module's key, one version
  # resource per present file, one service-manager connection and one open
  # per service, one process list when a present program is checked), with
  # the download.
  awk -F'|' '
$1 == "result" { value[$2] = $3 }
function floor_row(title, list, download, registry_reads, version_reads, process_lists, service_lookups, goal) {
  if (!(list in value) || !(download in value) || !("floor_version_resource" in value)) return
  ms = value[download] + (registry_reads * value["floor_registry_absent_key"] + version_reads * value["floor_version_resource"] + \
       process_lists * value["floor_process_list"]) / 1000
  if (service_lookups > 0) ms += (value["floor_service_manager_connection"] + service_lookups * value["floor_service_lookup_on_held_connection"]) / 1000
  printf "| %s | %.1f ms (ratio %.2f) | %.1f ms (ratio %.2f) | %d registry opens, %d version resources, %d process lists, %d services | %s |\n", \
    title, value[list], value[list] / value[download], ms, ms / value[download], registry_reads, version_reads, process_lists, service_lookups, goal
}
END {
  if (!("floor_version_resource" in value)) exit
  print ""
  print "### Floors under Wine, measured in the same run"
  print ""
  print "Single calls, each the median of five rounds of 200 calls:"
  print ""
  print "| Call | Time |"
  print "|---|---|"
  printf "| registry: open an absent key (`RegReadString` of a control that is not registered) | %.0f us |\n", value["floor_registry_absent_key"]
  printf "| registry: read a value under HKEY_CLASSES_ROOT | %.0f us |\n", value["floor_registry_hkcr_present_value"]
  printf "| registry: read a value under HKEY_LOCAL_MACHINE | %.0f us |\n", value["floor_registry_hklm_present_value"]
  printf "| one file version resource (`GetFileVersionInfoW`, item query) | %.0f us |\n", value["floor_version_resource"]
  printf "| file attributes of a local file | %.0f us |\n", value["floor_file_attributes"]
  printf "| process list (`EnumProcesses` and each process image name) | %.0f us |\n", value["floor_process_list"]
  printf "| service-manager connection (`OpenSCManagerW`) | %.0f us |\n", value["floor_service_manager_connection"]
  printf "| service lookup on a held connection (`OpenServiceW`, configuration) | %.0f us |\n", value["floor_service_lookup_on_held_connection"]
  print ""
  print "What those calls add up to for each status list with a goal (the download"
  print "included), against the list itself:"
  print ""
  print "| Status list | Measured | Floor of its system calls | Calls counted | Goal |"
  print "|---|---|---|---|---|"
  floor_row("every type, site of this report (40 services, 10 controls sharing one file)", "status_list_200", "envelope_download_200", 160, 1, 0, 40, "<= 10")
  floor_row("no services, site of this report (10 controls sharing one file)", "status_list_200_no_services", "envelope_download_200_no_services", 200, 1, 0, 0, "<= 5")
  floor_row("independent site, 25 of 200 present, each its own file", "profile_mixed", "profile_mixed_download", 200, 25, 1, 0, "<= 5")
}' "$win_results" >>"$report.tmp"
  cat >>"$report.tmp" <<'NOTES'

### What the references are

- Status list: `GetAppsStatusList` of `Corvale.dll` loaded in the benchmark
  process, with the page properties a page sets, for a site of 200 modules
  sealed with `corvale-seal` and served by nginx; the reference is the bare
  WinInet download of the same envelope (`DownloadToString`), the least any
  status list takes. The site of this report has every module type in turn
  (controls, plug-ins, services, registry-located programs, bridge modules;
  every fourth control installed, all with `Corvale.dll` as their file);
  the second row leaves the services out. The independent site and the
  breakdown rows come from `corvale_win_status_list_profile_bench`: sites
  of one type each and a mixed one, one module in eight present with a file
  of its own (a copy of a fixture DLL with a version resource) and
  registered as its type needs (controls also allowed in Internet
  Explorer), the program checking that exactly those are found. On
  loopback the download takes a few milliseconds, far less than on any
  real network, so every ratio here is a hard one.
- One list, one look at the machine: within a status list (and the install
  manager's list) a `LookupSession` keeps the registry answers, each file's
  version block, the process list and each module's located copy, so a
  module's status and the version the list shows no longer locate it twice,
  a plug-in's MimeType is read once per file rather than once per plug-in
  module per registered plug-in, and programs checked for running share one
  process list. Before it, the same program measured the independent site
  at about 11.7 s and the plug-ins alone at about 60 s under the load of
  that run (every plug-in module read the version resource of every
  registered plug-in, twice); the version block is also read with one
  `GetFileVersionInfoW` instead of a size query and a read (the size query
  alone took about 4.6 ms under Wine, the read about 1.9 ms).
- What stops the goals under Wine is the floor table above: a file's
  version resource costs about as much as the whole download of the
  envelope, a registry open tens of microseconds, a service lookup on a
  held connection about a millisecond and a service-manager connection
  several; none of these is ours to shorten without reading the files and
  the service database past the system. The services, a fifth of the first
  site, make up most of the difference between its first two rows.
- Installs: `InstallModule`, the install manager's own code (download,
  SHA-256 check of the saved file, start of the setup program through the
  shell, wait), for 10 packages of a setup program that exits at once,
  against downloading the same 10 files with `DownloadToString`, saving
  them and running each with `CreateProcess` and a wait, the two in turns
  package by package. Process starts dominate both; the goal allows the
  installer half as much again for its checks and its shell start.
- Peak memory: the peak working set (`GetProcessMemoryInfo`) a child
  process reads of itself after its work. The status list is set against a
  process that only loads `Corvale.dll`; the package install (download into
  the working folder, digest check; a kind that is only kept) against the
  same program doing nothing. The goals are on the increase: a status list
  holds the envelope, the script and the document (a few hundred KiB for 200
  modules), and a package download should hold a piece of the package, not
  the package. Wine reports the peak pagefile usage as the current figure,
  not a peak, so the working set's high-water mark is used.

### Package downloads before and after streaming

Until package downloads went straight into their file (commit 0e93eb0), the
whole package was gathered in a string in memory and then written out. The
same measurement then gave a peak working set of 143.5 MiB for the 100 MiB
package, 128.3 MiB over the process doing nothing (the string grows by
doubling, so a 100 MiB body briefly needs 64 + 128 MiB of address space),
and a 700 MiB package failed for want of memory in the 32-bit process. With
the download streamed the 100 MiB package takes the figure in the table, and
a 700 MiB package installs at about the same peak (16.2 MiB measured).
NOTES

  # The soak: one process, the plug-in loaded as the host does, many rounds
  # of page calls; growth from the end of the warm-up to the end.
  awk -F'|' '
$1 == "result" { value[$2] = $3 }
function show(figure, unit) { return unit == "MiB" ? sprintf("%.3f MiB", figure) : sprintf("%d", figure) }
function row(title, warm, end, growth, unit, goal, limit, strict) {
  if (!(growth in value)) { printf "| %s | missing | | | %s | no |\n", title, goal; return }
  met = (strict ? value[growth] <= limit : value[growth] < limit) ? "yes" : "no"
  if (limit == "") met = "-"
  # GetGuiResources answers 0 under Wine: nothing was measured.
  if (end != "" && warm == "" && value[end] == 0) met = "not measured (the counter reads 0)"
  shown = (value[growth] >= 0 ? "+" : "") show(value[growth], unit)
  if (warm == "") printf "| %s | | | %s | %s | %s |\n", title, shown, goal, met
  else printf "| %s | %s | %s | %s | %s | %s |\n", title, show(value[warm], unit), show(value[end], unit), shown, goal, met
}
END {
  print ""
  print "### Soak: one browser process"
  print ""
  printf "`corvale_win_soak_bench`: %d rounds in one process after a warm-up of 100; each round is what a page\n", value["soak_rounds"]
  print "asks: `SetProperty` x10, `GetSerial`, `CheckStatus` and the three status lists, for a 50-module"
  print "site of every type, through the bridge plug-in loaded as the host framework loads it."
  print ""
  print "| Measurement | After warm-up | At the end | Growth | Goal | Met |"
  print "|---|---|---|---|---|---|"
  row("Private bytes", "soak_private_warm", "soak_private_end", "soak_private_growth", "MiB", "under 1 MiB", 1, 0)
  row("Heap bytes in use", "soak_heap_warm", "soak_heap_end", "soak_heap_growth", "MiB", "none (where a leak shows)", "", 0)
  row("Threads", "soak_threads_warm", "soak_threads_end", "soak_thread_growth", "", "zero", 0, 1)
  row("Handles", "soak_handles_warm", "soak_handles_end", "soak_handle_growth", "", "zero", 0, 1)
  row("GDI objects", "", "soak_gdi_end", "soak_gdi_growth", "", "zero", 0, 1)
  row("USER objects", "", "soak_user_end", "soak_user_growth", "", "zero", 0, 1)
  row("Top-level windows", "", "", "soak_window_growth", "", "zero", 0, 1)
}' "$win_results" >>"$report.tmp"
  cat >>"$report.tmp" <<'NOTES'

Under Wine 8 some counters a Windows machine gives are missing, and the
program reads the same facts another way: `PrivateUsage` of
`GetProcessMemoryInfo` reads 0, so private bytes are the committed private
regions summed with `VirtualQuery`; `GetProcessHandleCount` answers 0, so
handles are counted by asking `GetHandleInformation` after every handle
value. `GetGuiResources` is a stub that answers 0 for GDI and USER objects,
so those two rows show nothing under Wine (on Windows they are real); the
count of the process's top-level windows stands in for USER objects. The
program reads everything once before the first round, so that what the
readings themselves open is not counted as growth.

Threads that the system's libraries start and end by themselves (WinInet,
the RPC behind the service manager) leave their stacks committed under Wine
until another thread of the process ends: about 4 MiB of private bytes that
appear some hundred rounds in and stay, with the heaps, handles and thread
count unchanged. The program therefore starts and ends a thread of its own
just before each reading, so that every reading holds the same one left-over
stack. The heap row is the sum of the blocks the process's heaps hold
(`HeapWalk`): a leak shows there as growth round after round.

Under Wine the heap grows by 96 bytes, one block, for every HTTP transfer
(four a round: the serial and the three setup infos), about 0.7 MiB over
2000 rounds. It is Wine 8's WinInet: a request sent with `Connection: close`
leaves its connection's record behind when the request handle is closed (a
program making only WinInet calls shows the same growth; with keep-alive
there is none). Every transfer of ours asks for its own connection, so that
a transfer that requires a valid certificate never inherits a connection
accepted without one; the growth is the price of that under Wine. Our own
calls (properties, CheckStatus, the status lists' lookups) add nothing per
round.
NOTES
else
  printf '\n## Windows side\n\nNot measured in this run (CORVALE_BENCH_WINDOWS=0).\n' >>"$report.tmp"
fi
mv "$report.tmp" "$report"
echo "bench: wrote $report"
cat "$report"
