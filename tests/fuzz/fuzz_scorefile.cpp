// Arbitrary bytes as the score file: the reads the program makes, then a
// registration, which must read back as written and leave every line it had no
// business with byte for byte where it was (the other table's lines among them; in a
// UTF-16 file, every line of its text).
// The file lives in memory (scripts/fuzz.sh points TMPDIR at /dev/shm). A table is
// read as the ranking window reads it, through the look-ups of a ScoreFile, but on
// one reading of the file: what reading the file again and again would add is one
// code path, which the qualification, the unlock rule and the registration take.
#include "FileText.h"
#include "IntegerText.h"
#include "Ranking.h"
#include "ScoreFile.h"
#include "Utf16File.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace pekarun;

namespace {

const std::array<QByteArray, 4> EntryKeys{"name", "rank", "score", "time"};

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_scorefile: %s\n", what);
        std::abort();
    }
}

QString sectionName(AnswerStyle style, int place)
{
    return (style == AnswerStyle::Words ? QStringLiteral("mode1") : QStringLiteral("mode2")) + QString::number(place);
}

struct TableEntry {
    QString name;
    QString rank;
    qint32 score;
    qint32 time;
    bool operator==(const TableEntry &) const = default;
};

TableEntry readEntry(const ScoreFile &file, AnswerStyle style, int place)
{
    const QString section = sectionName(style, place);
    const TableEntry entry{file.ReadString(section, QStringLiteral("name"), QStringLiteral("---")),
                           file.ReadString(section, QStringLiteral("rank"), QStringLiteral("---")),
                           file.ReadInteger(section, QStringLiteral("score"), 0),
                           file.ReadInteger(section, QStringLiteral("time"), 0)};
    // Texts that are no numbers, for the number reader, without another look-up.
    integerFromText(entry.name);
    integerFromText(entry.rank);
    return entry;
}

using Table = std::array<TableEntry, 5>;

Table readTable(const QString &path, AnswerStyle style)
{
    Table table;
    ScoreFile(path).Edit([&](const ScoreFile &file) {
        for (int place = 1; place <= 5; ++place)
            table[place - 1] = readEntry(file, style, place);
    });
    return table;
}

// A line with its own line break, and what the reading rules make of it.
struct Line {
    QByteArrayView bytes;
    QByteArrayView section; // the section it is in, or is the header of
    bool header = false;
    bool entryKey = false; // a key line of one of the four entry keys
};

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(char16_t(uchar(text.front()))))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(char16_t(uchar(text.back()))))
        text.chop(1);
    return text;
}

// Only ASCII letters fold, as in the reading rules; a folded second byte of a
// double-byte name could only make the check stricter.
bool sameFoldedName(QByteArrayView name, QByteArrayView lowerCaseName)
{
    const auto folded = [](char byte) { return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte; };
    return name.size() == lowerCaseName.size() && std::equal(name.begin(), name.end(), lowerCaseName.begin(), [&](char a, char b) {
               return folded(a) == b;
           });
}

constexpr QByteArrayView Bom("\xEF\xBB\xBF");

