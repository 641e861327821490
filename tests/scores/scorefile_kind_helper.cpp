// Reads the first name of the Words table and then writes it, as one program of its
// own, so that a test can run it as another user and under a memory limit. Prints
// "read <value>" and "wrote" or "refused <error text>".
#include "ScoreFile.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: scorefile_kind_helper FILE NAME\n", stderr);
        return 2;
    }
    pekarun::ScoreFile file(QString::fromLocal8Bit(argv[1]));
    const QString section = QStringLiteral("mode11");
    const QString key = QStringLiteral("name");
    std::printf("read %s\n", file.ReadString(section, key, QStringLiteral("---")).toUtf8().constData());
    try {
        file.WriteString(section, key, QString::fromLocal8Bit(argv[2]));
        std::puts("wrote");
    } catch (const pekarun::EIniFileException &error) {
        std::printf("refused %s\n", error.what());
    }
    return 0;
}
