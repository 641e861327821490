/*
 * Compares the one-pass ways of editing score text with plain ones that must give the same bytes.
 * EntryRanking is set against the same rules run key by key inside Edit; values, withValues and
 * withValuesFrom of IniText are set against value and withValue called once per key or setting.
 * The changes IniText::Stream finds while reading in pieces are applied by hand and set against
 * withValuesFrom on the whole text. The four tests share one list of generated files, and the
 * first adds the fixtures folder. Random choices come from fixed seeds, so a failing run can be
 * repeated.
 */
#include "IniText.h"
#include "Ranking.h"
#include "ScoreFile.h"
#include "ScoreTestSupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// The body brings its own line ends, so a caller can leave the last line unbroken or pass an empty
// body for a bare header.
QByteArray section(const QByteArray &name, const QByteArray &body)
{
    return "[" + name + "]\r\n" + body;
}

// Rank and time are the same whatever the score is; rows are told apart by name and score.
QByteArray row(const QByteArray &name, int score)
{
    return "name=" + name + "\r\nrank=B\r\nscore=" + QByteArray::number(score) + "\r\ntime=7\r\n";
}

// Writes the byte order mark and then each code unit, low byte first, so "a" becomes 61 00. The
// units are copied without an encoder, so that half of a surrogate pair reaches the file
// unchanged.
QByteArray utf16Le(QStringView text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar unit : text) {
        bytes += char(unit.unicode() & 0xFF);
        bytes += char(unit.unicode() >> 8);
    }
    return bytes;
}

// The same with the high byte first: "a" becomes 00 61.
QByteArray utf16Be(QStringView text)
{
    QByteArray bytes("\xFE\xFF");
    for (const QChar unit : text) {
        bytes += char(unit.unicode() >> 8);
        bytes += char(unit.unicode() & 0xFF);
    }
    return bytes;
}

