#include "ModalAnswerer.h"
#include "RecordingMessageSink.h"
#include "common/ScopedBool.h"
#include "devices/DeviceListFiles.h"
#include "devices/SelectedDevicesView.h"
#include "devices/SelectedDevs.h"
#include "devices/SelectedDevsModel.h"
#include "devices/TfrmAddDevice.h"
#include "devices/TfrmPassword.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

SelectedDev Dev(const std::string& ip, const std::string& port = "80", const std::string& password = "sesam")
{
    SelectedDev d;
    d.devInfo.ip = ip;
    d.devInfo.httpPort = port;
    d.password = password;
    return d;
}

QStringList Addresses(const SelectedDevs& list)
{
    QStringList out;
    for (const SelectedDev& d : list.devs)
        out << QString::fromStdString(d.devInfo.ip + ":" + d.devInfo.httpPort);
    return out;
}

std::vector<std::string> Texts(const RecordingMessageSink& sink)
{
    std::vector<std::string> texts;
    for (const RecordingMessageSink::Message& m : sink.messages)
        texts.push_back(m.text);
    return texts;
}

QStringList Passwords(const SelectedDevs& list)
{
    QStringList out;
    for (const SelectedDev& d : list.devs)
        out << QString::fromStdString(d.password);
    return out;
}

// The main window's pieces as it wires them: list, view, dialogs and the view's controller.
struct Fixture
{
    Fixture(int entries = 0)
    {
        for (int i = 1; i <= entries; ++i)
            devs.Add(Dev("10.0.0." + std::to_string(i), "80", "pw" + std::to_string(i)));
        controller.tmrPollTimer();
        view.resize(400, 300);
    }

    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            view.selectionModel()->select(view.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    RecordingMessageSink listMessages;
    RecordingMessageSink windowMessages;
    SelectedDevs devs{&listMessages};
    QTableView view;
    TfrmAddDevice frmAddDevice;
    TfrmPassword frmPassword;
    SelectedDevicesView controller{&view, devs, windowMessages, frmAddDevice, frmPassword};
};

// How a test closes a dialog.
enum class Close
{
    Ok,
    Cancel,
    Escape,
    CloseBox,
    EnterInField,
};

void CloseDialog(QDialog* dialog, QLineEdit* field, QPushButton* ok, QPushButton* cancel, Close how)
{
    switch (how) {
    case Close::Ok:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Close::Cancel:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case Close::Escape:
        QTest::keyClick(field, Qt::Key_Escape);
        break;
    case Close::CloseBox:
        dialog->close();
        break;
    case Close::EnterInField:
        QTest::keyClick(field, Qt::Key_Return);
        break;
    }
}

// Types the name into the open file dialog, as a user would, and presses its accept button.
void ChooseFile(QFileDialog& dialog, const QString& path)
{
    auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setText(path);
    static_cast<QDialog&>(dialog).accept();
}

const std::string kRefused = "Cannot modify device list while operating.";

} // namespace

Q_DECLARE_METATYPE(Close)

class TestSelectedDevicesView : public QObject
{
    Q_OBJECT
private slots:
    void modelFollowsTheList()
    {
        Fixture f;
        SelectedDevsModel* model = f.controller.model();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"IP:port"_s);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Serial #"_s);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Status"_s);

