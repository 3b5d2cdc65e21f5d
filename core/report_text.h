// What a failure report quotes of a server's answer: a server can send
// anything of any size, and a report goes into a message box or a log
// request, so only the start of a long text is quoted, with its length.
#ifndef CORVALE_CORE_REPORT_TEXT_H
#define CORVALE_CORE_REPORT_TEXT_H

#include <cstddef>
#include <string>

namespace corvale {

// A message box shows this much of a server's answer.
const size_t kReportedTextLimit = 16384;
// A setup-log request carries this much (percent-encoding triples it, and
// log servers refuse very long request lines).
const size_t kLoggedTextLimit = 1024;

// `text` when it is at most `limit` bytes; otherwise its first `limit`
// bytes followed by "\n  ... (<size> bytes)".
std::string QuotedForReport(const std::string& text, size_t limit);

}  // namespace corvale

#endif
