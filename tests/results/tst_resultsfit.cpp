// The results and ranking windows on a real X server at the screen size and
// scale factor the environment gives (QT_SCALE_FACTOR): they open within the
// screen's free area, every text in them is whole and can be scrolled to, and
// the results window can be made smaller and larger. Run by
// tests/e2e/results_fit.sh, which names the screenshots of each page
// (PEKARUN_SCREENSHOTS, a path without the ending).
#include "HistoryKeeper.h"
#include "ResultsWindow.h"
#include "Unit1.h"
#include "Unit2.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <random>

using namespace pekarun;

namespace {

/// Three finished games of 50 answers, timed as a player might answer.
AnswerLog threeFullGames()
{
    std::mt19937 draws(12);
    std::uniform_int_distribution<int> color(0, 4);
    std::exponential_distribution<double> tail(1 / 150.0);
    std::normal_distribution<double> spread(600, 80);
    std::uniform_real_distribution<double> chance;
    AnswerLog log;
    for (int game = 0; game < 3; ++game) {
        log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
        for (int question = 1; question <= 50; ++question) {
            AnswerRecord answer;
            answer.question = question;
            answer.word = color(draws);
            answer.ink = color(draws);
            answer.right = chance(draws) < 0.95;
            answer.answered = answer.right ? answer.ink : (answer.ink + 1) % 5;
            answer.reactionMs = spread(draws) + tail(draws) + (answer.congruent() ? 0 : 75);
            // One answer after a long look away: the chart writes its time beside it.
            if (game == 2 && question == 50)
                answer.reactionMs = 21000;
            log.add(answer);
        }
        log.endGame(GameOutcome::Finished);
    }
    return log;
}

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

/// Games of the last three days in the program's history, for its page.
void fillHistory(const AnswerLog &log)
{
    GameHistory &history = programHistory().history();
    QVERIFY(history.games().isEmpty());
    for (int day = 0; day < 3; ++day) {
        StoredGame game;
        game.startedUtc = QDateTime::currentDateTimeUtc().addDays(-day);
        game.record = log.games().at(day);
        QVERIFY2(history.store(game), qPrintable(history.state().problem));
    }
}

/// Whether the widget lies within its window, or within the contents of a
/// scroll area that scrolls the way those contents overflow.
bool reachable(const QWidget *widget)
{
    QRect rect = widget->rect();
    for (const QWidget *inner = widget; !inner->isWindow(); inner = inner->parentWidget()) {
        const QWidget *outer = inner->parentWidget();
        const auto *area = qobject_cast<const QScrollArea *>(outer->parentWidget());
        if (area && area->widget() == inner) {
            if ((inner->width() > outer->width() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                || (inner->height() > outer->height() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff))
                return false;
            rect = outer->rect();
            continue;
        }
        rect.translate(inner->pos());
        if (!outer->rect().contains(rect))
            return false;
    }
    return true;
}

QString named(const QObject *object, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(object->objectName(), text);
}

void checkLabel(const QLabel *label, QStringList &cut)
{
    const QSize needed = label->minimumSizeHint();
    const bool whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                         : label->width() >= needed.width() && label->height() >= needed.height();
    if (!whole)
        cut << named(label, label->text());
}

// A column narrower than its cells or heading is drawn with "…" in them.
void checkTable(const QTableWidget *table, QStringList &cut)
{
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemView *view = table; // where the size hints are public
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *heading = table->horizontalHeaderItem(column);
        if (header->isVisible() && header->sectionSize(column) < header->sectionSizeHint(column))
            cut << named(table, heading ? heading->text() : QString::number(column));
        if (table->columnWidth(column) < view->sizeHintForColumn(column))
            cut << named(table, QStringLiteral("column %1").arg(column));
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->rowHeight(row) < view->sizeHintForRow(row))
            cut << named(table, QStringLiteral("row %1").arg(row));
    }
}

// Qt Charts shortens an axis label, title or legend entry with dots where it has no room.
void checkChart(const QGraphicsView *view, QStringList &cut)
{
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (const QGraphicsItem *item : view->scene()->items()) {
        QString plain;
        if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item))
            plain = text->toPlainText();
        else if (const auto *simple = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
            plain = simple->text();
        if (plain.isEmpty() || !item->isVisible())
            continue;
        if (plain.contains(QChar(0x2026)) || plain.contains(QLatin1String("...")) || !shown.contains(item->sceneBoundingRect()))
            cut << named(view, plain);
    }
}

