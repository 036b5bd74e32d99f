#pragma once

#include <QString>

// Injected write errors: the test executable's own fsync() and fdatasync()
// stand in for the C library's (a definition in the executable comes first)
// and fail, as a failing disk makes them fail, for the files a test names.
// Every save of a table file ends with one of them, so a failed sync is a
// failed save: the data reached no disk.
namespace SyncFault {

// The next `count` syncs of a file whose path contains `where` fail with
// `error`. A table file's name catches the blocks appended to it; a whole
// write goes to a file that has no name until it is committed, which only
// its folder ("DataFiles/") catches.
void failNext(const QString &where, int error, int count = 1);
// Drops what failNext() armed; returns how many failures were still to come.
int clear();

} // namespace SyncFault
