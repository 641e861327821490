// Prints how long the ranking window takes to read a score file that is mostly
// unknown sections, for files of 1, 10 and 50 MB (and the tables alone): the time per
// MB should stay flat.
#include "Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

QByteArray tables()
{
    QByteArray text;
    for (const char *prefix : {"mode1", "mode2"}) {
        for (int place = 1; place <= 5; ++place)
            text += "[" + QByteArray(prefix) + QByteArray::number(place) + "]\r\nname=\x83\x5C\x95\x5C\r\nrank=AA\r\n"
                "score=3000\r\ntime=75\r\n";
    }
    return text;
}

// Unknown sections first, so that every look-up has to pass them all.
QByteArray scoreFileOf(qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes + 4096);
    for (int section = 0; text.size() < bytes; ++section) {
        text += "[unknown" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 8; ++key)
            text += "key" + QByteArray::number(key) + "=some value of a tool that shares the file\r\n";
    }
    return text + tables();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Data.dat"));

    // The first window also pays for fonts and code page tables.
    { const pekarun::TForm2 warmUp(nullptr, path); }

    std::printf("%8s %12s %10s\n", "size MB", "window ms", "ms per MB");
    for (const int megabytes : {0, 1, 10, 50}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(scoreFileOf(qsizetype(megabytes) << 20)) < 0)
            return 1;
        file.close();

        std::array<qint64, 3> runs{};
        for (qint64 &run : runs) {
            QElapsedTimer timer;
            timer.start();
            const pekarun::TForm2 window(nullptr, path);
            run = timer.nsecsElapsed();
        }
        std::sort(runs.begin(), runs.end());
        const double milliseconds = double(runs[1]) / 1e6;
        if (megabytes == 0)
            std::printf("%8d %12.1f %10s\n", megabytes, milliseconds, "-");
        else
            std::printf("%8d %12.1f %10.1f\n", megabytes, milliseconds, milliseconds / megabytes);
    }
    return 0;
}
