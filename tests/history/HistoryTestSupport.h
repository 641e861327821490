/*
 * Makes games that can be drawn again from a seed, turns them into text that can be compared, and
 * looks at a history file without going through the history's own code. A test draws a game,
 * stores it, reads it back and compares the two lists of lines, so a mismatch shows the answer at
 * fault. The SQL and byte readers open the file by themselves, so they see what is in it and not
 * what the history reports.
 */
#pragma once

#include "GameHistory.h"
#include "QuizGame.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace pekarun::test {

/// A game of drawn answers: a tenth wrong, one answer untimed.
inline StoredGame sampleGame(int number, const QDateTime &startedUtc, quint32 seed,
                             GameOutcome outcome = GameOutcome::Finished, int answers = QuizGame::QuestionsPerGame)
{
    // The same seed draws the same game, so a test can make it again instead of keeping it.
    QRandomGenerator random(seed);
    StoredGame game;
    game.startedUtc = startedUtc;
    game.record.style = number % 2 ? AnswerStyle::Words : AnswerStyle::Swatches;
    game.record.number = number;
    game.record.advanced = seed % 3 == 0;
    game.record.outcome = outcome;
    for (int question = 1; question <= answers; ++question) {
        AnswerRecord answer;
        answer.question = question;
        answer.word = QuizColor(random.bounded(5));
        answer.ink = QuizColor(random.bounded(5));
        answer.right = random.bounded(10) != 0;
        // A wrong answer is the next colour, wrapping at five: ink 4 gives 0, so it never equals
        // the ink.
        answer.answered = answer.right ? answer.ink : (answer.ink + 1) % 5;
        answer.ticks = random.bounded(3);
        answer.reward = answer.right ? QuizGame::Reward(answer.ticks, game.record.advanced) : -QuizGame::WrongPenalty;
        // The seventh answer has no time; the others get 100 ms up to just under 1000.
        if (question != 7)
            answer.reactionMs = 100 + random.generateDouble() * 900;
        answer.autoRepeat = question == 9;
        game.record.answers << answer;
    }
    return game;
}

/// Every field of a game, exactly, one line per answer.
inline QStringList fieldsOf(const StoredGame &game)
{
    // A game without a style leaves an empty field, seen as two spaces in a row.
    QStringList lines{QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(game.startedUtc.toUTC().toString(Qt::ISODateWithMs), styleName(game.record.style))
                          .arg(game.record.number)
                          .arg(int(game.record.outcome))
                          .arg(int(game.record.advanced))};
    for (const AnswerRecord &a : game.record.answers) {
        // Seventeen significant digits bring a double back exactly, so equal text means equal
        // times.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(a.question)
                     .arg(a.word)
                     .arg(a.ink)
                     .arg(a.answered)
                     .arg(int(a.right))
                     .arg(a.ticks)
                     .arg(a.reward)
                     .arg(a.reactionMs ? QString::number(*a.reactionMs, 'g', 17) : QStringLiteral("-"))
                     .arg(int(a.autoRepeat));
    }
    return lines;
}

inline QStringList fieldsOf(const QList<StoredGame> &games)
{
    QStringList lines;
    for (const StoredGame &game : games)
        lines << fieldsOf(game);
    return lines;
}

/// Runs statements on the file through a connection of its own and returns
/// the first column of the last one's rows, joined by newlines.
inline QString sqlOn(const QString &path, const QStringList &statements)
{
    QString result;
    {
        // The inner block ends the connection object and its query before removeDatabase, which
        // needs both gone. The name keeps it apart from connections the tests hold open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-sql"));
        db.setDatabaseName(path);
        if (!db.open())
            return QStringLiteral("cannot open");
        QSqlQuery query(db);
        // The first failing statement ends the run, and its error text becomes the result, so a
        // comparison shows it.
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                return query.lastError().text();
        }
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString();
        result = rows.join(QLatin1Char('\n'));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-sql"));
    return result;
}

// A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace pekarun::test