// Files another program, or a damaged disk, could leave.
QList<std::pair<QString, QByteArray>> generatedFiles()
{
    QByteArray table;
    // The sections of the two tables alternate, with scores falling from 900 to 500 in each, so a
    // registration has to pass over sections of the other table to find its own.
    for (int place = 1; place <= 5; ++place) {
        table += section("mode1" + QByteArray::number(place), row("w" + QByteArray::number(place), 1000 - place * 100));
        table += section("mode2" + QByteArray::number(place), row("s" + QByteArray::number(place), 1000 - place * 100));
    }
    // Adds 828,890 bytes of sections that no registration touches, far more than the table itself,
    // which is 460 bytes long.
    QByteArray unknown;
    for (int n = 0; n < 20000; ++n)
        unknown += "[other" + QByteArray::number(n) + "]\r\nkey=" + QByteArray(20, 'x') + "\r\n\r\n";
    // 0xD800 is the first half of a surrogate pair with no second half after it, and 0xDC00 a
    // second half with no first. Neither is a character on its own, so a conversion has to settle
    // on something for them, and both ways of editing must settle on the same.
    QString withLoneSurrogates = QStringLiteral("[mode11]\r\nname=a");
    withLoneSurrogates += QChar(0xD800);
    withLoneSurrogates += QStringLiteral("b\r\nscore=900\r\n[mode12]\r\nname=");
    withLoneSurrogates += QChar(0xDC00);
    withLoneSurrogates += QStringLiteral("\r\nscore=800\r\ntime=3");

    // chopped(2) takes off the last CR LF. In "huge unknown sections between" the table is cut at
    // byte 230; each of its ten sections is 46 bytes long, so the cut falls cleanly after the
    // fifth, mode13, and before mode23.
    return {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("full table"), table},
        {QStringLiteral("full table, last line unbroken"), table.chopped(2)},
        {QStringLiteral("header only, unbroken"), "[mode11]"},
        {QStringLiteral("unknown section, unbroken"), "[x]\r\nk=v"},
        {QStringLiteral("trailing blank, unbroken"), section("mode13", "score=500\r\n") + "   "},
        {QStringLiteral("trailing blank lines"), section("mode15", "score=5\r\n\r\n  \r\n") + section("mode14", "")},
        {QStringLiteral("keys before any section"), "score=9999\r\nname=z\r\n" + table},
        {QStringLiteral("duplicate sections"),
         section("mode13", row("first", 700)) + section("mode12", row("x", 800)) + section("mode13", row("second", 9000))
             + section("MODE14", "name=dup\r\n")},
        {QStringLiteral("padded and cased names"),
         "  [ MODE11 ]  \r\n  NAME  =  bob  \r\n Score = 900 \r\n[Mode12] trailing\r\nRANK='AA'\r\nscore=\"800\"\r\n"},
        {QStringLiteral("keys without equals"), section("mode12", "name\r\nscore\r\n  rank  \r\n") + "[mode13]\r\ntime"},
        {QStringLiteral("broken headers"), "[mode11\r\nname=a\r\nscore=900\r\n[mode12]x]\r\nscore=800\r\n"},
        {QStringLiteral("lone line breaks"), "[mode11]\nname=a\rscore=900\n\r[mode12]\r\rscore=800\n\ntime=4\r"},
        {QStringLiteral("code page 932"),
         section("mode11", "name=" + So + Hyo + "\r\nscore=900\r\n") + section("mode12", "name=" + Zo + "]\r\nscore=800\r\n")
             + "[" + So + "]\r\n" + So + "=" + Hyo + "\r\nname=\x81"},
        {QStringLiteral("a line longer than a piece read"),
         section("mode12", "name=" + QByteArray(200000, 'n') + "\r\nscore=800\r\n") + section("mode11", row("w1", 900))},
        {QStringLiteral("values with NUL and long"),
         section("mode11", QByteArray("name=a\0b\r\nscore=900\r\n", 22)) + section("mode12", "name=" + QByteArray(3000, 'n') + "\r\nscore=800\r\n")},
        {QStringLiteral("missing sections and keys"),
         section("mode11", "score=900\r\n") + section("mode13", "name=c\r\nscore=700\r\n") + section("mode25", "time=1\r\n")},
        {QStringLiteral("huge unknown sections first"), unknown + table},
        {QStringLiteral("huge unknown sections between"), table.first(table.size() / 2) + unknown + table.sliced(table.size() / 2)},
        {QStringLiteral("utf-8 with mark"), "\xEF\xBB\xBF" + section("mode11", "name=ぺかるん\r\nscore=900\r\n") + "[mode12]"},
        {QStringLiteral("utf-16le, lone surrogates"), utf16Le(withLoneSurrogates)},
        {QStringLiteral("utf-16be, lone surrogates"), utf16Be(withLoneSurrogates)},
    };
}

// What one registration needs besides the path, so that both ways of making it are given the same
// values.
struct Entry {
    AnswerStyle style;
    QString name;
    qint32 score;
    qint32 time;
};

// The registration as it was made before: every read and write a look-up of its own in
// the copy that Edit hands out.
void registerKeyByKey(const QString &path, const Entry &entry)
{
    // The reads inside see the writes already made to the same copy. The order of the steps
    // therefore matters just as it would on the file.
    ScoreFile(path).Edit([&](ScoreFile &file) {
        int place = 5;
        for (int n = 1; n <= 5; ++n) {
            if (file.ReadInteger(sectionName(entry.style, n), QStringLiteral("score"), 0) < entry.score) {
                place = n;
                break;
            }
        }
        // Goes upwards from place 4, so each row is read before the step that overwrites it. A
        // missing key is written out as its default, and the one-pass registration has to add it
        // too.
        for (int n = 4; n >= place; --n) {
            const QString from = sectionName(entry.style, n);
            const QString to = sectionName(entry.style, n + 1);
            for (const char *key : {"name", "rank"})
                file.WriteString(to, QLatin1String(key), file.ReadString(from, QLatin1String(key), QStringLiteral("---")));
            for (const char *key : {"score", "time"})
                file.WriteInteger(to, QLatin1String(key), file.ReadInteger(from, QLatin1String(key), 0));
        }
        const QString at = sectionName(entry.style, place);
        file.WriteString(at, QStringLiteral("name"), entry.name);
        file.WriteString(at, QStringLiteral("rank"), RankTitle(entry.score));
        file.WriteInteger(at, QStringLiteral("score"), entry.score);
        file.WriteInteger(at, QStringLiteral("time"), entry.time);
    });
}

} // namespace

