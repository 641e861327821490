/*
 * Checks the CSV export of an AnswerLog against literal rows. One test logs three games, writes
 * the bytes to a temporary file and splits them back into fields; the other logs a game without
 * answers and looks at the bytes directly.
 */
#include "AnswerCsv.h"

#include <QTemporaryDir>
#include <QTest>

using namespace pekarun;

namespace {

// Whether the answer is right follows from the ink alone; the word plays no part.
AnswerRecord answer(int question, QuizColor word, QuizColor ink, QuizColor answered, qint32 ticks, qint32 reward,
                    std::optional<double> ms, bool autoRepeat = false)
{
    return {question, word, ink, answered, answered == ink, ticks, reward, ms, autoRepeat};
}

/// Reads a CSV file back the way a spreadsheet program does: UTF-8 behind its
/// byte order mark, records ended by CRLF, fields split at commas (no field
/// here needs quotes).
QList<QStringList> readBack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A missing mark or final CRLF gives an empty list, which then fails the caller's comparison.
    if (!bytes.startsWith("\xEF\xBB\xBF") || !bytes.endsWith("\r\n"))
        return {};
    QList<QStringList> rows;
    // Drops the three bytes of the mark and the last CRLF, which would otherwise split off an
    // extra empty row.
    const QString text = QString::fromUtf8(bytes.mid(3).chopped(2));
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        rows << line.split(QLatin1Char(','));
    return rows;
}

} // namespace

class TestAnswerCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyAnswerOfTheRunReadsBack();
    void noAnswersIsTheHeaderAlone();
};

void TestAnswerCsv::everyAnswerOfTheRunReadsBack()
{
    AnswerLog log;
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    log.add(answer(1, 0, 1, 1, 0, 60, 512.24));
    // A wrong answer to a congruent question, without a time: the reaction field stays empty, yet
    // the row counts.
    log.add(answer(2, 3, 3, 4, 2, -100, std::nullopt));
    log.endGame(GameOutcome::Stopped);
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    log.add(answer(1, 2, 2, 2, 1, 40, 1234.0));
    // The same missing time with auto-repeat set is expected not to count.
    log.add(answer(2, 1, 3, 3, 0, 60, std::nullopt, true));
    // A negative time is written but not counted. -3.25 lies exactly between two tenths and is
    // expected as -3.3, rounded away from zero.
    log.add(answer(3, 0, 0, 0, 0, 60, -3.25));
    log.endGame(GameOutcome::Finished);
    // This game is never ended, so its outcome reads "playing"; as an advanced game its answer is
    // not counted.
    log.beginGame(true, AnswerStyle::Words, InkPalette::Design);
    log.add(answer(1, 4, 0, 0, 3, 2, 98.04));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("answers.csv"));
    QFile file(path);
    // Opened without the Text flag, so that no platform translates the line ends under test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(answersCsv(log));
    // Closing flushes the buffered bytes before the file is read again.
    file.close();

    const QList<QStringList> rows = readBack(path);
    const QList<QStringList> expected = {
        {"game", "outcome", "advanced", "question", "word", "ink", "answer", "correct", "congruent", "ticks", "reward",
         "reaction_ms", "auto_repeat", "counted"},
        {"1", "stopped", "0", "1", "くろ", "あか", "あか", "1", "0", "0", "60", "512.2", "0", "1"},
        {"1", "stopped", "0", "2", "みどり", "みどり", "きいろ", "0", "1", "2", "-100", "", "0", "1"},
        {"2", "finished", "0", "1", "あお", "あお", "あお", "1", "1", "1", "40", "1234.0", "0", "1"},
        {"2", "finished", "0", "2", "あか", "みどり", "みどり", "1", "0", "0", "60", "", "1", "0"},
        {"2", "finished", "0", "3", "くろ", "くろ", "くろ", "1", "1", "0", "60", "-3.3", "0", "0"},
        {"3", "playing", "1", "1", "きいろ", "くろ", "くろ", "1", "0", "3", "2", "98.0", "0", "0"},
    };
    QCOMPARE(rows, expected);
}

void TestAnswerCsv::noAnswersIsTheHeaderAlone()
{
    AnswerLog log;
    log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    log.endGame(GameOutcome::Stopped);
    const QByteArray csv = answersCsv(log);
    // The single CRLF is the header's own; a game without answers leaves no row.
    QCOMPARE(csv.count("\r\n"), 1);
    // The escape \xBF ends at the g only because g is no hex digit; a header starting with a to f
    // would need the literal split.
    QVERIFY(csv.startsWith("\xEF\xBB\xBFgame,outcome,"));
}

QTEST_APPLESS_MAIN(TestAnswerCsv)
#include "tst_answercsv.moc"
