// The install exports' notices: Korean texts kept in the Korean code page
// (949), shown as an information box captioned "Corvale" that reads right
// whatever the system's ANSI code page is. Returns the code.
#ifndef CORVALE_MODULE_WIN_REPORT_NOTICE_H
#define CORVALE_MODULE_WIN_REPORT_NOTICE_H

namespace corvale {

int ReportNotice(int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace corvale

#endif
