#pragma once

#include "Ranking.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

namespace pekarun::test {

// Code page 932 bytes of the names the tests use. ソ and 表 end in 0x5C, the
// backslash, and ゾ in 0x5D, the closing bracket.
inline const QByteArray So = QByteArrayLiteral("\x83\x5C");
inline const QByteArray Hyo = QByteArrayLiteral("\x95\x5C");
inline const QByteArray Zo = QByteArrayLiteral("\x83\x5D");

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QString sectionName(AnswerStyle style, int place)
{
    return (style == AnswerStyle::Words ? QStringLiteral("mode1") : QStringLiteral("mode2")) + QString::number(place);
}

inline QString writeFailedMessage(const QString &path)
{
    return path + QStringLiteral(" に書き込めません");
}

/// Lets other users enter folder, and copies helper into it as "helper" for them to run.
inline bool openToOtherUsers(const QString &folder, const QString &helper)
{
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther)
        && QFile::copy(helper, folder + QStringLiteral("/helper"));
}

/// Runs a shell script (sh -e) in folder as the test's own user; its output, or why it failed.
inline QString runScript(const QString &folder, const QString &script)
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-ec"), script});
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
        return QStringLiteral("script failed: ") + QString::fromUtf8(shell.readAllStandardError());
    return QString::fromUtf8(shell.readAllStandardOutput());
}

} // namespace pekarun::test
