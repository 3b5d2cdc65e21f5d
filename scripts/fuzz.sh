#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each, starting from its seed corpus
# (fuzz/corpus/<name>/, copied so that the repository's seeds stay as they
# are), and prints the executions and the final coverage each reached.
#   scripts/fuzz.sh SECONDS [NAME...]     e.g. scripts/fuzz.sh 600
# Build folder: $CORVALE_FUZZ_BUILD (default build/fuzz), built with clang.
# $CORVALE_FUZZ_JOBS targets run side by side (default 1), each with its own
# work folder and log (<build>/work/<name>/, <build>/work/<name>.log).
# Findings land in <build>/artifacts/; the script fails when any target did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:?usage: scripts/fuzz.sh SECONDS [NAME...]}
shift
build=${CORVALE_FUZZ_BUILD:-build/fuzz}
third=${CORVALE_THIRD_PARTY:-$root/build/third_party}
jobs=${CORVALE_FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCORVALE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALE_THIRD_PARTY="$third" >/dev/null
cmake --build "$build" -j2 --target corvale_fuzz_targets

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    names+=("${name%_fuzz}")
  done
fi

mkdir -p "$build/artifacts" "$build/work"

# One target: fuzzes, then writes its result line to <build>/work/<name>.result.
run_target() {
  local name=$1
  local work="$build/work/$name"
  local log="$build/work/$name.log"
  rm -rf "$work" "$build/work/$name.result"
  mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/
  echo "fuzz: $name for ${seconds}s ($(date -u '+%Y-%m-%d %H:%M:%S') UTC)"
  local outcome=ok
  if ! "$build/fuzz/corvale_${name}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" "$work" >"$log" 2>&1; then
    outcome=FAILED
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 || true
  fi
  local runs rate cov units
  # (A target that crashed has no final line: these may find nothing.)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  cov=$({ grep -oE '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: [0-9]+' "$log" || true; } | tail -1 | sed 's/.*cov: //')
  units=$(ls "$work" | wc -l)
  printf '%-22s %12s %10s %6s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$units" \
    "$outcome" >"$build/work/$name.result"
}

running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

status=0
printf '\n%-22s %12s %10s %6s %8s  %s\n' target executions exec/s cov corpus result
for name in "${names[@]}"; do
  line=$(cat "$build/work/$name.result" 2>/dev/null || printf '%-22s %s' "$name" "no result")
  echo "$line"
  case "$line" in *" ok") ;; *) status=1 ;; esac
done
exit $status