        SelectedDev a = Dev("10.0.0.1", "8080");
        a.devInfo.serialNumber = "SN1";
        f.devs.Add(a);
        f.devs.Add(Dev("10.0.0.2"));
        f.devs.Add(Dev("10.0.0.3"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data().toString(), u"10.0.0.1:8080"_s);
        QCOMPARE(model->index(0, 1).data().toString(), u"SN1"_s);

        // An operation writes results and statuses, then marks the change.
        f.devs.devs[1].result = -1;
        f.devs.devs[1].status = "ERROR - timeout";
        ++f.devs.changeCounter;
        f.controller.tmrPollTimer();
        QCOMPARE(model->index(1, 2).data().toString(), u"ERROR - timeout"_s);
        QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 34, 34));
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        f.devs.devs[1].result = 0;
        QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());

        f.devs.Remove({0, 2});
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), u"10.0.0.2:80"_s);

        // Entries changed behind the model's back: rows beyond the list read empty until the poll.
        f.devs.devs.clear();
        ++f.devs.changeCounter;
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(!model->index(0, 0).data().isValid());
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        f.controller.tmrPollTimer();
        QCOMPARE(model->rowCount(), 0);
        f.devs.devs.push_back(Dev("10.0.0.9"));
        f.devs.Add(Dev("10.0.0.10"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, 0).data().toString(), u"10.0.0.10:80"_s);

        f.devs.Clear();
        QCOMPARE(model->rowCount(), 0);
    }

    void tenChangesOneRedraw()
    {
        Fixture f(3);
        QSignalSpy redraws(f.controller.model(), &QAbstractItemModel::dataChanged);
        QVERIFY(!f.controller.tmrPollTimer());
        for (int i = 0; i < 10; ++i) {
            f.devs.devs[static_cast<size_t>(i % 3)].status = "step " + std::to_string(i);
            ++f.devs.changeCounter;
        }
        QVERIFY(f.controller.tmrPollTimer());
        QVERIFY(!f.controller.tmrPollTimer());
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(f.devs.changeCounter, 0);
        QCOMPARE(f.controller.model()->index(0, 2).data().toString(), u"step 9"_s);
    }

    void deleteSelectedWithDelKey()
    {
        Fixture f(5);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        f.view.setFocus();
        f.Select({0, 2, 3});

        QTest::keyClick(&f.view, Qt::Key_Delete);

        QCOMPARE(Addresses(f.devs), (QStringList{u"10.0.0.2:80"_s, u"10.0.0.5:80"_s}));
        QVERIFY(!f.view.selectionModel()->hasSelection());
        QVERIFY(f.windowMessages.messages.empty());
    }

    void refusedWhileOperating_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"Add device", "Password...", "Delete selected", "Clear whole list", "Load"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void refusedWhileOperating()
    {
        QFETCH(QString, action);
        Fixture f(3);
        f.Select({1});
        std::string deviceListDir;
        QFileDialog openDialog;
        ModalAnswerer noDialog([](QWidget* w) { w->close(); });
        {
            ScopedBool outer(f.devs.operating);
            {
                ScopedBool inner(f.devs.operating);
            }
            if (action == u"Load"_s)
                DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
            for (QAction* a : f.controller.popupSelectedDevices->actions()) {
                if (a->text() == action)
                    a->trigger();
            }
        }
        QVERIFY(!noDialog.answered());
        QCOMPARE(f.windowMessages.messages.size(), size_t(1));
        QCOMPARE(f.windowMessages.messages[0].caption, std::string("LANSCOUT"));
        QCOMPARE(f.windowMessages.messages[0].text, kRefused);
        QCOMPARE(f.windowMessages.messages[0].icon, MessageIcon::Information);
        QCOMPARE(Addresses(f.devs), (QStringList{u"10.0.0.1:80"_s, u"10.0.0.2:80"_s, u"10.0.0.3:80"_s}));
        QCOMPARE(Passwords(f.devs), (QStringList{u"pw1"_s, u"pw2"_s, u"pw3"_s}));
    }

    void menuShortcuts()
    {
        Fixture f;
        QCOMPARE(f.controller.miAddDevice->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(f.controller.miDeleteSelectedDevices->shortcut(), QKeySequence(Qt::Key_Delete));
        QVERIFY(f.controller.miDevicePassword->shortcut().isEmpty());
        QVERIFY(f.controller.miClearAllSelectedDevices->shortcut().isEmpty());
    }

    void addDevice_data()
    {
        QTest::addColumn<Close>("how");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("OK") << Close::Ok << QStringList{u"10.0.0.7:70000 p w"_s};
        QTest::newRow("Cancel") << Close::Cancel << QStringList();
        QTest::newRow("Escape") << Close::Escape << QStringList();
        QTest::newRow("close box") << Close::CloseBox << QStringList();
        QTest::newRow("Enter keeps it open, then Escape") << Close::EnterInField << QStringList();
    }
    void addDevice()
    {
        QFETCH(Close, how);
        QFETCH(QStringList, added);
        Fixture f;
        f.frmAddDevice.LoadDefaults("192.168.1.250", 80, "sesam");
        bool openAfterEnter = false;
        ModalAnswerer answer([&](QWidget* w) {
            QCOMPARE(w, &f.frmAddDevice);
            f.frmAddDevice.edIp->setText(u"10.0.0.7"_s);
            f.frmAddDevice.edPort->setText(u"70000"_s);
            f.frmAddDevice.edPassword->setText(u"p w"_s);
            CloseDialog(&f.frmAddDevice, f.frmAddDevice.edIp, f.frmAddDevice.btnOk, f.frmAddDevice.btnCancel,
                        how);
            if (how == Close::EnterInField) {
                openAfterEnter = f.frmAddDevice.isVisible();
                QTest::keyClick(f.frmAddDevice.edIp, Qt::Key_Escape);
            }
        });

        f.controller.miAddDevice->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(openAfterEnter, how == Close::EnterInField);
        QStringList entries;
        for (const SelectedDev& d : f.devs.devs)
            entries << QString::fromStdString(d.devInfo.ip + ":" + d.devInfo.httpPort + " " + d.password);
        QCOMPARE(entries, added);
        // The fields keep what was typed, accepted or not.
        QCOMPARE(f.frmAddDevice.Ip(), std::string("10.0.0.7"));
        QCOMPARE(f.frmAddDevice.result(), int(added.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
    }

    void setPassword_data()
    {
        QTest::addColumn<Close>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("passwords");
        const QStringList unchanged{u"pw1"_s, u"pw2"_s, u"pw3"_s, u"pw4"_s, u"pw5"_s};
        QTest::newRow("OK") << Close::Ok << u"new"_s
                            << QStringList{u"pw1"_s, u"new"_s, u"pw3"_s, u"new"_s, u"pw5"_s};
        QTest::newRow("Enter with empty text")
            << Close::EnterInField << QString()
            << QStringList{u"pw1"_s, QString(), u"pw3"_s, QString(), u"pw5"_s};
        QTest::newRow("Cancel") << Close::Cancel << u"new"_s << unchanged;
        QTest::newRow("Escape") << Close::Escape << u"new"_s << unchanged;
        QTest::newRow("close box") << Close::CloseBox << u"new"_s << unchanged;
    }
    void setPassword()
    {
        QFETCH(Close, how);
        QFETCH(QString, typed);
        QFETCH(QStringList, passwords);
        Fixture f(5);
        f.Select({3, 1});
        QString offered;
        ModalAnswerer answer([&](QWidget*) {
            offered = f.frmPassword.edPassword->text();
            f.frmPassword.edPassword->setText(typed);
            CloseDialog(&f.frmPassword, f.frmPassword.edPassword, f.frmPassword.btnOk,
                        f.frmPassword.btnCancel, how);
        });

        f.controller.miDevicePassword->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(offered, u"pw2"_s);
        QCOMPARE(Passwords(f.devs), passwords);
        QVERIFY(f.windowMessages.messages.empty());
    }

    void passwordNeedsSelectedRows()
    {
        Fixture empty;
        ModalAnswerer noDialog([](QWidget* w) { w->close(); });
        empty.controller.miDevicePasswordClick();
        QVERIFY(empty.windowMessages.messages.empty());

        // Rows selected before the list shrank elsewhere are not entries any more.
        Fixture f(3);
        f.Select({2});
        f.devs.devs.pop_back();
        f.controller.miDevicePasswordClick();
        f.view.clearSelection();
        f.controller.miDevicePasswordClick();

        QVERIFY(!noDialog.answered());
        QCOMPARE(Texts(f.windowMessages), std::vector<std::string>(2, "Select devices to set password(s)."));
        QCOMPARE(f.windowMessages.messages[0].caption, std::string("LANSCOUT"));
        QCOMPARE(Passwords(f.devs), (QStringList{u"pw1"_s, u"pw2"_s}));
    }

    void defaultDeviceRoundTrip_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<int>("port");
        QTest::newRow("8080") << u"8080"_s << 8080;
        QTest::newRow("not a number") << u"80a"_s << 80;
        QTest::newRow("empty") << QString() << 80;
        QTest::newRow("beyond int") << u"99999999999"_s << 80;
        QTest::newRow("above 65535 is still a number") << u"70000"_s << 70000;
    }
    void defaultDeviceRoundTrip()
    {
        QFETCH(QString, portText);
        QFETCH(int, port);
        TfrmAddDevice dialog;
        dialog.LoadDefaults("10.0.0.7", 8080, "sesam");
        QCOMPARE(dialog.edIp->text(), u"10.0.0.7"_s);
        QCOMPARE(dialog.edPort->text(), u"8080"_s);
        QCOMPARE(dialog.edPassword->text(), u"sesam"_s);

        dialog.edIp->setText(u"host.local"_s);
        dialog.edPort->setText(portText);
        dialog.edPassword->setText(u"\u00e4x"_s);
        std::string ip, password;
        int storedPort = 0;
        dialog.StoreDefaults(ip, storedPort, password);
        QCOMPARE(ip, std::string("host.local"));
        QCOMPARE(storedPort, port);
        QCOMPARE(password, std::string("\xc3\xa4x"));
    }

    void passwordsAreMasked()
    {
        TfrmAddDevice add;
        TfrmPassword pwd;
        const std::pair<QLineEdit*, QCheckBox*> fields[] = {{add.edPassword, add.chbShowPassword},
                                                            {pwd.edPassword, pwd.chbShowPassword}};
        for (auto [field, show] : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            show->click();
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
            // Shown again, the password starts hidden.
            field->window()->show();
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            field->window()->hide();
        }
    }

    void deviceListFiles()
    {
        QTemporaryDir tmp;
        const QString lists = tmp.filePath(u"lists"_s);
        QVERIFY(QDir().mkpath(lists));
        Fixture f(2);
        std::string deviceListDir = tmp.filePath(u"no such dir"_s).toStdString();
        QFileDialog openDialog, saveDialog;
        openDialog.setOption(QFileDialog::DontUseNativeDialog);
        saveDialog.setOption(QFileDialog::DontUseNativeDialog);

        // Saved while an operation runs, under a name typed without extension.
        {
            ScopedBool operating(f.devs.operating);
            ModalAnswerer answer([&](QWidget*) { ChooseFile(saveDialog, lists + u"/site"_s); });
            DeviceListFiles::Save(f.devs, f.windowMessages, saveDialog, deviceListDir);
            QVERIFY(answer.answered());
        }
        QVERIFY(QFile::exists(lists + u"/site.json"_s));
        QCOMPARE(QString::fromStdString(deviceListDir), lists);

        // Loaded back into a changed list; the dialog starts where the list was saved.
        f.devs.Clear();
        QString startDir;
        {
            ModalAnswerer answer([&](QWidget*) {
                startDir = openDialog.directory().absolutePath();
                ChooseFile(openDialog, lists + u"/site.json"_s);
            });
            DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
            QVERIFY(answer.answered());
        }
        QCOMPARE(startDir, lists);
        QCOMPARE(Addresses(f.devs), (QStringList{u"10.0.0.1:80"_s, u"10.0.0.2:80"_s}));
        QVERIFY(f.windowMessages.messages.empty());

        // A corrupt file keeps the list; its directory becomes the start directory all the same.
        const QString other = tmp.filePath(u"other"_s);
        QVERIFY(QDir().mkpath(other));
        QFile corrupt(other + u"/bad.json"_s);
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{\"Devs\": [{\"User\": {}}]}");
        corrupt.close();
        {
            ModalAnswerer answer([&](QWidget*) { ChooseFile(openDialog, corrupt.fileName()); });
            DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
        }
        QCOMPARE(QString::fromStdString(deviceListDir), other);
        QCOMPARE(Addresses(f.devs), (QStringList{u"10.0.0.1:80"_s, u"10.0.0.2:80"_s}));

        // The directory disappears between the choice and the write.
        const QString gone = tmp.filePath(u"gone"_s);
        QVERIFY(QDir().mkpath(gone));
        {
            ModalAnswerer answer([&](QWidget*) {
                ChooseFile(saveDialog, gone + u"/list.json"_s);
                QDir(gone).removeRecursively();
            });
            DeviceListFiles::Save(f.devs, f.windowMessages, saveDialog, deviceListDir);
        }

        // Cancelled dialogs change nothing.
        {
            ModalAnswerer answer([&](QWidget*) { openDialog.reject(); });
            DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
            QVERIFY(answer.answered());
        }
        QCOMPARE(QString::fromStdString(deviceListDir), gone);
        QCOMPARE(Texts(f.windowMessages), (std::vector<std::string>{"Failed to open/load device list file.",
                                                                    "Failed to save device list file."}));
        QCOMPARE(f.windowMessages.messages[1].caption, std::string("LANSCOUT"));
        QCOMPARE(Addresses(f.devs), (QStringList{u"10.0.0.1:80"_s, u"10.0.0.2:80"_s}));
    }
};

QTEST_MAIN(TestSelectedDevicesView)
#include "tst_SelectedDevicesView.moc"
