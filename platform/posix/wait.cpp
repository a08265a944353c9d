/*
 * Waits on a descriptor with poll, with the signal pipe beside it when there is one, and builds on
 * that wait both the key read and a write that keeps going until every byte is out. Deadlines come
 * from a monotonic clock.
 */
#include "platform/posix/wait.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/model/backend.h"
#include "platform/posix/signals.h"
#include "platform/posix/startup.h"

namespace plat {

Wait wait_fd(int fd, short events, int timeout_ms)
{
    struct pollfd fds[2] = {{fd, events, 0}, {signal_fd(), POLLIN, 0}};
    // Without a signal pipe only `fd` is polled, and a signal shows up as EINTR instead.
    int ready = poll(fds, signal_fd() >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? Wait::signalled : Wait::failed;
    if (ready == 0)
        return Wait::timed_out;
    // When keys and a signal are both ready, the signal is reported first; the keys stay for the
    // next wait.
    if (fds[1].revents & POLLIN) {
        drain_signal_pipe(); // which signals came is kept apart from the wake-up
        return Wait::signalled;
    }
    return Wait::ready;
}

long read_keys(int fd, Wait waited, void *buf, size_t size)
{
    // A failed wait reads nothing and ends the keys; end of file (n == 0) gives -1 too.
    ssize_t n = waited == Wait::failed ? -1 : read(fd, buf, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    if (n < 0 && errno != EIO)
        report_failure("read the keys", errno);
    return n > 0 ? long(n) : -1;
}

long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, 2 s and 500000000 ns give 2500.
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

Written write_fully(int fd, const char *bytes, size_t count, int limit_ms)
{
    const int signals_before = terminating_signal_count();
    // Counted from the start of this call, so a signal that came before it does not stop the
    // write.
    const long deadline = limit_ms < 0 ? 0 : now_ms() + limit_ms;
    while (count > 0) {
        if (terminating_signal_count() != signals_before)
            return Written::signalled;
        ssize_t n = write(fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int left = limit_ms < 0 ? -1 : int(deadline - now_ms());
            if (limit_ms >= 0 && left <= 0) {
                errno = EAGAIN;
                return Written::failed;
            }
            // A timeout or a signal just goes round the loop again, where the signal count and the
            // deadline decide.
            if (wait_fd(fd, POLLOUT, left) == Wait::failed)
                return Written::failed;
        } else {
            if (n == 0)
                errno = EIO;
            return Written::failed;
        }
    }
    return Written::all;
}

} // namespace plat
