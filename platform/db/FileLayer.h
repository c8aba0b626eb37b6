#pragma once
// The catalogue's file layer under sqlite: the system's own, with sqlite's temporary files made
// in the program's private folder, and the writes of a script line watched: its temporary files
// held to a bound, and a failure of the file system told apart from a bound of the line's.
#include <QtGlobal>

namespace jet {

// What sqlite's files did on this thread while a watch was set.
struct FileWatch {
    qint64 temporaryLimit = 0;      // bytes all temporary files may hold at once; 0: no bound
    bool temporaryExceeded = false; // a write went past temporaryLimit and was refused
    bool fileFailed = false;        // the file system failed a read, write or sync (full disk, I/O)
};

// Sets (or, with null, clears) the watch of this thread's writes.
void watchFiles(FileWatch *watch);

} // namespace jet
