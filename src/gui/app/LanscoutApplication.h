#pragma once

#include <QApplication>

// The application object. An exception that escapes the handler of a user action is shown in an
// error box and the event loop goes on: Qt itself must never see a throw.
class LanscoutApplication : public QApplication
{
public:
    LanscoutApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The error box for an exception; an empty text for anything that is not a std::exception.
    static void ShowError(const QString& text);
};
