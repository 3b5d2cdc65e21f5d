#!/usr/bin/env bash
# corvale-logs on the access logs of a real run: the install manager installs
# a site's modules from nginx (one package installs, one cannot be
# downloaded, one fails its digest; the dialog test plays three runs), nginx
# records the setup-log requests in its combined format and in the operator
# guide's format, and the report of either log, of the same log compressed,
# cut or garbled, counts what the runs did. The HTML report parses as HTML and
# holds the JSON's numbers.
source "$(dirname "$0")/lib.sh"
: "${CORVALE_TEST_SERVER:?}" "${CORVALE_NATIVE_BUILD:?}"

logs_tool="$CORVALE_NATIVE_BUILD/tools/logs/corvale-logs"
if [ ! -x "$logs_tool" ]; then
  echo "FAILED: $logs_tool is missing: build the native tree first (scripts/test.sh does)"
  exit 1
fi
work="$CORVALE_WORK"
# The dialog test's failure case: its runs each send three setup logs
# (installed, download failed, digest failed).
runs=3
logs=$((3 * runs))
rm -rf "$work"
mkdir -p "$work"

# Only what this run adds to the server's logs (the server serves every
# Http test of the ctest run).
combined_start=$(stat -c %s "$CORVALE_TEST_SERVER/combined.log")
guide_start=$(stat -c %s "$CORVALE_TEST_SERVER/setuplog.log")
if ! wine_run "$CORVALE_BIN/corvale_win_tests.exe" \
    --gtest_filter=HttpInstallDialogTest.FailuresAreReportedAndEndSinglePurposeRuns >"$work/install-run.txt" 2>&1; then
  echo "FAILED: the install run"
  tail -40 "$work/install-run.txt"
  exit 1
fi
# The setup logs of these runs; nginx writes a line once its answer is
# sent, so the last ones may need a moment.
take_new_lines() {  # LOG START OUT
  tail -c +"$(($2 + 1))" "$1" | grep -a 'moduleName=\(Beta\|Gamma\|Delta\)Control&' >"$3" || true
}
for _ in $(seq 50); do
  take_new_lines "$CORVALE_TEST_SERVER/combined.log" "$combined_start" "$work/combined.log"
  take_new_lines "$CORVALE_TEST_SERVER/setuplog.log" "$guide_start" "$work/setuplog.log"
  [ "$(wc -l <"$work/combined.log")" -ge $logs ] && [ "$(wc -l <"$work/setuplog.log")" -ge $logs ] && break
  sleep 0.1
done
expect_same "setup logs in the combined log" $logs "$(wc -l <"$work/combined.log")"
expect_same "setup logs in the guide's log" $logs "$(wc -l <"$work/setuplog.log")"

report() {  # FORMAT FILE... (exit status in $report_status)
  set +e
  "$logs_tool" --format "$@" >"$work/report.out" 2>"$work/report.err"
  report_status=$?
  set -e
}

# What the runs did, read from the JSON report with the totals that
# depend on the input set aside.
summary_of() {
  python3 - "$work/report.out" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
t = r["totals"]
print("setup_logs %d malformed %d other %d" % (t["setup_logs"], t["malformed_lines"], t["other_requests"]))
for row in r["results"]:
    print("result %s %s %d" % (row["code"], row["text"], row["count"]))
for row in r["modules"]:
    failures = " ".join("%s:%d" % (f["code"], f["count"]) for f in row["failures"])
    print("module %s %s %d/%d/%d %s" % (row["module"], row["version"], row["tried"], row["succeeded"],
                                        row["failed"], failures))
for key, name in (("systems", "os"), ("browsers", "browser")):
    for row in r[key]:
        print("%s %s %d/%d" % (name, row[name], row["failed"], row["tried"]))
for row in r["machines"]:
    print("machine failed %d last %s" % (row["failed"], row["last_code"]))
PY
}

