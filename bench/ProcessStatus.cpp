/*
 * Scans the kernel's status text of the running process for the first line starting with the given
 * prefix, colon included.
 */
#include "ProcessStatus.h"

#include <QFile>
#include <QList>

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
