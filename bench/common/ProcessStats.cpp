/*
 * Resets and reads the kernel's peak memory figure for this process through two files under
 * /proc/self.
 */
#include "bench/common/ProcessStats.h"

#include <QFile>
#include <QRegularExpression>

bool ResetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double PeakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    // The kernel counts in units of 1024 bytes, so 2048 becomes 2.0.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}
