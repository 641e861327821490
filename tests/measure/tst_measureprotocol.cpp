/*
 * Tests how a Stroop protocol file is read, refused, written and turned into an output folder.
 * Table rows feed parseProtocol with text held in memory and expect either a whole Protocol or an
 * exact error message. Two further tests go through the disk: one saves a Protocol and reads it
 * back, the other puts a file of the largest size, an oversized one, a FIFO or a folder at the
 * path. The rows lean on the defaults of Protocol, so a changed default has to be followed in
 * ExampleFile and in the messages that quote it.
 */
#include "ProtocolFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace pekarun;

Q_DECLARE_METATYPE(Protocol)

namespace {

// The final newline matters: readsOnlyASmallRegularFile pads this text with ';', and the padding
// then forms a comment line of its own instead of joining the output line.
const QByteArray ExampleFile = R"([protocol]
name=stroop-kanji
words=kanji          ; hiragana | katakana | kanji | english
trials=96            ; analysed trials (practice not counted)
blocks=2             ; a pause screen between blocks
congruent=0.5        ; share of the analysed trials whose word names the ink
neutral=0.25         ; share whose word names no colour (0: none)
practice=8           ; practice trials with ○/× feedback, not analysed
fixation_ms=500      ; a "＋" before each word
blank_ms=500         ; an empty panel after each answer
deadline_ms=3000     ; no answer by then: recorded as a time-out, next trial
output=              ; folder for the files; empty: the player's documents folder, pekarun/
)";

// Starts from the defaults, so a row names just the members that differ, and comparing the whole
// Protocol also catches a key that alters some other member.
Protocol changed(const std::function<void(Protocol &)> &change)
{
    Protocol protocol;
    change(protocol);
    return protocol;
}

} // namespace

// QTest pairs a test slot with the slot of the same name plus _data, so the two must be renamed
// together or the test loses its rows.
class TestProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEachKey_data();
    void readsEachKey();
    void refusesNamingTheKey_data();
    void refusesNamingTheKey();
    void writtenProtocolReadsBack_data();
    void writtenProtocolReadsBack();
    void readsOnlyASmallRegularFile_data();
    void readsOnlyASmallRegularFile();
    void outputFolderOfTheProtocol();
};

// The example every teacher starts from gives the defaults; each key read
// changes its own member only, whatever the comments and line ends around it.
void TestProtocol::readsEachKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Protocol>("expected");
    QTest::newRow("the example") << ExampleFile << Protocol();
    QTest::newRow("only the section: defaults") << QByteArray("[protocol]\n") << Protocol();
    // Spaces around '=' and after the value are dropped along with the carriage return. The ';'
    // after \xBF also ends the hex escape; a hex digit in that place would be taken into it.
    QTest::newRow("byte order mark, CRLF, comment lines")
        << QByteArray("\xEF\xBB\xBF; a class's protocol\r\n# 2nd form\r\n[protocol]\r\ntrials = 40 \r\n")
        << changed([](Protocol &p) { p.trials = 40; });
    QTest::newRow("Japanese name") << QByteArray("[protocol]\nname=ストループ_1\n")
                                   << changed([](Protocol &p) { p.name = QStringLiteral("ストループ_1"); });
    QTest::newRow("words") << QByteArray("[protocol]\nwords=hiragana\t; after a tab\n")
                           << changed([](Protocol &p) { p.words = WordScript::Hiragana; });
    QTest::newRow("shares") << QByteArray("[protocol]\ncongruent=0.4 # forty per cent\nneutral=0\n")
                            << changed([](Protocol &p) {
                                   p.congruentShare = 0.4;
                                   p.neutralShare = 0;
                               });
    QTest::newRow("timings") << QByteArray("[protocol]\nfixation_ms=0\nblank_ms=250\ndeadline_ms=60000\npractice=0\n")
                             << changed([](Protocol &p) {
                                    p.fixationMs = 0;
                                    p.blankMs = 250;
                                    p.deadlineMs = 60000;
                                    p.practiceTrials = 0;
                                });
    // The number of blocks may equal the number of trials, here 3 and 3; one block more is refused
    // in the next table.
    QTest::newRow("a block per trial") << QByteArray("[protocol]\ntrials=3\nblocks=3\n") << changed([](Protocol &p) {
        p.trials = 3;
        p.blocks = 3;
    });
    // A ';' starts a comment only after white space: "3;b" stays in the value, while " ; shared"
    // is cut off. The comma and the backslashes are plain characters here, unlike in the INI
    // format of QSettings.
    QTest::newRow("Windows folder with a comma and ;") << QByteArray("[protocol]\noutput=C:\\data\\class, 3;b ; shared\n")
                                                       << changed([](Protocol &p) {
                                                              p.outputFolder = QStringLiteral("C:\\data\\class, 3;b");
                                                          });
}