// The lines after the byte order mark, which belongs to the file, not to its first line.
QList<Line> classifiedLines(const QByteArray &file)
{
    const FileEncoding encoding = file.startsWith(Bom) ? FileEncoding::Utf8 : FileEncoding::Ansi;
    QList<Line> lines;
    QByteArrayView section;
    qsizetype begin = encoding == FileEncoding::Utf8 ? Bom.size() : 0;
    while (begin < file.size()) {
        qsizetype end = begin;
        while (end < file.size() && file[end] != '\r' && file[end] != '\n')
            ++end;
        const QByteArrayView content = QByteArrayView(file).sliced(begin, end - begin);
        if (end < file.size())
            end += (file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n') ? 2 : 1;

        Line line{QByteArrayView(file).sliced(begin, end - begin), {}, false, false};
        const QByteArrayView text = trimmed(content);
        qsizetype closing = -1;
        for (qsizetype pos = 1; text.startsWith('[') && pos < text.size(); pos += characterLength(text, pos, encoding)) {
            if (text[pos] == ']')
                closing = pos;
        }
        if (closing > 0) {
            section = trimmed(text.sliced(1, closing - 1));
            line.header = true;
        } else {
            // A key without '=' is a key all the same, and a write gives it a value.
            const qsizetype equals = text.indexOf('=');
            const QByteArrayView key = trimmed(equals >= 0 ? text.first(equals) : text);
            line.entryKey = std::any_of(EntryKeys.begin(), EntryKeys.end(), [key](const QByteArray &entryKey) {
                return sameFoldedName(key, entryKey);
            });
        }
        line.section = section;
        lines << line;
        begin = end;
    }
    return lines;
}

bool inTable(const Line &line, AnswerStyle style)
{
    static const auto sectionsOf = [](AnswerStyle of) {
        std::array<QByteArray, 5> sections;
        for (int place = 1; place <= 5; ++place)
            sections[place - 1] = sectionName(of, place).toLatin1();
        return sections;
    };
    static const std::array<QByteArray, 5> WordSections = sectionsOf(AnswerStyle::Words);
    static const std::array<QByteArray, 5> SwatchSections = sectionsOf(AnswerStyle::Swatches);
    const std::array<QByteArray, 5> &sections = style == AnswerStyle::Words ? WordSections : SwatchSections;
    return std::any_of(sections.begin(), sections.end(),
                       [&line](const QByteArray &section) { return sameFoldedName(line.section, section); });
}

// A UTF-16 file's lines are those of its text, which the reader works on as UTF-8.
QByteArray textOf(const QByteArray &file)
{
    const std::optional<Utf16File> utf16 = Utf16File::of(file);
    return utf16 ? utf16->utf8Text() : file;
}

// The registration may rewrite the entry key lines of its table's sections, add
// such lines and the sections' headers, and end a last line that had no line break.
void requireUnwrittenLinesKept(const QByteArray &before, const QByteArray &after, AnswerStyle style)
{
    const QByteArray oldText = textOf(before);
    const QByteArray newText = textOf(after);
    require(oldText.startsWith(Bom) == newText.startsWith(Bom), "the byte order mark came or went");
    const QList<Line> oldLines = classifiedLines(oldText);
    const QList<Line> newLines = classifiedLines(newText);
    const auto mayBeWritten = [style](const Line &line) {
        return (line.header || line.entryKey) && inTable(line, style);
    };
    qsizetype next = 0;
    for (qsizetype index = 0; index < oldLines.size(); ++index) {
        const Line &old = oldLines[index];
        if (old.entryKey && inTable(old, style))
            continue;
        const bool lastWithoutBreak = index == oldLines.size() - 1 && !old.bytes.endsWith('\n') && !old.bytes.endsWith('\r');
        while (next < newLines.size() && newLines[next].bytes != old.bytes
               && !(lastWithoutBreak && newLines[next].bytes.size() == old.bytes.size() + 2
                    && newLines[next].bytes.startsWith(old.bytes) && newLines[next].bytes.endsWith("\r\n"))) {
            require(mayBeWritten(newLines[next]), "a line the registration had no business with changed");
            ++next;
        }
        require(next < newLines.size(), "a line the registration had no business with is gone");
        ++next;
    }
    for (; next < newLines.size(); ++next)
        require(mayBeWritten(newLines[next]), "the registration added a line it had no business with");
}

QString dataFile()
{
    static QTemporaryDir folder;
    require(folder.isValid(), "no temporary folder");
    return folder.filePath(QStringLiteral("Data.dat"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<Utf16File> utf16 = Utf16File::of(before))
        require(utf16->fileBytes(utf16->utf8Text()) == before, "a UTF-16 file's text does not give back its bytes");
    const QString path = dataFile();
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) && file.write(before) == before.size(), "cannot write the input");
    }

    const size_t hash = qHash(before);
    const AnswerStyle style = hash % 2 == 0 ? AnswerStyle::Words : AnswerStyle::Swatches;
    const Table table = readTable(path, style);
    const qint32 score = qint32((hash >> 1) % 12001) - 5000;
    Qualifies(path, style, score);
    AdvancedUnlocked(path);

    static const char16_t *const Names[] = {u"ソ表", u"ﾍﾟｶﾙﾝ", u"abcdefghijkl", u"", u"ゾ]", u"a=b", u"[mode11]"};
    const QString name = QString::fromUtf16(Names[(hash >> 16) % std::size(Names)]);
    const qint32 time = qint32((hash >> 24) % 6000);
    int place = 0;
    try {
        place = EntryRanking(path, style, name, score, time);
    } catch (const EIniFileException &) {
        require(false, "the registration could not be written");
    }
    require(place >= 1 && place <= 5, "a place outside the table");

    const Table registered = readTable(path, style);
    require(registered[place - 1] == TableEntry{name, RankTitle(score), score, time}, "the entry reads back otherwise");
    for (int n = 1; n < place; ++n)
        require(registered[n - 1] == table[n - 1], "an entry above the new one changed");
    for (int n = place; n < 5; ++n) {
        require(registered[n].score == table[n - 1].score && registered[n].time == table[n - 1].time,
                "an entry did not move down one place");
    }

    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "cannot read the result");
    requireUnwrittenLinesKept(before, file.readAll(), style);
    return 0;
}
