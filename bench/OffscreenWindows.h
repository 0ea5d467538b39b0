#pragma once

// Benchmarks that show windows run on the offscreen platform unless another one is asked for. That
// platform warns on every window it shows; the warning is noise between the figures and is dropped.
#include <QString>
#include <QtGlobal>

#include <cstdio>

inline void QuietOffscreenMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (!message.contains(QStringLiteral("propagateSizeHints")))
        std::fprintf(stderr, "%d: %s\n", int(type), qPrintable(message));
}

// Call before the application object is made.
inline void UseOffscreenWindows()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietOffscreenMessage);
}
