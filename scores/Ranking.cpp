#include "Ranking.h"

#include "IntegerText.h"
#include "ScoreFile.h"

#include <array>
#include <vector>

namespace pekarun {

namespace {

constexpr int TablePlaces = 5;
constexpr qint32 UnlockScore = 2500;

const QString NameKey = QStringLiteral("name");
const QString RankKey = QStringLiteral("rank");
const QString ScoreKey = QStringLiteral("score");
const QString TimeKey = QStringLiteral("time");
const QString MissingText = QStringLiteral("---");

QString section(AnswerStyle style, int place)
{
    const QString prefix = style == AnswerStyle::Words ? QStringLiteral("mode1") : QStringLiteral("mode2");
    return prefix + QString::number(place);
}

struct TitleThreshold {
    qint32 threshold;
    const char16_t *title;
};

} // namespace

QString RankTitle(qint32 score)
{
    // The steps are uneven on purpose: "A" starts a hundred below "AA".
    static constexpr std::array<TitleThreshold, 10> Titles{{
        {6000, u"神"},
        {5900, u"超人"},
        {5500, u"達人"},
        {5000, u"殿堂入り"},
        {4000, u"S"},
        {3000, u"AA"},
        {2900, u"A"},
        {2500, u"B"},
        {1800, u"C"},
        {1000, u"D"},
    }};
    for (const TitleThreshold &row : Titles) {
        if (score >= row.threshold)
            return QString::fromUtf16(row.title);
    }
    return QStringLiteral("E");
}

RankingEntry ReadRankingEntry(const ScoreFile &file, AnswerStyle style, int place)
{
    const QString from = section(style, place);
    return {file.ReadString(from, NameKey, MissingText), file.ReadString(from, RankKey, MissingText),
            file.ReadInteger(from, ScoreKey, 0), file.ReadInteger(from, TimeKey, 0)};
}

bool Qualifies(const QString &dataFile, AnswerStyle style, qint32 score)
{
    const ScoreFile file = ScoreFile::Snapshot(dataFile);
    return file.ReadInteger(section(style, TablePlaces), ScoreKey, 0) < score;
}

int EntryRanking(const QString &dataFile, AnswerStyle style, const QString &name, qint32 score, qint32 time)
{
    const QString title = RankTitle(score);
    int place = TablePlaces;
    // One change of the file: the place is found on the file as it is in this
    // writer's turn, and a failure at any step leaves no row moved or doubled. Every
    // row is read before any is written, and no row is read after its own section is
    // written, so one pass over a large file finds the lines of both.
    std::vector<ScoreFile::KeyName> keys;
    for (int n = 1; n <= TablePlaces; ++n) {
        for (const QString &key : {NameKey, RankKey, ScoreKey, TimeKey})
            keys.push_back({section(style, n), key});
    }
    ScoreFile(dataFile).ReadAndWriteStrings(keys, [&](const std::vector<std::optional<QString>> &read) {
        auto stringAt = [&](int n, int key) { return read[std::size_t(4 * (n - 1) + key)].value_or(MissingText); };
        auto integerAt = [&](int n, int key) {
            return integerFromText(read[std::size_t(4 * (n - 1) + key)].value_or(QString())).value_or(0);
        };

        for (int n = 1; n <= TablePlaces; ++n) {
            if (integerAt(n, 2) < score) {
                place = n;
                break;
            }
        }

        std::vector<ScoreFile::Setting> settings;
        for (int n = TablePlaces - 1; n >= place; --n) {
            const QString to = section(style, n + 1);
            settings.push_back({to, NameKey, stringAt(n, 0)});
            settings.push_back({to, RankKey, stringAt(n, 1)});
            settings.push_back({to, ScoreKey, QString::number(integerAt(n, 2))});
            settings.push_back({to, TimeKey, QString::number(integerAt(n, 3))});
        }

        const QString entry = section(style, place);
        settings.push_back({entry, NameKey, name});
        settings.push_back({entry, RankKey, title});
        settings.push_back({entry, ScoreKey, QString::number(score)});
        settings.push_back({entry, TimeKey, QString::number(time)});
        return settings;
    });
    return place;
}

bool AdvancedUnlocked(const QString &dataFile)
{
    // One reading for both tables: a file changed between two readings could mix them.
    const ScoreFile file = ScoreFile::Snapshot(dataFile);
    return file.ReadInteger(section(AnswerStyle::Words, 1), ScoreKey, 0) >= UnlockScore
        && file.ReadInteger(section(AnswerStyle::Swatches, 1), ScoreKey, 0) >= UnlockScore;
}

} // namespace pekarun
