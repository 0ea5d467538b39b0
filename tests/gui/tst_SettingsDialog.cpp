#include "app/LanscoutApplication.h"
#include "app/TfrmAbout.h"
#include "app/TfrmMain.h"
#include "app/TfrmSettings.h"
#include "common/BuildInfo.h"
#include "devices/SelectedDevs.h"
#include "log/CLog.h"
#include "log/TfrmLog.h"
#include "paths/Paths.h"
#include "settings/Settings.h"

#include "FindControl.h"
#include "ModalAnswerer.h"
#include "RecordingMessageSink.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Opens the dialog on `settings`, lets `act` work on it while it is open, and returns whether a
// modal dialog came up. A check that fails inside `act` leaves the dialog open: it is closed then.
bool RunDialog(TfrmSettings& dialog, Settings& settings, const std::function<void(TfrmSettings&)>& act)
{
    ModalAnswerer answer([&dialog, &act](QWidget*) {
        act(dialog);
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.SetSettings(&settings);
    dialog.exec();
    return answer.answered();
}

void PickCapacity(TfrmSettings& d, const QString& item)
{
    // As the user does: with the keyboard, which moves one item per key.
    const int target = Control<QComboBox>(&d, "cmbMaxUiLogLines")->findText(item);
    while (Control<QComboBox>(&d, "cmbMaxUiLogLines")->currentIndex() < target)
        QTest::keyClick(Control<QComboBox>(&d, "cmbMaxUiLogLines"), Qt::Key_Down);
    while (Control<QComboBox>(&d, "cmbMaxUiLogLines")->currentIndex() > target)
        QTest::keyClick(Control<QComboBox>(&d, "cmbMaxUiLogLines"), Qt::Key_Up);
}

// What the dialog's controls show, in one line: the page, both check boxes, the capacity and the
// bind address.
QString Shown(const TfrmSettings& d)
{
    return QStringLiteral("page %1, on top %2, to file %3, %4 lines, bind '%5'")
        .arg(Control<QTabWidget>(&d, "pcGeneral")->currentIndex())
        .arg(Control<QCheckBox>(&d, "chbAlwaysOnTop")->isChecked())
        .arg(Control<QCheckBox>(&d, "chbLogToFile")->isChecked())
        .arg(Control<QComboBox>(&d, "cmbMaxUiLogLines")->currentText(),
             Control<QComboBox>(&d, "edBindAddress")->currentText());
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString cfg;
    QString log;

private slots:
    void initTestCase()
    {
        InitPaths((dir.path() + QStringLiteral("/lanscout")).toStdString());
        QVERIFY(CreateTempDirectory() == kTempDirReady);
        cfg = QString::fromStdString(GetExeSiblingPath(".cfg"));
        log = QString::fromStdString(GetExeSiblingPath(".log"));
    }

    void pagesAndTexts()
    {
        TfrmSettings d;
        Settings settings;
        QVERIFY(RunDialog(d, settings, [](TfrmSettings& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Settings"));
            QCOMPARE(Control<QTabWidget>(&d, "pcGeneral")->count(), 2);
            QCOMPARE(Control<QTabWidget>(&d, "pcGeneral")->tabText(0), QStringLiteral("General"));
            QCOMPARE(Control<QTabWidget>(&d, "pcGeneral")->tabText(1), QStringLiteral("Logging"));
            QCOMPARE(Control<QTabWidget>(&d, "pcGeneral")->currentIndex(), 0);
            QCOMPARE(Control<QCheckBox>(&d, "chbAlwaysOnTop")->text(),
                     QStringLiteral("Window always on top"));
            QCOMPARE(Control<QLabel>(&d, "lblBindAddress")->text(), QStringLiteral("Bind address"));
            QCOMPARE(Control<QCheckBox>(&d, "chbLogToFile")->text(), QStringLiteral("Log to file"));
            QCOMPARE(Control<QLabel>(&d, "lblUiCapacity")->text(),
                     QStringLiteral("Visible (buffered) log lines in log window:"));
            QStringList items;
            for (int i = 0; i < Control<QComboBox>(&d, "cmbMaxUiLogLines")->count(); ++i)
                items << Control<QComboBox>(&d, "cmbMaxUiLogLines")->itemText(i);
            QCOMPARE(items, QStringLiteral("100 200 500 1000 2000 5000 10000").split(QLatin1Char(' ')));
            QVERIFY(!Control<QComboBox>(&d, "cmbMaxUiLogLines")->isEditable());
            QVERIFY(d.size().width() >= 341 && d.size().height() >= 251);
            QCOMPARE(d.minimumSize(), d.maximumSize());
            QTest::mouseClick(Control<QPushButton>(&d, "btnCancel"), Qt::LeftButton);
        }));
    }

    // The drop-down shows the first item at least as large as the setting; the setting changes
    // only when the user picks an item.
    void capacity_data()
    {
        QTest::addColumn<unsigned>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("picked"); // empty: no pick
        QTest::addColumn<unsigned>("applied");

        QTest::newRow("5000") << 5000u << QStringLiteral("5000") << QString() << 5000u;
        QTest::newRow("20000 shows the last, kept")
            << 20000u << QStringLiteral("10000") << QString() << 20000u;
        QTest::newRow("300 shows 500, kept") << 300u << QStringLiteral("500") << QString() << 300u;
        QTest::newRow("0 shows 100, kept") << 0u << QStringLiteral("100") << QString() << 0u;
        QTest::newRow("300, 1000 picked") << 300u << QStringLiteral("500") << QStringLiteral("1000") << 1000u;
        QTest::newRow("5000, 100 picked") << 5000u << QStringLiteral("5000") << QStringLiteral("100") << 100u;
    }
    void capacity()
    {
        QFETCH(unsigned, stored);
        QFETCH(QString, shown);
        QFETCH(QString, picked);
        QFETCH(unsigned, applied);
        TfrmSettings d;
        Settings settings;
        settings.Logging.MaxUiLogLines = stored;
        QString seen;
        QVERIFY(RunDialog(d, settings, [&](TfrmSettings& d) {
            seen = Control<QComboBox>(&d, "cmbMaxUiLogLines")->currentText();
            if (!picked.isEmpty())
                PickCapacity(d, picked);
            QTest::mouseClick(Control<QPushButton>(&d, "btnApply"), Qt::LeftButton);
        }));
        QCOMPARE(seen, shown);
        QCOMPARE(settings.Logging.MaxUiLogLines, applied);
    }

    // "Cancel", the close box and Escape leave every setting as it was.
    void closingWithoutApplyChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }
    void closingWithoutApplyChangesNothing()
    {
        QFETCH(QString, how);
        TfrmSettings d;
        Settings settings;
        settings.Network.BindAddress = "127.0.0.1";
        const std::string before = settings.ToStyledText();
        QVERIFY(RunDialog(d, settings, [&](TfrmSettings& d) {
            QTest::keyClick(Control<QCheckBox>(&d, "chbAlwaysOnTop"), Qt::Key_Space);
            Control<QTabWidget>(&d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(&d, "chbLogToFile"), Qt::Key_Space);
            PickCapacity(d, QStringLiteral("100"));
            Control<QTabWidget>(&d, "pcGeneral")->setCurrentIndex(0);
            Control<QComboBox>(&d, "edBindAddress")->setEditText(QStringLiteral("127.0.0.9"));
            QVERIFY(d.WorkingCopy().frmMain.AlwaysOnTop);
            if (how == QStringLiteral("cancel"))
                QTest::mouseClick(Control<QPushButton>(&d, "btnCancel"), Qt::LeftButton);
            else if (how == QStringLiteral("close"))
                d.close();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        }));
        QCOMPARE(settings.ToStyledText(), before);
    }

    // "Apply" takes the whole working copy, also the fields the dialog does not show.
    void applyCopiesEverything()
    {
        TfrmSettings d;
        Settings settings;
        settings.GongFile = "/some/gong.wav";
        settings.DefaultDevice.Port = 8080;
        QVERIFY(RunDialog(d, settings, [](TfrmSettings& d) {
            QTest::keyClick(Control<QCheckBox>(&d, "chbAlwaysOnTop"), Qt::Key_Space);
            Control<QTabWidget>(&d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(&d, "chbLogToFile"), Qt::Key_Space);
            QTest::mouseClick(Control<QPushButton>(&d, "btnApply"), Qt::LeftButton);
        }));
        QCOMPARE(settings.frmMain.AlwaysOnTop, true);
        QCOMPARE(settings.Logging.LogToFile, true);
        QCOMPARE(settings.GongFile, std::string("/some/gong.wav"));
        QCOMPARE(settings.DefaultDevice.Port, 8080);
        QCOMPARE(settings.Network.BindAddress, std::string());
    }

    // The drop-down lists this machine's addresses with their interfaces (in the test's namespace,
    // loopback) and an empty entry; what is stored is the plain address, or the text as typed.
    void bindAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");  // set as the field's text; empty: not typed
        QTest::addColumn<QString>("chosen"); // listed entry picked; empty: none
        QTest::addColumn<QString>("shownAfterChoice");
        QTest::addColumn<QString>("applied");

        QTest::newRow("entry chosen") << QString() << QString() << QStringLiteral("127.0.0.1 (lo)")
                                      << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
        QTest::newRow("empty entry chosen")
            << QStringLiteral("127.0.0.1") << QString() << QStringLiteral("") << QString() << QString();
        QTest::newRow("free text") << QString() << QStringLiteral("192.168.1.20") << QString() << QString()
                                   << QStringLiteral("192.168.1.20");
        QTest::newRow("entry text typed") << QString() << QStringLiteral("127.0.0.1 (lo)") << QString()
                                          << QString() << QStringLiteral("127.0.0.1");
        QTest::newRow("stored value kept") << QStringLiteral("10.0.0.3") << QString() << QString()
                                           << QString() << QStringLiteral("10.0.0.3");
    }
    void bindAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, shownAfterChoice);
        QFETCH(QString, applied);
        TfrmSettings d;
        Settings settings;
        settings.Network.BindAddress = stored.toStdString();
        QVERIFY(RunDialog(d, settings, [&](TfrmSettings& d) {
            QCOMPARE(Control<QComboBox>(&d, "edBindAddress")->currentText(), stored);
            QCOMPARE(Control<QComboBox>(&d, "edBindAddress")->itemText(0), QString());
            QVERIFY(Control<QComboBox>(&d, "edBindAddress")->findText(QStringLiteral("127.0.0.1 (lo)")) > 0);
            if (!typed.isEmpty()) {
                Control<QComboBox>(&d, "edBindAddress")->lineEdit()->selectAll();
                QTest::keyClicks(Control<QComboBox>(&d, "edBindAddress")->lineEdit(), typed);
            }
            if (!chosen.isNull()) {
                // Keyboard navigation in the field activates an entry, as a click in the list does.
                const int target = Control<QComboBox>(&d, "edBindAddress")->findText(chosen);
                Control<QComboBox>(&d, "edBindAddress")->setCurrentIndex(target == 0 ? 1 : 0);
                QTest::keyClick(Control<QComboBox>(&d, "edBindAddress"),
                                target == 0 ? Qt::Key_Up : Qt::Key_Down);
                QCOMPARE(Control<QComboBox>(&d, "edBindAddress")->currentIndex(), target);
                QCOMPARE(Control<QComboBox>(&d, "edBindAddress")->currentText(), shownAfterChoice);
            }
            QTest::mouseClick(Control<QPushButton>(&d, "btnApply"), Qt::LeftButton);
        }));
        QCOMPARE(QString::fromStdString(settings.Network.BindAddress), applied);
    }

    void secondOpeningShowsWhatWasApplied()
    {
        TfrmSettings d;
        Settings settings;
        QVERIFY(RunDialog(d, settings, [](TfrmSettings& d) {
            QTest::keyClick(Control<QCheckBox>(&d, "chbAlwaysOnTop"), Qt::Key_Space);
            Control<QTabWidget>(&d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(&d, "chbLogToFile"), Qt::Key_Space);
            PickCapacity(d, QStringLiteral("2000"));
            Control<QComboBox>(&d, "edBindAddress")->setEditText(QStringLiteral("127.0.0.1"));
            QTest::mouseClick(Control<QPushButton>(&d, "btnApply"), Qt::LeftButton);
        }));
        QVERIFY(RunDialog(d, settings, [](TfrmSettings& d) {
            QCOMPARE(Shown(d), QStringLiteral("page 0, on top 1, to file 1, 2000 lines, bind '127.0.0.1'"));
            QTest::mouseClick(Control<QPushButton>(&d, "btnCancel"), Qt::LeftButton);
        }));
        QCOMPARE(settings.Logging.MaxUiLogLines, 2000u);
    }

    // Minimised and restored by the window manager (its show event is a spontaneous one), the
    // dialog keeps what the user has changed so far; "Apply" then stores it.
    void minimisedAndRestoredKeepsEdits()
    {
        TfrmSettings d;
        Settings settings;
        settings.Logging.MaxUiLogLines = 5000;
        QVERIFY(RunDialog(d, settings, [](TfrmSettings& d) {
            QTest::keyClick(Control<QCheckBox>(&d, "chbAlwaysOnTop"), Qt::Key_Space);
            Control<QComboBox>(&d, "edBindAddress")->lineEdit()->selectAll();
            QTest::keyClicks(Control<QComboBox>(&d, "edBindAddress")->lineEdit(),
                             QStringLiteral("127.0.0.9"));
            Control<QTabWidget>(&d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(&d, "chbLogToFile"), Qt::Key_Space);
            PickCapacity(d, QStringLiteral("200"));

            d.showMinimized();
            QVERIFY(d.isMinimized());
            d.showNormal();
            QVERIFY(!d.isMinimized());

            QCOMPARE(Shown(d), QStringLiteral("page 1, on top 1, to file 1, 200 lines, bind '127.0.0.9'"));
            QTest::mouseClick(Control<QPushButton>(&d, "btnApply"), Qt::LeftButton);
        }));
        QVERIFY(settings.frmMain.AlwaysOnTop);
        QVERIFY(settings.Logging.LogToFile);
        QCOMPARE(settings.Logging.MaxUiLogLines, 200u);
        QCOMPARE(settings.Network.BindAddress, std::string("127.0.0.9"));
    }

    // Through the main window's menu: whatever closed the dialog, stay-on-top, the log file and the
    // log window's capacity are applied again from the settings as they then are.
    void menuAppliesAfterClosing()
    {
        QFile::remove(log);
        Settings settings;
        settings.Logging.MaxUiLogLines = 300;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, cfg.toStdString(), &messages);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(TopLevelWindow<TfrmLog>("frmLog")->MaxLines(), 300u);

        // Cancel: nothing changed, but the current values are applied again, including ones that
        // were changed in memory behind the window's back.
        TopLevelWindow<TfrmLog>("frmLog")->SetMaxLines(1000);
        settings.Logging.LogToFile = true;
        ModalAnswerer cancel([](QWidget* modal) {
            auto* d = qobject_cast<TfrmSettings*>(modal);
            QVERIFY(d);
            QTest::keyClick(Control<QCheckBox>(d, "chbAlwaysOnTop"), Qt::Key_Space);
            QTest::mouseClick(Control<QPushButton>(d, "btnCancel"), Qt::LeftButton);
        });
        Control<QAction>(&main, "actShowSettings")->trigger();
        QVERIFY(cancel.answered());
        QVERIFY(!settings.frmMain.AlwaysOnTop);
        QVERIFY(!(main.windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(TopLevelWindow<TfrmLog>("frmLog")->MaxLines(), 300u);
        LOG("after cancel");
        QVERIFY(ReadAll(log).contains("  after cancel\n"));

        // Apply: on top, file logging off, a new capacity.
        ModalAnswerer apply([](QWidget* modal) {
            auto* d = qobject_cast<TfrmSettings*>(modal);
            QVERIFY(d);
            QTest::keyClick(Control<QCheckBox>(d, "chbAlwaysOnTop"), Qt::Key_Space);
            Control<QTabWidget>(d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(d, "chbLogToFile"), Qt::Key_Space);
            PickCapacity(*d, QStringLiteral("200"));
            QTest::mouseClick(Control<QPushButton>(d, "btnApply"), Qt::LeftButton);
        });
        Control<QAction>(&main, "actShowSettings")->trigger();
        QVERIFY(apply.answered());
        QVERIFY(main.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(main.isVisible());
        QCOMPARE(TopLevelWindow<TfrmLog>("frmLog")->MaxLines(), 200u);
        LOG("after apply");
        QVERIFY(!ReadAll(log).contains("after apply"));
        main.close();
    }

    // "Log to file" ticked and applied: the next line reaches the file beside the executable, which
    // is appended to.
    void logToFileReachesTheFile()
    {
        {
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier run\n");
        }
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, cfg.toStdString(), &messages);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        LOG("before the dialog");
        ModalAnswerer apply([](QWidget* modal) {
            auto* d = qobject_cast<TfrmSettings*>(modal);
            Control<QTabWidget>(d, "pcGeneral")->setCurrentIndex(1);
            QTest::keyClick(Control<QCheckBox>(d, "chbLogToFile"), Qt::Key_Space);
            QTest::mouseClick(Control<QPushButton>(d, "btnApply"), Qt::LeftButton);
        });
        Control<QAction>(&main, "actShowSettings")->trigger();
        QVERIFY(apply.answered());
        LOG("next line");
        const QByteArray text = ReadAll(log);
        QVERIFY(text.startsWith("earlier run\n"));
        QVERIFY(!text.contains("before the dialog"));
        QVERIFY(text.contains("  next line\n"));
        main.close();
    }

    void aboutBox()
    {
        QCoreApplication::setApplicationName(QStringLiteral("LANSCOUT"));
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, cfg.toStdString(), &messages);
        TfrmAbout* about = Child<TfrmAbout>(&main);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(Control<QLabel>(about, "ProductName")->text(), QStringLiteral("LANSCOUT"));
        QVERIFY(Control<QLabel>(about, "ProductName")->font().bold());
        QCOMPARE(Control<QLabel>(about, "lblVersionCaption")->text(), QStringLiteral("Version"));
        QCOMPARE(Control<QLabel>(about, "lblVersion")->text(), QString::fromStdString(AppVersion()));
        QCOMPARE(Control<QLabel>(about, "lblBuiltCaption")->text(), QStringLiteral("Built"));
        QCOMPARE(Control<QLabel>(about, "lblBuildTimestamp")->text(),
                 QString::fromStdString(BuildTimestamp()));
        QCOMPARE(Control<QLabel>(about, "ProgramIcon")->size(), QSize(65, 57));
        QVERIFY(Control<QLabel>(about, "ProgramIcon")->pixmap().isNull());
        QCOMPARE(Control<QPushButton>(about, "OKButton")->text(), QStringLiteral("OK"));
        QVERIFY(Control<QPushButton>(about, "OKButton")->isDefault());

        // "Help" / "About" shows it modally; OK closes it; the texts stay the same.
        for (int opening = 0; opening < 2; ++opening) {
            ModalAnswerer ok([about](QWidget* modal) {
                QCOMPARE(modal, static_cast<QWidget*>(about));
                QTest::keyClick(about, Qt::Key_Return);
            });
            Control<QAction>(&main, "actShowAbout")->trigger();
            QVERIFY(ok.answered());
            QVERIFY(about->isHidden());
            QCOMPARE(Control<QLabel>(about, "lblBuildTimestamp")->text(),
                     QString::fromStdString(BuildTimestamp()));
        }
    }
};

int main(int argc, char** argv)
{
    LanscoutApplication app(argc, argv);
    TestSettingsDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SettingsDialog.moc"
