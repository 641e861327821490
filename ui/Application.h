#pragma once

#include <QApplication>

namespace pekarun {

/// The application object: its title is the caption of every message and
/// error box, and it is the one place where an error escaping an event
/// handler is caught and shown, after which the program goes on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);

    /// The caption of message and error boxes. It is kept apart from Qt's
    /// display name, which Qt would append to every window's caption.
    static QString Title();
    static void SetTitle(const QString &title);

    bool notify(QObject *receiver, QEvent *event) override;

    /// The error box: stop icon, one OK button, the application's title.
    static void ShowException(const std::exception &error);
};

/// The platform's plain message dialog: the text, one OK button, no icon,
/// captioned with the application title and centred on the screen.
void ShowMessage(const QString &text);

} // namespace pekarun
