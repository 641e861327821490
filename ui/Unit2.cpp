/*
 * Shows the two five-place rankings side by side, one for each answer style. The constant tables
 * describe the layout, and the constructor turns them into labels stored in m_rowLabels, which
 * FormCreate() then fills from the score file and MarkRow() can colour. Rows are numbered from 1
 * across both tables, and RankingRow() gives that number for a style and place. Finally the dialog
 * is fitted to the screen, with a scroll area if it is too large.
 */
#include "Unit2.h"

#include "DesignLook.h"
#include "ScoreFile.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace pekarun {

namespace {

// Also the offset of the second table's row numbers, so m_rowLabels needs twice this many rows.
constexpr int RowsPerTable = 5;

struct TableBox {
    const char *name;
    const char16_t *caption;
    QRect geometry;
    AnswerStyle style;
    // Heading label names in column order: name, time, rank, score.
    std::array<const char *, 4> titles;
};

constexpr std::array<TableBox, 2> TableBoxes{{
    {"GroupBox1", u"文字", QRect(8, 16, 289, 145), AnswerStyle::Words, {"title1", "title3", "title7", "title2"}},
    {"GroupBox2", u"色", QRect(312, 16, 273, 145), AnswerStyle::Swatches, {"title4", "title6", "title8", "title5"}},
}};

// A column that centres or right-aligns its text needs a fixed rowWidth, since a label as narrow
// as its text has no room to align in. That is why rowLeft can differ from headingLeft: Score rows
// span 200 to 251 under a heading at 224.
struct Column {
    const char *name; // the heading's caption and the row labels' name prefix
    int headingLeft;
    int rowLeft;
    int rowWidth;  // 0: the label takes its text's width
    Qt::Alignment alignment;
};

// Indexes Columns, TableBox::titles and the inner arrays of m_rowLabels alike, so a change of
// order must be made in all of them.
enum ColumnIndex { NameColumn, TimeColumn, RankColumn, ScoreColumn };

constexpr std::array<Column, 4> Columns{{
    {"Name", 16, 16, 0, Qt::AlignLeft | Qt::AlignTop},
    {"Time", 96, 96, 0, Qt::AlignLeft | Qt::AlignTop},
    {"Rank", 160, 152, 49, Qt::AlignHCenter | Qt::AlignTop},
    {"Score", 224, 200, 51, Qt::AlignRight | Qt::AlignTop},
}};

constexpr int HeadingTop = 24;
constexpr int FirstRowTop = 48;
constexpr int RowPitch = 16;

// Pads to at least two digits: 7 gives "07", while 100 stays "100".
QString TwoDigit(int n)
{
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

} // namespace

// Place is 1 to 5. Place 2 is row 2 for words and row 7 for swatches; array indexes are one less.
int RankingRow(AnswerStyle style, int place)
{
    return style == AnswerStyle::Words ? place : RowsPerTable + place;
}

TForm2::TForm2(QWidget *owner, const QString &dataFile)
    : NoCancelDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ランキング"));
    setFixedDialogLook(this, 594, 210);

    for (const TableBox &table : TableBoxes) {
        auto *box = new QGroupBox(QString::fromUtf16(table.caption), this);
        box->setObjectName(QLatin1String(table.name));
        box->setGeometry(table.geometry);
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            const Column &column = Columns[c];
            addLabel(box, QLatin1String(table.titles[c]), QLatin1String(column.name), column.headingLeft,
                     HeadingTop);
            for (int place = 1; place <= RowsPerTable; ++place) {
                const int row = RankingRow(table.style, place);
                QLabel *label = addLabel(box, QLatin1String(column.name) + QString::number(row), QString(),
                                         column.rowLeft, FirstRowTop + RowPitch * (place - 1));
                label->setAlignment(column.alignment);
                if (column.rowWidth > 0)
                    label->setFixedWidth(column.rowWidth);
                m_rowLabels[row - 1][c] = label;
            }
        }
    }

    auto *closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton->setObjectName(QStringLiteral("Button1"));
    closeButton->setGeometry(512, 176, 75, 25);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &TForm2::Button1Click);

    // Needs the labels made above, as it writes through the pointers in m_rowLabels.
    FormCreate(dataFile);

    closeButton->setFocus();
    // Comes last because it may move every direct child into a scroll area; a control added later
    // would stay outside it.
    fitToScreen(owner);
}

