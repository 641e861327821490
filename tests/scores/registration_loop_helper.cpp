// Registers entries one after another, as a game would, so that a test can kill it at
// any moment or run two at once. Prints "ready", then the index of every registration
// it finished. Exits with 1 when a write fails.
#include "RegistrationSequence.h"
#include "ScoreFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fputs("usage: registration_loop_helper FILE SEED COUNT (0: until killed)\n", stderr);
        return 2;
    }
    const QString dataFile = QString::fromLocal8Bit(argv[1]);
    const auto seed = quint32(std::strtoul(argv[2], nullptr, 10));
    const int count = std::atoi(argv[3]);
    std::puts("ready");
    std::fflush(stdout);
    try {
        for (int index = 0; count == 0 || index < count; ++index) {
            const pekarun::test::Registration entry = pekarun::test::registrationOf(seed, index);
            pekarun::EntryRanking(dataFile, entry.style, entry.name, entry.score, entry.time);
            std::printf("%d\n", index);
            std::fflush(stdout);
        }
    } catch (const pekarun::EIniFileException &error) {
        std::fputs(error.what(), stderr);
        return 1;
    }
    return 0;
}
