/*
 * Folds each setup log into the summary's tables. AddReport counts the result code once overall,
 * then adds a try, success or failure to the row of the module and version, of the OS and of the
 * browser. For failures it also updates a per-machine record. Slot and CountCode share one capping
 * rule: a key already present always keeps counting, a new key gets its own row only while the
 * table is below its cap, and otherwise it is counted under kOtherKey or kOtherCode.
 */
#include "tools/logs/setup_log_summary.h"

#include "admin/setup_result.h"
#include "admin/ui_text_ids.h"

namespace corvale {

const char kOtherKey[] = "(other)";

namespace {

struct MessageText {
  unsigned long id;
  const char* text;
};

// The English string table of the install manager, generated at build time
// from its resource script, so the texts have one home.
const MessageText kMessageTexts[] = {
#include "setup_result_texts.inc"
};

// Returns the row for key, creating it while the map has room. Once size reaches cap, a new key
// lands in the row for other, and that row can itself be one beyond the cap. Example: cap 2 with
// keys a and b present: c goes to "(other)", leaving three rows.
template <typename Map, typename Key>
typename Map::mapped_type& Slot(Map* map, const Key& key, size_t cap, const Key& other) {
  auto found = map->find(key);
  if (found != map->end()) return found->second;
  if (map->size() >= cap) return (*map)[other];
  return (*map)[key];
}

// The same rule for result codes: with cap 100 and 100 codes held, a 101st distinct code is
// counted under kOtherCode.
void CountCode(std::map<int, int64_t>* codes, int code, size_t cap) {
  if (codes->size() >= cap && codes->count(code) == 0) code = kOtherCode;
  ++(*codes)[code];
}

// Only kSetupInstalled counts as success; every other code, kOtherCode included, is a failure and
// goes into failures under the same code cap.
void Count(SetupLogTally* tally, int code, size_t cap) {
  ++tally->tried;
  if (code == kSetupInstalled) {
    ++tally->succeeded;
  } else {
    ++tally->failed;
    CountCode(&tally->failures, code, cap);
  }
}

}  // namespace

// The major version is the text before the first '.', so ("chrome", "120.0.1") gives "chrome 120".
// A version without a dot is kept whole, and an empty version gives the type alone.
std::string BrowserKey(const std::string& type, const std::string& version) {
  if (type.empty()) return "(unknown)";
  std::string major = version.substr(0, version.find('.'));
  return major.empty() ? type : type + " " + major;
}

std::string SetupResultText(int code) {
  if (code == kSetupInstalled) return "installed";
  if (code == kOtherCode) return kOtherKey;
  unsigned long id = SetupResultTextId(code);
  if (id == 0) return std::string();
  // A linear scan of the table; an id that is not in it yields an empty text, as id 0 does above.
  for (const MessageText& entry : kMessageTexts) {
    if (entry.id == id) return entry.text;
  }
  return std::string();
}

void SetupLogSummary::AddReport(const std::string& time, const SetupLogQueryFields& fields) {
  ++setup_logs;
  // Times are compared as strings, so first and last are right only when the time text sorts in
  // time order; the empty check lets the first report set first_time.
  if (first_time.empty() || time < first_time) first_time = time;
  if (time > last_time) last_time = time;
  const int code = fields.result_code;
  // Codes are few unless someone sends made-up ones, which the caps then
  // fold into one row.
  const size_t cap = limits_.keys_per_table;
  const size_t codes = limits_.codes;
  CountCode(&results, code, codes);
  const std::pair<std::string, std::string> other(kOtherKey, std::string());
  Count(&Slot(&modules, std::make_pair(fields.module_name, fields.module_version), cap, other), code, codes);
  Count(&Slot(&systems, fields.os_type, cap, std::string(kOtherKey)), code, codes);
  Count(&Slot(&browsers, BrowserKey(fields.browser_type, fields.browser_version), cap, std::string(kOtherKey)),
        code, codes);
  // Successes stop here: only failures reach the machine table.
  if (code == kSetupInstalled) return;
  auto machine = machines.find(fields.user_serial);
  if (machine == machines.end()) {
    // A machine not yet seen is dropped once the machine cap is reached, and its failure is only
    // counted in untracked_machine_failures; machines already tracked keep counting.
    if (machines.size() >= limits_.machines) {
      ++untracked_machine_failures;
      return;
    }
    machine = machines.emplace(fields.user_serial, FailingMachine()).first;
  }
  FailingMachine& m = machine->second;
  ++m.failed;
  // The >= lets a later failure with the same time text replace the details, so two failures at
  // one time keep the second one's module and code.
  if (time >= m.last_time) {
    m.serial = fields.serial;
    m.last_module = fields.module_name;
    m.last_code = code;
    m.last_time = time;
  }
}

}  // namespace corvale
