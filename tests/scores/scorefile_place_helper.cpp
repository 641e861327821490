// Prints where a copy of the game in PROGRAM_FOLDER keeps its score file, so that a
// test can ask as a player who cannot write there.
#include "ScoreFilePlace.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: scorefile_place_helper PROGRAM_FOLDER USER_DATA_FOLDER\n", stderr);
        return 2;
    }
    std::puts(pekarun::chooseDataFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])).toLocal8Bit());
    return 0;
}
