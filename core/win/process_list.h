// Whether a program is running, found by its full path among all processes.
#ifndef CORVALE_CORE_WIN_PROCESS_LIST_H
#define CORVALE_CORE_WIN_PROCESS_LIST_H

#include <string>

namespace corvale {

// Compares the image file names of the processes this user may query with
// `path` (letter case ignored, drive letter not compared: image names come
// in device form).
bool IsProcessRunning(const std::string& path);

}  // namespace corvale

#endif