class TestRegistrationOnePass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registrationWritesWhatKeyByKeyWrites_data();
    void registrationWritesWhatKeyByKeyWrites();
    void settingsInOneGoAreSettingsInTurn_data();
    void settingsInOneGoAreSettingsInTurn();
    void valuesInOneGoAreValuesOneByOne();
    void changesReadPieceByPieceAreThoseOfTheWholeText_data();
    void changesReadPieceByPieceAreThoseOfTheWholeText();
};

void TestRegistrationOnePass::registrationWritesWhatKeyByKeyWrites_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QDir fixtures(QStringLiteral(FIXTURES_DIR));
    // Every file in the fixtures folder becomes a row, in order of name, so a new fixture is
    // tested as soon as it is put there.
    for (const QString &name : fixtures.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << fileBytes(fixtures.filePath(name));
    for (const auto &[name, bytes] : generatedFiles())
        QTest::newRow(qPrintable(name)) << bytes;
}

void TestRegistrationOnePass::registrationWritesWhatKeyByKeyWrites()
{
    QFETCH(QByteArray, bytes);
    // The order matters, as each entry meets the table the last one left. On the full table the
    // Words scores go to places 1, 4, 5 and 5: 99999 leads, 800 goes below the old 800, then 650
    // and 0 each overwrite the last row. The names bring padding, quotes, an emoji code page 932
    // cannot hold, an empty name and the "---" of an empty place, and several of them are moved
    // again by later entries.
    const QList<Entry> entries{
        {AnswerStyle::Words, QStringLiteral("ベンチ"), 99999, 60},
        {AnswerStyle::Swatches, QStringLiteral("  padded  "), 750, 1},
        {AnswerStyle::Words, QStringLiteral("'quoted'"), 800, 2},
        {AnswerStyle::Words, QStringLiteral("ソ表ゾ😀"), 650, 3},
        {AnswerStyle::Swatches, QString(), -5, 0},
        {AnswerStyle::Words, QStringLiteral("---"), 0, 5999},
        {AnswerStyle::Swatches, QStringLiteral("ﾍﾟｶﾙﾝ"), 2950, 100},
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString onePass = dir.filePath(QStringLiteral("one.dat"));
    const QString keyByKey = dir.filePath(QStringLiteral("keys.dat"));
    // For an empty row neither file is made, so the first registration of each has to create its
    // file.
    if (!bytes.isEmpty()) {
        writeFileBytes(onePass, bytes);
        writeFileBytes(keyByKey, bytes);
    }
    // One after another on the same file, so that later ones meet the rows and
    // sections the earlier ones added.
    for (const Entry &entry : entries) {
        // Both files are compared after each entry and not just at the end, so a failure points to
        // the first registration that differs.
        EntryRanking(onePass, entry.style, entry.name, entry.score, entry.time);
        registerKeyByKey(keyByKey, entry);
        QCOMPARE(fileBytes(onePass), fileBytes(keyByKey));
    }
}

void TestRegistrationOnePass::settingsInOneGoAreSettingsInTurn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &[name, bytes] : generatedFiles()) {
        // Each row costs 300 runs with up to eleven rewrites of the whole text in each, too much
        // for files of more than 800,000 bytes.
        if (!name.startsWith(QLatin1String("huge")))
            QTest::newRow(qPrintable(name)) << bytes;
    }
}

