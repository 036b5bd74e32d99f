/*
 * Makes fsync() and fdatasync() fail on demand. Both definitions first ask injectedError(), which
 * resolves the descriptor to a path; while failures remain armed and that path contains the armed
 * text, it uses one failure up and hands back the armed errno. Otherwise they forward to the next
 * definition found through dlsym. failNext() and clear() replace the single armed state under the
 * same mutex that those calls lock.
 */
#include "syncfault.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// One armed fault: the path text to match, the errno to report and the number of failures still to
// come. A default value arms nothing, because its count is 0.
struct Armed
{
    QByteArray where;
    int error = 0;
    int count = 0;
};

QMutex g_lock;
Armed g_armed;

// The error the sync of `fd` must fail with; 0 to let it through.
int injectedError(int fd)
{
    QMutexLocker locker(&g_lock);
    if (g_armed.count <= 0)
        return 0;
    // readlink does not end the text with a null, so the returned length n is used and one byte of
    // the buffer is left spare. A descriptor whose path cannot be read (n of 0 or less) lets the
    // sync through.
    char target[4096];
    const ssize_t n = ::readlink(
        ("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target - 1);
    if (n <= 0)
        return 0;
    if (!QByteArray(target, int(n)).contains(g_armed.where))
        return 0;
    // The count drops only on a match, so a count of 2 fails the next two syncs of matching files
    // however many other files sync in between.
    --g_armed.count;
    return g_armed.error;
}

template <typename Call> int realCall(const char *name, int fd)
{
    // RTLD_NEXT finds the definition that follows the executable's own in lookup order, here the C
    // library's.
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    if (const int error = injectedError(fd)) {
        errno = error;
        return -1;
    }
    return realCall<int (*)(int)>("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    if (const int error = injectedError(fd)) {
        errno = error;
        return -1;
    }
    return realCall<int (*)(int)>("fdatasync", fd);
}

namespace SyncFault {

void failNext(const QString &where, int error, int count)
{
    QMutexLocker locker(&g_lock);
    g_armed = { QFile::encodeName(where), error, count };
}

int clear()
{
    QMutexLocker locker(&g_lock);
    const int left = g_armed.count;
    g_armed = {};
    return left;
}

} // namespace SyncFault
