#include "Unit4.h"

#include "DesignLook.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace pekarun {

TAboutBox::TAboutBox(QWidget *owner)
    : NoCancelDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedDialogLook(this, 316, 141);

    // A lowered outer bevel around a raised inner one is the etched line of a sunken box.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 297, 121);
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setMidLineWidth(0);

    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(208, 8, 65, 65);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The installed theme icon has the sizes a scaled screen draws; the window
    // icon, all a build tree has, only the title bar's.
    const QIcon program = QIcon::fromTheme(QStringLiteral("pekarun"), QApplication::windowIcon());
    icon->setPixmap(program.pixmap(QSize(32, 32), devicePixelRatio()));

    addLabel(panel, "ProductName", QStringLiteral("アプリケーション名 ： ペカルン"), 16, 16);
    addLabel(panel, "Version", QStringLiteral("バージョン番号 ： 1.00"), 16, 40);
    addLabel(panel, "Copyright", QStringLiteral("作者 ： ペカルン開発チーム"), 16, 64);
    addLabel(panel, "Comments", QStringLiteral("公開日 ：2026.12.16"), 16, 88);

    auto *okButton = new QPushButton(QStringLiteral("閉じる"), panel);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(208, 80, 66, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    okButton->setFocus();

    centreOn(this, owner);
}

void TAboutBox::OKButtonClick()
{
    close();
}

} // namespace pekarun
