// Saves SIZE bytes to PATH with saveWholeFile and prints what it says: "saved" or
// the reason. Run by tst_wholefilesaving inside a small file system of its own.
#include "WholeFileSaving.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const auto failure = pekarun::saveWholeFile(QString::fromLocal8Bit(argv[1]), QByteArray(atoi(argv[2]), 'x'));
    std::puts(failure ? failure->toUtf8().constData() : "saved");
    return 0;
}
