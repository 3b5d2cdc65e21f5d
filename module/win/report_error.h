// The library's error reporter: a modal message box captioned "Corvale"
// whose text begins with the code in brackets. Returns the code.
#ifndef CORVALE_MODULE_WIN_REPORT_ERROR_H
#define CORVALE_MODULE_WIN_REPORT_ERROR_H

namespace corvale {

int ReportError(int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace corvale

#endif