// Settings no registration makes: the same key twice, a value set back, names in other
// cases, and names the one pass leaves to the key-by-key way.
void TestRegistrationOnePass::settingsInOneGoAreSettingsInTurn()
{
    QFETCH(QByteArray, bytes);
    // The order of these three lists counts: runs limited to plain names draw from the first four
    // sections, the first four keys and the first six values. Behind those stand names that differ
    // in case or padding or hold "=" or "]", a key whose last byte is a backslash, and a value
    // with a line break.
    const QList<QByteArray> sections{"mode11", "MODE12", "mode13", "new1", "New1", " mode12 ", "a=b", "x]"};
    const QList<QByteArray> keys{"name", "NAME", "score", "extra", " rank ", "k=v", So};
    const QList<QByteArray> values{"", "900", " 900 ", "v", "'q'", So + Hyo, "a\rb"};
    for (quint32 seed = 0; seed < 300; ++seed) {
        QRandomGenerator random(seed);
        // Even seeds stay with plain names and values, odd seeds draw from the whole lists.
        // Without the split nearly every run would hold an odd name, and the plain case would
        // hardly be tested.
        const bool plainOnly = seed % 2 == 0;
        std::vector<IniText::Setting> settings;
        const int count = random.bounded(1, 12);
        for (int n = 0; n < count; ++n) {
            const int sectionLimit = plainOnly ? 4 : int(sections.size());
            const int keyLimit = plainOnly ? 4 : int(keys.size());
            const int valueLimit = plainOnly ? 6 : int(values.size());
            settings.push_back({sections[random.bounded(sectionLimit)], keys[random.bounded(keyLimit)],
                                values[random.bounded(valueLimit)]});
        }
        // withValue returns a new text and leaves the old one alone, so text still holds the
        // starting bytes for the two one-pass calls below.
        const IniText text(bytes);
        IniText inTurn = text;
        for (const IniText::Setting &setting : settings)
            inTurn = inTurn.withValue(setting.section, setting.key, setting.value);
        QCOMPARE(text.withValues(settings).bytes(), inTurn.bytes());
        // Writes to keys read before, and, in other runs, to some that were not.
        std::vector<IniText::KeyName> read;
        // About three settings in four are also read first. The same key can be drawn twice and is
        // then listed twice.
        for (const IniText::Setting &setting : settings) {
            if (random.bounded(4) != 0)
                read.push_back({setting.section, setting.key});
        }
        // The callback gets the values found, in the order of read, and answers with the settings
        // to make. Here the answer does not depend on them, so the result must equal the settings
        // made in turn. The inner lambda is there because QCOMPARE leaves with a bare return,
        // which a lambda that returns settings cannot do.
        const IniText fromRead = text.withValuesFrom(read, [&](const std::vector<std::optional<QByteArray>> &found) {
            [&] { QCOMPARE(found, text.values(read)); }();
            return settings;
        });
        QCOMPARE(fromRead.bytes(), inTurn.bytes());
    }
}

void TestRegistrationOnePass::valuesInOneGoAreValuesOneByOne()
{
    // Names in another case, names with padding, sections and keys that many of the files lack,
    // and a name of code page 932 bytes ending in a backslash.
    const std::vector<IniText::KeyName> keys{{"mode11", "name"}, {"MODE11", "Score"}, {" mode12 ", " name "},
                                             {"mode13", "name"},  {"mode14", "rank"},  {"mode25", "time"},
                                             {"x", "k"},          {So, So},            {"mode15", "score"}};
    for (const auto &[name, bytes] : generatedFiles()) {
        const IniText text(bytes);
        const std::vector<std::optional<QByteArray>> all = text.values(keys);
        // The count is checked first because the loop below indexes all by the positions in keys.
        // A key that is not found must therefore still have its entry.
        QCOMPARE(all.size(), keys.size());
        for (std::size_t index = 0; index < keys.size(); ++index)
            QVERIFY2(all[index] == text.value(keys[index].section, keys[index].key), qPrintable(name));
    }
}