void TestProtocol::readsEachKey()
{
    QFETCH(QByteArray, text);
    QFETCH(Protocol, expected);
    const ProtocolReading reading = parseProtocol(text);
    // Has to come before the dereference below; on failure it shows the parser's own reason.
    QVERIFY2(reading.protocol, qPrintable(reading.error));
    QCOMPARE(*reading.protocol, expected);
}

// A slip in a file is refused before a session runs, in words a student can act on.
void TestProtocol::refusesNamingTheKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const auto row = [](const char *name, const char *lines, const char *error) {
        QTest::newRow(name) << QByteArray("[protocol]\n") + lines << QString::fromUtf8(error);
    };
    row("no trials", "trials=0", "trials の値が範囲外です（1〜1000）");
    row("too many trials", "trials=1001", "trials の値が範囲外です（1〜1000）");
    // The upper limit of blocks is the number of trials: 12 in this row, and the default 96 in the
    // next, which sets no trials.
    row("more blocks than trials", "trials=12\nblocks=13", "blocks の値が範囲外です（1〜12）");
    row("no blocks", "blocks=0", "blocks の値が範囲外です（1〜96）");
    row("share over one", "congruent=1.5", "congruent の値が範囲外です（0〜1）");
    row("negative share", "neutral=-0.1", "neutral の値が範囲外です（0〜1）");
    // "nan" does read as a number, so it is the range check that must refuse it. NaN compares
    // false with everything, and a test written as "below 0 or above 1" would let it through.
    row("share not a number", "neutral=nan", "neutral の値が範囲外です（0〜1）");
    // Each share is in range alone; only the sum, 1.1, is too large.
    row("shares over one together", "congruent=0.8\nneutral=0.3", "congruent と neutral の和が 1 を超えています");
    row("practice", "practice=101", "practice の値が範囲外です（0〜100）");
    row("fixation", "fixation_ms=5001", "fixation_ms の値が範囲外です（0〜5000）");
    row("blank", "blank_ms=-1", "blank_ms の値が範囲外です（0〜5000）");
    row("deadline too short", "deadline_ms=499", "deadline_ms の値が範囲外です（500〜60000）");
    row("deadline too long", "deadline_ms=60001", "deadline_ms の値が範囲外です（500〜60000）");
    row("not an integer", "trials=9.5", "2 行目: trials の値が整数ではありません");
    row("not a share", "congruent=half", "2 行目: congruent の値が数ではありません");
    row("unknown words", "words=romaji", "2 行目: words の値は hiragana, katakana, kanji, english のどれかです");
    row("empty name", "name=   ; none", "name が空です");
    row("name with a slash", "name=a/b", "name に使えるのは 40 文字までの文字・数字と - _ . です");
    // A dot is allowed inside a name, as the round-trip row "色読み.2" shows, but not as its first
    // character.
    row("hidden name", "name=.x", "name に使えるのは 40 文字までの文字・数字と - _ . です");
    // A misspelt key is an error, because skipping it would leave the default in force unnoticed.
    row("unknown key", "trails=96", "2 行目: trails というキーはありません");
    row("key twice", "trials=10\ntrials=20", "3 行目: trials が二度書かれています");
    row("other section", "trials=10\n[display]", "3 行目: [protocol] のほかの見出しは書けません");
    row("no equals sign", "trials 96", "2 行目: 「キー=値」の形ではありません");
    // Written out in full, since row() would put the section heading first.
    QTest::newRow("key before the section") << QByteArray("trials=5\n[protocol]\n")
                                            << QStringLiteral("1 行目: [protocol] の見出しより前に書かれています");
    QTest::newRow("no section") << QByteArray("; nothing\n") << QStringLiteral("[protocol] の見出しがありません");
    // Both bytes are UTF-8 continuation bytes, which cannot begin a character.
    QTest::newRow("not UTF-8") << QByteArray("[protocol]\nname=\x8D\x95\n") << QStringLiteral("UTF-8 で書かれていません");
}

