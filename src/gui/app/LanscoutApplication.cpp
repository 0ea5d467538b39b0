#include "app/LanscoutApplication.h"

#include "log/CLog.h"

#include <QMessageBox>

#include <exception>

LanscoutApplication::LanscoutApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool LanscoutApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        LOG("Unhandled error: %s", e.what());
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QString());
    }
    return false;
}

void LanscoutApplication::ShowError(const QString& text)
{
    QMessageBox::critical(nullptr, QApplication::applicationName(), text);
}
