#pragma once

#include "Ranking.h"

#include <QByteArray>
#include <QFile>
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

} // namespace pekarun::test