/// The texts of window that are cut, or that no scrolling reaches.
QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
            checkLabel(label, cut);
        else if (const auto *table = qobject_cast<const QTableWidget *>(widget))
            checkTable(table, cut);
        else if (const auto *view = qobject_cast<const QGraphicsView *>(widget))
            checkChart(view, cut);
        else
            continue;
        if (!reachable(widget))
            cut << named(widget, QStringLiteral("out of reach"));
    }
    return cut;
}

void saveScreenshot(const QWidget *window, const QString &name)
{
    const QString shots = qEnvironmentVariable("PEKARUN_SCREENSHOTS");
    if (shots.isEmpty())
        return;
    const QString file = QStringLiteral("%1-%2.png").arg(shots, name);
    QVERIFY(window->screen()->grabWindow(0).save(file));
    qInfo("%s", qPrintable(file));
}

} // namespace

class TestResultsFit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dataHome;

private Q_SLOTS:
    // The history the window reads is the test's own, never the player's.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path())); }
    void opensOnTheScreenAndResizes();
    void rankingWindowFitsTheScreen();
};

void TestResultsFit::opensOnTheScreenAndResizes()
{
    QTemporaryDir dir;
    TForm1 form(dir.path() + QLatin1Char('/'));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const AnswerLog log = threeFullGames();
    fillHistory(log);
    auto *window = new ResultsWindow(&form, log, programHistory());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);

    const QRect area = window->screen()->availableGeometry();
    qInfo("screen %dx%d (scale %s), free area %d,%d %dx%d; results window at %d,%d %dx%d", window->screen()->size().width(),
          window->screen()->size().height(), qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"))),
          area.x(), area.y(), area.width(), area.height(), window->frameGeometry().x(), window->frameGeometry().y(),
          window->frameGeometry().width(), window->frameGeometry().height());
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("pages"));
    QStringList cut;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QTest::qWait(200);
        saveScreenshot(window, pages->widget(page)->objectName());
        cut << cutTexts(window);
    }
    pages->setCurrentIndex(0);
    window->findChild<QComboBox *>(QStringLiteral("scopeBox"))->setCurrentIndex(1);
    QTest::qWait(200);
    saveScreenshot(window, QStringLiteral("reactionPage-all"));
    cut << cutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    QVERIFY(area.contains(window->frameGeometry()));
    for (const char *name : {"saveButton", "closeButton", "scopeBox"}) {
        auto *widget = window->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget->isVisible() && area.contains(onScreen(widget)), name);
    }

    const QSize opened = window->size();
    window->resize(opened - QSize(100, 100));
    QTRY_COMPARE(window->size(), opened - QSize(100, 100));
    window->resize(opened);
    QTRY_COMPARE(window->size(), opened);
    window->close();
}

// The design's size where the screen has room for it; scrolled contents where it has not.
void TestResultsFit::rankingWindowFitsTheScreen()
{
    QTemporaryDir dir;
    TForm1 form(dir.path() + QLatin1Char('/'));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TForm2 ranking(&form, dir.filePath(QStringLiteral("Data.dat")));
    ranking.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ranking));
    QTest::qWait(200);
    saveScreenshot(&ranking, QStringLiteral("Ranking"));

    const QRect area = ranking.screen()->availableGeometry();
    qInfo("ranking window at %d,%d %dx%d", ranking.frameGeometry().x(), ranking.frameGeometry().y(),
          ranking.frameGeometry().width(), ranking.frameGeometry().height());
    QVERIFY(area.contains(ranking.frameGeometry()));
    const QStringList cut = cutTexts(&ranking);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    const QSize room = area.size().shrunkBy(frameMargins(&ranking));
    if (room.width() >= 594 && room.height() >= 210)
        QCOMPARE(ranking.size(), QSize(594, 210));
}

PEKARUN_UI_TEST_MAIN(TestResultsFit)
#include "tst_resultsfit.moc"
