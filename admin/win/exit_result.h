// How the install manager's end reaches the library that started it: the
// result code as decimal text in the default value of the result key of its
// request number.
#ifndef CORVALE_ADMIN_WIN_EXIT_RESULT_H
#define CORVALE_ADMIN_WIN_EXIT_RESULT_H

namespace corvale {

// Writes `code` under the key of the parsed request number (-1 when the
// parameters were incomplete). Errors are ignored; always returns 0.
int WriteExitResult(int code);

}  // namespace corvale

#endif
