#pragma once

// The process's resident memory and its peak, for the tests and benchmarks that bound what a
// piece of work takes (Linux: /proc/self/status; the peak reset through /proc/self/clear_refs).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora::test {

// False under AddressSanitizer, whose shadow memory would count as the work's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool PeakMemoryMeasurable = false;
#else
inline constexpr bool PeakMemoryMeasurable = true;
#endif

// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes; -1 when there is none.
inline qint64 statusBytes(const QByteArray &key)
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The process's peak resident memory since the last resetPeakMemory(), in bytes; -1 when the
// system does not say.
inline qint64 peakMemory()
{
    return statusBytes("VmHWM:");
}

inline qint64 residentMemory()
{
    return statusBytes("VmRSS:");
}

// Sets the peak to what is resident now (Linux 4.0 and later); false where the system has no
// such file, as on Windows, where the measures above are -1.
inline bool resetPeakMemory()
{
    QFile clear(u"/proc/self/clear_refs"_qs);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
} // namespace velmora::test
