// Makes one WriteString in a process of its own, so that a test running as root can
// write as an unprivileged user, whom permission bits stop, or inside a small file
// system of its own. Prints the error text and exits with 1 when the write fails.
#include "ScoreFile.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fputs("usage: scorefile_write_helper FILE SECTION KEY VALUE\n", stderr);
        return 2;
    }
    try {
        pekarun::ScoreFile file(QString::fromLocal8Bit(argv[1]));
        file.WriteString(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    } catch (const pekarun::EIniFileException &error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}
