/*
 * Drives a TForm2 window built over a Data.dat in a temporary folder and checks what its labels
 * show, where they sit and which of them turn red. The form is given the file's path when it is
 * built, so a test writes its values through ScoreFile first and creates the form afterwards.
 * Cells are found by object name, a column word followed by a row from 1 to 10; rows 1 to 5 come
 * from sections mode11 to mode15, rows 6 to 10 from mode21 to mode25.
 */
#include "MainWindowSize.h"
#include "ScoreFile.h"
#include "Unit2.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "UiTestSupport.h"

using namespace pekarun;
using namespace pekarun::test;

namespace {

// Each word is both the prefix of a cell's object name and the text of its heading. The order is
// left to right and must match titles, headingLefts and rowLefts in rowsLieInTheirTableBox(),
// which are read with the same index.
const char *const Columns[] = {"Name", "Time", "Rank", "Score"};

// Joins column and row into the object name, so "Time" and 7 look up "Time7". A missing label
// gives a text that no test expects, which makes the comparison fail readably instead of
// dereferencing null.
QString cell(const TForm2 &form, const char *column, int row)
{
    auto *label = form.findChild<QLabel *>(QLatin1String(column) + QString::number(row));
    return label ? label->text() : QStringLiteral("<no label>");
}

// WindowText is the palette role a QLabel draws its text with. A missing label gives false, just
// like a label in another colour.
bool isRed(const TForm2 &form, const char *column, int row)
{
    auto *label = form.findChild<QLabel *>(QLatin1String(column) + QString::number(row));
    return label && label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

class TestUnit2 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString dataFile() const { return m_dir.filePath(QStringLiteral("Data.dat")); }


private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The folder is shared by them
    // all, so a file left by one row would otherwise be read by the next.
    void init()
    {
        QFile::remove(dataFile());
    }

    // A first start has no score file: every place shows the defaults.
    void withoutScoreFileEveryRowShowsDefaults()
    {
        const TForm2 form(nullptr, dataFile());
        for (int row = 1; row <= 10; ++row) {
            QCOMPARE(cell(form, "Name", row), QStringLiteral("---"));
            QCOMPARE(cell(form, "Time", row), QStringLiteral("00:00"));
            QCOMPARE(cell(form, "Rank", row), QStringLiteral("---"));
            QCOMPARE(cell(form, "Score", row), QStringLiteral("0"));
        }
    }

    // Each stored value lands in its own cell, converted as the tables show it.
    void storedValueShowsInItsCell_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");

        // The "---" default stands in only for an absent key; a name stored as empty must stay
        // empty.
        QTest::newRow("empty name is not the default") << "mode11" << "name" << "" << "Name1" << "";
        QTest::newRow("Japanese name") << "mode13" << "name" << "ぺかるん" << "Name3" << "ぺかるん";
        // The second digit of the section is the place in its table, so mode24 is place 4 of the
        // second table, row 5 + 4 = 9.
        QTest::newRow("rank title") << "mode24" << "rank" << "殿堂入り" << "Rank9" << "殿堂入り";
        QTest::newRow("score not a number") << "mode12" << "score" << "abc" << "Score2" << "0";
        QTest::newRow("negative score") << "mode25" << "score" << "-300" << "Score10" << "-300";
        QTest::newRow("time 59") << "mode21" << "time" << "59" << "Time6" << "00:59";
        QTest::newRow("time 60") << "mode15" << "time" << "60" << "Time5" << "01:00";
        QTest::newRow("time 75") << "mode22" << "time" << "75" << "Time7" << "01:15";
        // 6000 / 60 = 100 minutes: they neither wrap into hours nor get cut to two digits.
        QTest::newRow("time 6000 keeps three digits") << "mode14" << "time" << "6000" << "Time4" << "100:00";
    }

