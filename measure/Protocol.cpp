#include "Protocol.h"

#include "FileNamePart.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace pekarun {

namespace {

// Ranges wide enough for a class's own designs, narrow enough that a slip of the
// keyboard (a zero too many) is caught before a session is run.
struct IntegerRange {
    const char *key;
    int value;
    int min;
    int max;
};

QString rangeError(const char *key, const QString &min, const QString &max)
{
    return QStringLiteral("%1 の値が範囲外です（%2〜%3）").arg(QLatin1String(key), min, max);
}

} // namespace

std::optional<QString> protocolError(const Protocol &protocol)
{
    if (protocol.name.isEmpty())
        return QStringLiteral("name が空です");
    if (!isFileNamePart(protocol.name))
        return QStringLiteral("name に使えるのは %1 文字までの文字・数字と - _ . です").arg(MaxFileNamePartLength);
    const IntegerRange ranges[] = {
        {"trials", protocol.trials, 1, 1000},
        {"blocks", protocol.blocks, 1, std::max(1, protocol.trials)},
        {"practice", protocol.practiceTrials, 0, 100},
        {"fixation_ms", protocol.fixationMs, 0, 5000},
        {"blank_ms", protocol.blankMs, 0, 5000},
        {"deadline_ms", protocol.deadlineMs, 500, 60000},
    };
    for (const IntegerRange &range : ranges) {
        if (range.value < range.min || range.value > range.max)
            return rangeError(range.key, QString::number(range.min), QString::number(range.max));
    }
    for (const auto &[key, share] : {std::pair{"congruent", protocol.congruentShare}, {"neutral", protocol.neutralShare}}) {
        if (!(share >= 0 && share <= 1))
            return rangeError(key, QStringLiteral("0"), QStringLiteral("1"));
    }
    // A little room for shares written as decimals, such as 0.7 + 0.3.
    if (protocol.congruentShare + protocol.neutralShare > 1 + 1e-9)
        return QStringLiteral("congruent と neutral の和が 1 を超えています");
    // A protocol file reads a blank followed by ; or # as the start of a comment.
    if (protocol.outputFolder.contains(QRegularExpression(QStringLiteral("^[;#]|[\\r\\n]|\\s[;#]"))))
        return QStringLiteral("output には改行も、先頭や空白のあとの ; # も書けません");
    return std::nullopt;
}

QString outputFolder(const Protocol &protocol, const QString &protocolFolder)
{
    if (protocol.outputFolder.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/pekarun");
    return QDir::cleanPath(QDir(protocolFolder).absoluteFilePath(protocol.outputFolder));
}

} // namespace pekarun
