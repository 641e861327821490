/*
 * Writes all of a session's outcomes, practice included, as one CSV file of its own.
 * saveTrialsFile works out the path, makes the folder and hands the text from trialsCsv to
 * saveWholeFile. Session fields such as the seed and the palette are repeated on each row, so a
 * row keeps its origin when files are merged. The fields in trialsCsv are tied to trialsColumns by
 * order alone, so the two must change together.
 */
#include "TrialsCsv.h"

#include "CsvText.h"
#include "FileNamePart.h"
#include "WholeFileSaving.h"

#include <QDir>

namespace pekarun {

QStringList trialsColumns()
{
    return {QStringLiteral("participant"), QStringLiteral("session"),   QStringLiteral("session_id"),
            QStringLiteral("protocol"),    QStringLiteral("words"),     QStringLiteral("seed"),
            QStringLiteral("block"),       QStringLiteral("trial"),     QStringLiteral("practice"),
            QStringLiteral("condition"),   QStringLiteral("word"),      QStringLiteral("ink"),
            QStringLiteral("response"),    QStringLiteral("correct"),   QStringLiteral("rt_ms"),
            QStringLiteral("timed_out"),   QStringLiteral("excluded"),  QStringLiteral("palette"),
            QStringLiteral("started_local"), QStringLiteral("program_version")};
}

QString colorName(QuizColor color)
{
    // Indexed by the colour's number, in the same order as the colour words of WordSet: 1 is red,
    // あか and RED. A number outside 0 to 4 makes at throw.
    static const std::array<QString, QuizColors.size()> names{QStringLiteral("black"), QStringLiteral("red"),
                                                              QStringLiteral("blue"), QStringLiteral("green"),
                                                              QStringLiteral("yellow")};
    return names.at(size_t(color));
}

QByteArray trialsCsv(const SessionInfo &info, const QList<TrialOutcome> &outcomes)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    const WordSet &words = wordSet(info.protocol.words);
    QString text = QChar(CsvByteOrderMark) + csvLine(trialsColumns());
    for (const TrialOutcome &outcome : outcomes) {
        const Trial &trial = outcome.trial;
        // Twenty fields, one per column. For a time-out, response is empty, correct is 0,
        // timed_out is 1 and excluded is empty, since a time-out is not an exclusion.
        text += csvLine({
            info.participant,
            QString::number(info.session),
            info.sessionId,
            info.protocol.name,
            scriptName(info.protocol.words),
            QString::number(info.seed),
            QString::number(trial.block),
            QString::number(trial.number),
            flag(trial.practice),
            conditionName(trial.condition),
            wordText(trial, words),
            colorName(trial.ink),
            outcome.response ? colorName(*outcome.response) : QString(),
            flag(outcome.correct()),
            outcome.reactionMs ? QString::number(*outcome.reactionMs, 'f', 1) : QString(),
            flag(outcome.timedOut()),
            exclusionName(outcome.exclusion()),
            paletteName(info.palette),
            startedText(info.startedLocal),
            info.programVersion,
        });
    }
    return text.toUtf8();
}

QString trialsFileName(const SessionInfo &info)
{
    // One arg call fills all three places at once, so a %2 within the participant's name would not
    // be filled in again. A repeat of the same session number started at another second gets
    // another name.
    return QStringLiteral("%1_%2_%3_trials.csv")
        .arg(toFileNamePart(info.participant), QString::number(info.session),
             info.startedLocal.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

SavedFile saveTrialsFile(const QString &folder, const SessionInfo &info, const QList<TrialOutcome> &outcomes)
{
    // Worked out before the folder is made, so that a failure still reports which file was meant.
    const QString path = QDir(folder).filePath(trialsFileName(info));
    if (!QDir().mkpath(folder))
        return {path, QStringLiteral("フォルダー %1 を作れません").arg(folder)};
    return {path, saveWholeFile(path, trialsCsv(info, outcomes))};
}

} // namespace pekarun