    void storedValueShowsInItsCell()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, shown);

        ScoreFile(dataFile()).WriteString(section, key, value);
        const TForm2 form(nullptr, dataFile());

        auto *cellLabel = form.findChild<QLabel *>(label);
        QVERIFY(cellLabel);
        QCOMPARE(cellLabel->text(), shown);
    }

    // A Data.dat may come from anyone: what it holds is shown as the characters
    // it holds, in the row's own height and colour, and loads nothing.
    void storedTextShowsLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold tag") << "<b>abc</b>";
        QTest::newRow("image tag") << "<img src=x>";
        QTest::newRow("entity") << "&amp;";
        // Read as markup, this would leave a single W, drawn in red.
        QTest::newRow("font tag") << "<font color=red>W";
        QTest::newRow("image of an endless device") << R"(<img src="/dev/zero">)";
    }

    void storedTextShowsLiterally()
    {
        QFETCH(QString, text);
        {
            // The inner scope ends this object's life before the form is built on the same path.
            ScoreFile file(dataFile());
            file.WriteString(QStringLiteral("mode11"), QStringLiteral("name"), text);
            file.WriteString(QStringLiteral("mode21"), QStringLiteral("rank"), text);
            // Row 2 holds ordinary text and serves as the reference for height and colour.
            file.WriteString(QStringLiteral("mode12"), QStringLiteral("name"), QStringLiteral("abc"));
        }
        TForm2 form(nullptr, dataFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const auto *plain = form.findChild<QLabel *>(QStringLiteral("Name2"));
        // Rank6 is the cell that mode21's rank lands in, the first row of the second table.
        for (const char *name : {"Name1", "Rank6"}) {
            auto *label = form.findChild<QLabel *>(QLatin1String(name));
            QCOMPARE(label->text(), text);
            QCOMPARE(label->height(), plain->height());
            QCOMPARE(label->palette().color(QPalette::WindowText), plain->palette().color(QPalette::WindowText));
            // Black text on grey: a red pixel would be the font tag at work.
            const QImage image = label->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Greys have equal channels and pass, as 240 <= 240 + 8; pure red fails, as
                    // 255 > 0 + 8. The margin of 8 tolerates slight differences between the
                    // channels.
                    QVERIFY2(pixel.red() <= pixel.green() + 8, qPrintable(pixel.name()));
                }
            }
        }
        // Drawn as markup, the name would be far narrower than its characters,
        // or an icon; the label rounds the text's width up by at most a pixel.
        const auto *name = form.findChild<QLabel *>(QStringLiteral("Name1"));
        QVERIFY(qAbs(name->width() - name->fontMetrics().horizontalAdvance(text)) <= 1);
    }

    // The rows of a table sit in its group box, one under the other, under their headings.
    void rowsLieInTheirTableBox()
    {
        const TForm2 form(nullptr, dataFile());
        QCOMPARE(form.windowTitle(), QStringLiteral("ランキング"));
        QCOMPARE(form.size(), QSize(594, 210));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));

        // The titles follow the order of Columns, not their own numbers: the fourth heading,
        // "Score", is title2 in the first box and title5 in the second.
        const struct {
            const char *box;
            QString caption;
            QRect geometry;
            int firstRow;
            QStringList titles;
        } tables[] = {
            {"GroupBox1", QStringLiteral("文字"), QRect(8, 16, 289, 145), 1, {"title1", "title3", "title7", "title2"}},
            {"GroupBox2", QStringLiteral("色"), QRect(312, 16, 273, 145), 6, {"title4", "title6", "title8", "title5"}},
        };
        // Headings and cells share their left edges only in the first two columns, hence two
        // lists. Both are relative to the group box.
        const int headingLefts[] = {16, 96, 160, 224};
        const int rowLefts[] = {16, 96, 152, 200};
        for (const auto &table : tables) {
            auto *box = form.findChild<QGroupBox *>(QLatin1String(table.box));
            QVERIFY(box);
            QCOMPARE(box->title(), table.caption);
            QCOMPARE(box->geometry(), table.geometry);
            for (int c = 0; c < 4; ++c) {
                // Searching from the box, not the form, also proves that the label belongs to this
                // table.
                auto *heading = box->findChild<QLabel *>(table.titles[c]);
                QVERIFY(heading);
                QCOMPARE(heading->text(), QLatin1String(Columns[c]));
                QCOMPARE(heading->pos(), QPoint(headingLefts[c], 24));
                for (int r = 0; r < 5; ++r) {
                    auto *label = box->findChild<QLabel *>(QLatin1String(Columns[c]) + QString::number(table.firstRow + r));
                    QVERIFY(label);
                    // Rows are 16 pixels apart: in GroupBox2, r = 2 is row 8, at y = 48 + 32 = 80.
                    QCOMPARE(label->pos(), QPoint(rowLefts[c], 48 + 16 * r));
                }
            }
        }
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Rank1"))->width(), 49);
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Score1"))->width(), 51);

        auto *button = form.findChild<QPushButton *>(QStringLiteral("Button1"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("閉じる"));
        QCOMPARE(button->geometry(), QRect(512, 176, 75, 25));
    }

    // A registration marks only its own row, in either table.
    void markRowPaintsOnlyThatRowRed_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first of Words") << 1;
        QTest::newRow("last of Words") << 5;
        QTest::newRow("second of Swatches") << 7;
        QTest::newRow("last of Swatches") << 10;
    }

    void markRowPaintsOnlyThatRowRed()
    {
        QFETCH(int, row);
        TForm2 form(nullptr, dataFile());
        form.MarkRow(row);
        // The comparison works both ways: all four cells of the marked row must be red, and none
        // in the other nine rows may be.
        for (int other = 1; other <= 10; ++other) {
            for (const char *column : Columns)
                QVERIFY2(isRed(form, column, other) == (other == row), qPrintable(column + QString::number(other)));
        }
    }

    // The counterpart of the test above: without a call to MarkRow() no cell may be red.
    void opensWithNothingMarked()
    {
        const TForm2 form(nullptr, dataFile());
        for (int row = 1; row <= 10; ++row) {
            for (const char *column : Columns)
                QVERIFY(!isRed(form, column, row));
        }
    }
};

PEKARUN_UI_TEST_MAIN(TestUnit2)
#include "tst_unit2.moc"