// A screen with less room than the design (a scaled one) gets the design's
// client area, as it is, in a scroll area as large as the screen allows.
void TForm2::fitToScreen(const QWidget *owner)
{
    const QRect area = (owner ? owner->screen() : screen())->availableGeometry();
    // The dialog has not been shown yet, so its owner's frame serves as the measure for its own.
    const QMargins margins = owner ? frameMargins(owner) : QMargins();
    const QSize room = area.size().shrunkBy(margins);
    if (room.width() < width() || room.height() < height()) {
        auto *contents = new QWidget;
        contents->setFixedSize(size());
        // The children are moved before the scroll area is created, so it is not among them.
        // findChildren() returns a separate list, which reparenting does not disturb.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            child->setParent(contents);
            // setParent() hides a widget, so each one has to be shown again.
            child->show();
        }
        auto *scroller = new QScrollArea(this);
        scroller->setObjectName(QStringLiteral("ClientScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(contents);
        // Each scroll bar takes room from the other direction.
        const QSize design = contents->size();
        const int barHeight = scroller->horizontalScrollBar()->sizeHint().height();
        const int barWidth = scroller->verticalScrollBar()->sizeHint().width();
        // One bar can make the other necessary. With a 594 x 210 design, room for 600 x 200 and
        // bars of 16, the height does not fit, and the vertical bar then raises the width to 610,
        // so both bars are needed. No further pass is required: the last step can turn on the
        // horizontal bar only when the vertical one is already on.
        bool across = design.width() > room.width();
        const bool down = design.height() + (across ? barHeight : 0) > room.height();
        across = across || design.width() + (down ? barWidth : 0) > room.width();
        const QSize wanted = design + QSize(down ? barWidth : 0, across ? barHeight : 0);
        setFixedSize(wanted.boundedTo(room));
        scroller->setGeometry(rect());
    }
    centreOn(this, owner);
    const QSize outer = size().grownBy(margins);
    // Centring over an owner near the screen's edge could push the dialog partly outside.
    // QRect::right() is left + width - 1, hence the + 1. The upper bound cannot fall below the
    // lower, as std::clamp requires, because the size was limited to the room above.
    move(std::clamp(x(), area.left(), area.right() + 1 - outer.width()),
         std::clamp(y(), area.top(), area.bottom() + 1 - outer.height()));
}

void TForm2::FormCreate(const QString &dataFile)
{
    // Both tables are read from one snapshot, so they show the same state of the file.
    const ScoreFile file = ScoreFile::Snapshot(dataFile);
    for (const TableBox &table : TableBoxes) {
        for (int place = 1; place <= RowsPerTable; ++place) {
            const RankingEntry entry = ReadRankingEntry(file, table.style, place);
            const std::array<QLabel *, 4> &labels = m_rowLabels[RankingRow(table.style, place) - 1];
            setCaption(labels[NameColumn], entry.name);
            // The time is in seconds: 125 becomes "02:05".
            setCaption(labels[TimeColumn], TwoDigit(entry.time / 60) + QLatin1Char(':') + TwoDigit(entry.time % 60));
            setCaption(labels[RankColumn], entry.rank);
            setCaption(labels[ScoreColumn], QString::number(entry.score));
        }
    }
}

// Takes the row number as RankingRow() returns it, not an index. Q_ASSERT checks the range only in
// debug builds, so callers must keep to it.
void TForm2::MarkRow(int k)
{
    Q_ASSERT(k >= 1 && k <= int(m_rowLabels.size()));
    for (QLabel *label : m_rowLabels[std::size_t(k - 1)])
        setColor(label, QPalette::WindowText, clRed);
}

void TForm2::Button1Click()
{
    close();
}

} // namespace pekarun