report json "$work/combined.log"
expect_same "report of the combined log" 0 "$report_status"
expected=$(summary_of)
expect_same "what the runs did" "setup_logs $logs malformed 0 other 0
result 0000 installed $runs
result 0003 Cannot download Plug-in Setup File $runs
result 0017 cannot verify install package. $runs
module DeltaControl 1.2.3.4 $runs/0/$runs 0017:$runs
module GammaControl 1.2.3.4 $runs/0/$runs 0003:$runs
module BetaControl 1.2.3.4 $runs/$runs/0 
machine failed $((2 * runs)) last 0017" "$(echo "$expected" | grep -v '^os \|^browser ')"
os_rows=$(echo "$expected" | grep -c '^os ' || true)
expect_same "one OS, failing two of every three" "1 $((2 * runs))/$logs" "$os_rows $(echo "$expected" | sed -n 's/^os .* \([0-9]*\/[0-9]*\)$/\1/p')"

report json "$work/setuplog.log"
expect_same "the guide's log says the same" "$expected" "$(summary_of)"

gzip -c "$work/combined.log" >"$work/combined.log.1.gz"
report json "$work/combined.log.1.gz"
expect_same "compressed log" "0 $expected" "$report_status $(summary_of)"

# Cut in the middle of its last line: that line is malformed, the rest counts.
last=$(tail -n 1 "$work/combined.log")
head -n $((logs - 1)) "$work/combined.log" >"$work/cut.log"
printf '%s' "${last:0:$((${#last} / 2))}" >>"$work/cut.log"
report json "$work/cut.log"
expect_same "cut log" "0 setup_logs $((logs - 1)) malformed 1" "$report_status $(summary_of | head -n 1 | cut -d' ' -f1-4)"

# Garbage between the lines: counted as malformed, nothing else changes.
{
  head -n 4 "$work/combined.log"
  head -c 3000 /dev/urandom | tr -d '\n'
  echo
  printf '\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n'
  tail -n $((logs - 4)) "$work/combined.log"
} >"$work/garbled.log"
report json "$work/garbled.log"
expect_same "garbled log" "0 $(echo "$expected" | sed '1s/malformed 0/malformed 2/')" "$report_status $(summary_of)"

# The HTML report: parsed by an HTML parser and as XML (it is well-formed),
# no script and nothing external, and every number of its tables is the
# JSON report's.
report json "$work/combined.log"
cp "$work/report.out" "$work/report.json"
report html "$work/combined.log"
cp "$work/report.out" "$work/report.html"
html_check=$(python3 - "$work/report.json" "$work/report.html" <<'PY'
import json, sys, xml.etree.ElementTree as ET
from html.parser import HTMLParser

r = json.load(open(sys.argv[1]))
text = open(sys.argv[2], encoding="utf-8").read()

class Tables(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables, self.table, self.row, self.cell, self.tags = {}, None, None, None, []
        self.external = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script" or "src" in a or "href" in a:
            self.external.append(tag)
        if tag == "table":
            self.table = self.tables.setdefault(a.get("id"), [])
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.row is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.table is not None:
            self.table.append(self.row)
        elif tag == "table":
            self.table = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

p = Tables()
p.feed(text)
p.close()
ET.fromstring(text.split("\n", 1)[1])  # well-formed after the doctype line
problems = []
if p.external:
    problems.append("external or script: %s" % p.external)
if "<svg" not in text:
    problems.append("no chart")
totals = {row[0]: int(row[1]) for row in p.tables["totals"]}
if totals != r["totals"]:
    problems.append("totals %s != %s" % (totals, r["totals"]))
results = [(row[0], int(row[2])) for row in p.tables["results"][1:]]
if results != [(x["code"], x["count"]) for x in r["results"]]:
    problems.append("results %s" % results)
modules = [(row[0], row[1], int(row[2]), int(row[3]), int(row[4])) for row in p.tables["modules"][1:]]
if modules != [(x["module"], x["version"], x["tried"], x["succeeded"], x["failed"]) for x in r["modules"]]:
    problems.append("modules %s" % modules)
for table, name in (("systems", "os"), ("browsers", "browser")):
    rows = [(row[0], int(row[1]), int(row[2]), int(row[3])) for row in p.tables[table][1:]]
    if rows != [(x[name], x["tried"], x["succeeded"], x["failed"]) for x in r[table]]:
        problems.append("%s %s" % (table, rows))
machines = [(row[0], int(row[2])) for row in p.tables["machines"][1:]]
if machines != [(x["user_serial"], x["failed"]) for x in r["machines"]]:
    problems.append("machines %s" % machines)
print("\n".join(problems) if problems else "same numbers")
PY
)
expect_same "HTML report holds the JSON's numbers" "same numbers" "$html_check"

finish
