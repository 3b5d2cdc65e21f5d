#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each, one after the other, starting
# from its seed corpus (fuzz/corpus/<name>/, copied so that the repository's
# seeds stay as they are), and prints the executions each reached.
#   scripts/fuzz.sh SECONDS [NAME...]     e.g. scripts/fuzz.sh 600
# Build folder: $CORVALE_FUZZ_BUILD (default build/fuzz), built with clang.
# Findings land in <build>/artifacts/; the script fails when any target did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:?usage: scripts/fuzz.sh SECONDS [NAME...]}
shift
build=${CORVALE_FUZZ_BUILD:-build/fuzz}
third=${CORVALE_THIRD_PARTY:-$root/build/third_party}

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
status=0
results=()
for name in "${names[@]}"; do
  work="$build/work/$name"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/
  log="$build/work/$name.log"
  echo "fuzz: $name for ${seconds}s"
  if "$build/fuzz/corvale_${name}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" "$work" >"$log" 2>&1; then
    outcome=ok
  else
    outcome=FAILED
    status=1
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(ls "$work" | wc -l)
  results+=("$(printf '%-18s %12s %10s %8s  %s' "$name" "${runs:-?}" "${rate:-?}" "$units" "$outcome")")
done

printf '\n%-18s %12s %10s %8s  %s\n' target executions exec/s corpus result
printf '%s\n' "${results[@]}"
exit $status