void TestRegistrationOnePass::changesReadPieceByPieceAreThoseOfTheWholeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("piece"); // the most bytes one read gives
    for (const auto &[name, bytes] : generatedFiles()) {
        if (name.startsWith(QLatin1String("utf-16")))
            continue; // converted whole, never read in pieces
        // Pieces of one and three bytes split every CR LF and every header somewhere.
        const QList<qsizetype> pieces = bytes.size() > 100000 ? QList<qsizetype>{61, bytes.size()}
                                                              : QList<qsizetype>{1, 3, 61, bytes.size() + 1};
        // Texts over 100,000 bytes are read only in pieces of 61 bytes and whole, since single
        // bytes over 40 seeds would take far too long. For the rest the last size is one more than
        // the text, which keeps it above zero even for the empty file.
        for (const qsizetype piece : pieces)
            QTest::addRow("%s, pieces of %lld", qPrintable(name), qlonglong(piece)) << bytes << piece;
    }
}

// The bytes past the last change are the text's own, whether or not they were read.
void TestRegistrationOnePass::changesReadPieceByPieceAreThoseOfTheWholeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, piece);
    const QList<QByteArray> sections{"mode11", "MODE12", "mode13", "new1", " mode12 ", "a=b"};
    const QList<QByteArray> keys{"name", "NAME", "score", "extra", " rank ", "k=v"};
    const QList<QByteArray> values{"", "900", " 900 ", "v", "'q'", So + Hyo};
    const IniText text(bytes);
    for (quint32 seed = 0; seed < 40; ++seed) {
        QRandomGenerator random(seed);
        const bool plainOnly = seed % 2 == 0;
        std::vector<IniText::Setting> settings;
        std::vector<IniText::KeyName> read;
        for (int n = random.bounded(1, 8); n > 0; --n) {
            const QByteArray &section = sections[random.bounded(plainOnly ? 4 : int(sections.size()))];
            const QByteArray &key = keys[random.bounded(plainOnly ? 4 : int(keys.size()))];
            settings.push_back({section, key, values[random.bounded(int(values.size()))]});
            // In every fourth run, seeds 1, 5, 9 and so on, about a third of the keys are written
            // without being read first. In the other runs each key written is also read.
            if (seed % 4 != 1 || random.bounded(3) != 0)
                read.push_back({section, key});
        }
        // Used for both the stream and the whole text, so the two are given the same settings. It
        // also checks that the values the stream gathered piece by piece are those of the whole
        // text.
        const IniText::SettingsFor settingsFor = [&](const std::vector<std::optional<QByteArray>> &found) {
            [&] { QCOMPARE(found, text.values(read)); }();
            return settings;
        };
        // Position of the reader in bytes. Each call hands over at most piece bytes, however many
        // are asked for, and 0 once the text is used up: with pieces of 3 and 8 bytes left, large
        // requests get 3, 3, 2 and then 0.
        qsizetype at = 0;
        IniText::Stream stream([&](char *into, qsizetype size) {
            const qsizetype count = std::min({size, piece, bytes.size() - at});
            std::memcpy(into, bytes.constData() + at, std::size_t(count));
            at += count;
            return count;
        });
        const std::optional<std::vector<IniText::Change>> changes = stream.changesFrom(read, settingsFor);
        // As a registration's settings: plain names, every key written read first.
        QVERIFY(changes || !plainOnly);
        // No result means the stream leaves these settings to another way. The check above lets
        // that pass only for odd seeds, and there is then nothing to compare.
        if (!changes)
            continue;
        QByteArray edited;
        qsizetype copied = 0;
        // begin and end are positions in the original bytes, not shifted by earlier changes. A
        // change from 10 to 13 copies the bytes up to 10, adds its own bytes and goes on from 13;
        // equal ends insert without removing. This works only if the changes are in order and do
        // not overlap, which is checked first.
        for (const IniText::Change &change : *changes) {
            QVERIFY(change.begin >= copied && change.end >= change.begin && change.end <= bytes.size());
            edited += bytes.mid(copied, change.begin - copied) + change.bytes;
            copied = change.end;
        }
        // The tail comes from the original bytes, and if there are no changes that is the whole
        // text.
        edited += bytes.sliced(copied);
        QCOMPARE(edited, text.withValuesFrom(read, settingsFor).bytes());
    }
}

QTEST_GUILESS_MAIN(TestRegistrationOnePass)
#include "tst_registrationonepass.moc"