void TestProtocol::refusesNamingTheKey()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const ProtocolReading reading = parseProtocol(text);
    QVERIFY(!reading.protocol);
    QCOMPARE(reading.error, error);
}

void TestProtocol::writtenProtocolReadsBack_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("defaults") << Protocol();
    QTest::newRow("every key changed") << changed([](Protocol &p) {
        p.name = QStringLiteral("色読み.2");
        p.words = WordScript::English;
        p.trials = 1000;
        p.blocks = 7;
        // Neither share has a finite binary or decimal form, so the file must carry enough digits
        // for the Protocol read back to compare equal. Their sum is 1, the most that is allowed.
        p.congruentShare = 1.0 / 3;
        p.neutralShare = 2.0 / 3;
        p.practiceTrials = 0;
        p.fixationMs = 0;
        p.blankMs = 5000;
        p.deadlineMs = 500;
        // Neither ';' nor '#' follows white space here, so the reader must keep both as part of
        // the folder.
        p.outputFolder = QStringLiteral("\\\\server\\class 3, 2024;#a");
    });
}

void TestProtocol::writtenProtocolReadsBack()
{
    QFETCH(Protocol, protocol);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.ini"));
    // An empty optional means the file was saved; otherwise it holds the error.
    QCOMPARE(saveProtocolFile(path, protocol), std::nullopt);
    const ProtocolReading reading = readProtocolFile(path);
    QVERIFY2(reading.protocol, qPrintable(reading.error));
    QCOMPARE(*reading.protocol, protocol);
}

// The file rule: a FIFO is refused at once rather than waited on, and a folder,
// a file too big to be a protocol or a missing one each say so.
void TestProtocol::readsOnlyASmallRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    // An empty start means that the file must be read without error.
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("largest") << "largest" << QString();
    QTest::newRow("one byte more") << "too big" << "は大きすぎて";
    QTest::newRow("FIFO") << "fifo" << "を読めません";
    QTest::newRow("folder") << "folder" << "を読めません";
    QTest::newRow("missing") << "missing" << "がありません";
}

void TestProtocol::readsOnlyASmallRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, errorStart);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.ini"));
    if (kind == u"largest" || kind == u"too big") {
        QByteArray text = ExampleFile;
        // The bool adds 1 for "too big", so the file has exactly MaxProtocolFileBytes or one byte
        // more.
        text += QByteArray(MaxProtocolFileBytes - text.size() + (kind == u"too big"), ';');
        // Declared inside this branch so that its destructor flushes and closes the file before
        // readProtocolFile opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    } else if (kind == u"fifo") {
        // Nobody opens the writing end, so a plain blocking open for reading would hang the test.
        // Mode 0600 lets the owner read, which rules out permissions as the cause of the refusal.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("p.ini")));
    }
    const ProtocolReading reading = readProtocolFile(path);
    QCOMPARE(reading.protocol.has_value(), errorStart.isEmpty());
    if (!errorStart.isEmpty())
        QVERIFY2(reading.error.startsWith(path + u' ' + errorStart), qPrintable(reading.error));
}

void TestProtocol::outputFolderOfTheProtocol()
{
    Protocol protocol;
    // An empty outputFolder leads to the documents folder, and the second argument plays no part.
    // Below, a relative folder is resolved against that argument and cleaned, so /srv/class with
    // data/../results gives /srv/class/results; an absolute one is taken as it is.
    QCOMPARE(outputFolder(protocol, QStringLiteral("/srv/class")),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/pekarun"));
    protocol.outputFolder = QStringLiteral("data/../results");
    QCOMPARE(outputFolder(protocol, QStringLiteral("/srv/class")), QStringLiteral("/srv/class/results"));
    protocol.outputFolder = QStringLiteral("/mnt/shared");
    QCOMPARE(outputFolder(protocol, QStringLiteral("/srv/class")), QStringLiteral("/mnt/shared"));
}

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_measureprotocol.moc"
