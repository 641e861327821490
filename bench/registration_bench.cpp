// Times EntryRanking on a full table against one bare QSaveFile replace of the
// same file: registration_bench <folder> <runs>. Prints the medians in ns.
#include "Ranking.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace pekarun;

static qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Data.dat");
    const int runs = std::atoi(argv[2]);
    QFile::remove(path);
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        for (int place = 1; place <= 5; ++place)
            EntryRanking(path, style, QStringLiteral("Player %1").arg(place), 6000 - place * 1000, 100 + place);
    }
    QFile full(path);
    if (!full.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray fullTable = full.readAll();
    full.close();

    std::vector<qint64> registration, replace;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        // The best score yet: every row moves down before the entry is written.
        EntryRanking(path, AnswerStyle::Words, QStringLiteral("ベンチ"), 9000, 60);
        registration.push_back(timer.nsecsElapsed());

        // It also puts the full table back for the next run.
        timer.start();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fullTable) != fullTable.size() || !file.commit())
            return 1;
        replace.push_back(timer.nsecsElapsed());
    }
    std::printf("registration %lld\nreplace %lld\n", median(registration), median(replace));
    return 0;
}
