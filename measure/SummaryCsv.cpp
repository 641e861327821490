/*
 * Turns a session's summary into one line of summary.csv and appends it. The header and the row
 * are built separately but in the same order: session fields, trial counts, five figures per
 * condition, three per effect. Both walk Conditions and allEffects(), so a column added, moved or
 * removed in summaryColumns needs the same change in summaryRow. The columns do not depend on the
 * session, so sessions with and without neutral trials fit under one header.
 */
#include "SummaryCsv.h"

#include "CsvText.h"
#include "LockedAppend.h"

#include <QDir>

namespace pekarun {

namespace {

QString effectColumn(const ConditionEffect &effect)
{
    return QStringLiteral("effect_%1_minus_%2").arg(conditionName(effect.compared), conditionName(effect.baseline));
}

/// Every effect a session can have, for the columns: a session without neutral
/// trials leaves the neutral ones empty.
const QList<ConditionEffect> &allEffects()
{
    // Only the pairs of conditions are used, for names and for matching; the empty difference and
    // the 0 are placeholders. The order here is the order of the columns.
    static const QList<ConditionEffect> effects{{Condition::Incongruent, Condition::Congruent, {}, 0},
                                                {Condition::Incongruent, Condition::Neutral, {}, 0},
                                                {Condition::Neutral, Condition::Congruent, {}, 0}};
    return effects;
}

// Fixed notation, so 512.34 with one decimal gives 512.3. A missing value becomes an empty field,
// which a reader can tell from a measured 0.
QString number(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QString();
}

} // namespace

QStringList summaryColumns()
{
    // Seven session columns, 3 trial counts, 3 × 5 condition figures and 3 × 3 effect figures make
    // 34.
    QStringList columns{QStringLiteral("participant"), QStringLiteral("session"),       QStringLiteral("session_id"),
                        QStringLiteral("protocol"),    QStringLiteral("words"),         QStringLiteral("started_local"),
                        QStringLiteral("stopped")};
    for (Condition condition : Conditions)
        columns << QStringLiteral("n_") + conditionName(condition);
    for (Condition condition : Conditions) {
        const QString name = conditionName(condition);
        columns << QStringLiteral("median_%1_ms").arg(name) << QStringLiteral("mean_%1_ms").arg(name)
                << QStringLiteral("accuracy_%1").arg(name) << QStringLiteral("timeouts_%1").arg(name)
                << QStringLiteral("excluded_%1").arg(name);
    }
    for (const ConditionEffect &effect : allEffects()) {
        const QString name = effectColumn(effect);
        columns << name + QStringLiteral("_ms") << name + QStringLiteral("_low_ms") << name + QStringLiteral("_high_ms");
    }
    return columns;
}

QByteArray summaryHeader()
{
    // The mark is joined as a character and encoded with the line. Rows carry none, since there it
    // would land in the middle of the file.
    return (QChar(CsvByteOrderMark) + csvLine(summaryColumns())).toUtf8();
}

QByteArray summaryRow(const SessionInfo &info, const SessionSummary &summary, bool stopped)
{
    QStringList fields{info.participant,
                       QString::number(info.session),
                       info.sessionId,
                       info.protocol.name,
                       scriptName(info.protocol.words),
                       startedText(info.startedLocal),
                       stopped ? QStringLiteral("1") : QStringLiteral("0")};
    for (Condition condition : Conditions)
        fields << QString::number(summary.of(condition).trials);
    for (Condition condition : Conditions) {
        const ConditionFigures &figures = summary.of(condition);
        fields << number(figures.medianMs, 1) << number(figures.meanMs, 1) << number(figures.accuracy, 4)
               << QString::number(figures.timeOuts) << QString::number(figures.excluded);
    }
    for (const ConditionEffect &column : allEffects()) {
        // Matched by its two conditions, not by position, because summarizeSession lists the
        // neutral effects only when there were neutral trials.
        const auto effect = std::find_if(summary.effects.begin(), summary.effects.end(), [&](const ConditionEffect &e) {
            return e.compared == column.compared && e.baseline == column.baseline;
        });
        if (effect == summary.effects.end() || !effect->difference) {
            // Three empty fields keep the later columns in place. An effect the session does not
            // have and one with too few timed right answers look the same here.
            fields << QString() << QString() << QString();
            continue;
        }
        const MedianDifference &difference = *effect->difference;
        fields << number(difference.effectMs, 1) << number(difference.intervalMs.low, 1)
               << number(difference.intervalMs.high, 1);
    }
    return csvLine(fields).toUtf8();
}

std::optional<QString> appendSummary(const QString &folder, const SessionInfo &info, const SessionSummary &summary,
                                     bool stopped)
{
    // mkpath also succeeds when the folder already exists, so running again in the same folder is
    // no error.
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダー %1 を作れません").arg(folder);
    return appendUnderLock(QDir(folder).filePath(QStringLiteral("summary.csv")), summaryHeader(),
                           summaryRow(info, summary, stopped));
}

} // namespace pekarun
