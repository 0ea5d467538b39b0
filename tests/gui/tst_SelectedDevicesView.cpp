#include "FindControl.h"
#include "ModalAnswerer.h"
#include "RecordingMessageSink.h"
#include "SetOutcome.h"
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
    for (const SelectedDev& d : list.Entries())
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
    for (const SelectedDev& d : list.Entries())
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
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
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
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IP:port"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Serial #"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status"));

        SelectedDev a = Dev("10.0.0.1", "8080");
        a.devInfo.serialNumber = "SN1";
        f.devs.Add(a);
        f.devs.Add(Dev("10.0.0.2"));
        f.devs.Add(Dev("10.0.0.3"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("10.0.0.1:8080"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("SN1"));

        // An operation writes results and statuses through its lease.
        SetOutcome(f.devs, 1, -1, "ERROR - timeout");
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("ERROR - timeout"));
        QCOMPARE(model->index(1, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("ERROR - timeout"));
        QVERIFY(!model->index(0, 2).data(Qt::ToolTipRole).isValid()); // no status, no tip
        QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 34, 34));
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        SetOutcome(f.devs, 1, 0, "OK");
        QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());

        f.devs.Remove({0, 2});
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("10.0.0.2:80"));

        f.devs.Add(Dev("10.0.0.10"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("10.0.0.10:80"));

        f.devs.Clear();
        QCOMPARE(model->rowCount(), 0);
    }

    // Results show as the operation writes them, on the rows it wrote, with no poll in between.
    void resultsRedrawTheirRows()
    {
        Fixture f(3);
        QSignalSpy redraws(f.controller.model(), &QAbstractItemModel::dataChanged);
        {
            SelectedDevs::OperationLease lease(f.devs);
            lease.ClearStatuses(0, 2);
            lease.SetOutcome(2, 0, "OK");
        }
        QCOMPARE(redraws.size(), 2);
        QCOMPARE(redraws[0][0].toModelIndex().row(), 0);
        QCOMPARE(redraws[0][1].toModelIndex().row(), 2);
        QCOMPARE(redraws[1][0].toModelIndex().row(), 2);
        QCOMPARE(redraws[1][1].toModelIndex().row(), 2);
        QCOMPARE(f.controller.model()->index(2, 2).data().toString(), QStringLiteral("OK"));
    }

    void deleteSelectedWithDelKey()
    {
        Fixture f(5);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        f.view.setFocus();
        f.Select({0, 2, 3});

        QTest::keyClick(&f.view, Qt::Key_Delete);

        QCOMPARE(Addresses(f.devs),
                 (QStringList{QStringLiteral("10.0.0.2:80"), QStringLiteral("10.0.0.5:80")}));
        QVERIFY(!f.view.selectionModel()->hasSelection());
        QVERIFY(f.windowMessages.messages.empty());
    }

    void refusedWhileOperating_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"Add device", "Password...", "Delete selected", "Clear whole list",
                                   "Remove devices with status OK", "Load"})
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
            SelectedDevs::OperationLease outer(f.devs);
            {
                SelectedDevs::OperationLease inner(f.devs);
            }
            if (action == QStringLiteral("Load"))
                DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
            for (QAction* a : Control<QMenu>(&f.view, "popupSelectedDevices")->actions()) {
                if (a->text() == action)
                    a->trigger();
            }
        }
        QVERIFY(!noDialog.answered());
        QCOMPARE(f.windowMessages.messages.size(), size_t(1));
        QCOMPARE(f.windowMessages.messages[0].caption, std::string("LANSCOUT"));
        QCOMPARE(f.windowMessages.messages[0].text, kRefused);
        QCOMPARE(f.windowMessages.messages[0].icon, MessageIcon::Information);
        QCOMPARE(Addresses(f.devs), (QStringList{QStringLiteral("10.0.0.1:80"), QStringLiteral("10.0.0.2:80"),
                                                 QStringLiteral("10.0.0.3:80")}));
        QCOMPARE(Passwords(f.devs),
                 (QStringList{QStringLiteral("pw1"), QStringLiteral("pw2"), QStringLiteral("pw3")}));
    }

    // Keeps the failed ones for the next press; the device list file is the undo, so a list with
    // unsaved changes asks first.
    void removeOkDevices_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("saved list: no question") << true << false << true;
        QTest::newRow("unsaved, Yes") << false << true << true;
        QTest::newRow("unsaved, No") << false << false << false;
    }
    void removeOkDevices()
    {
        QFETCH(bool, saved);
        QFETCH(bool, answer);
        QFETCH(bool, removed);
        Fixture f(4);
        QTemporaryDir dir;
        if (saved)
            QCOMPARE(f.devs.SaveToFile(dir.filePath(QStringLiteral("list.json")).toStdString()),
                     SelectedDevs::kListSaved);
        // OK; failed; cancelled; never run (no status).
        SetOutcome(f.devs, 0, SelectedDev::kResultOk, "OK");
        SetOutcome(f.devs, 1, SelectedDev::kResultFailed, "ERROR - error status in JSON");
        SetOutcome(f.devs, 2, -1, "ERROR - cancelled");
        f.windowMessages.confirmAnswer = answer;

        Control<QAction>(&f.view, "miRemoveOkDevices")->trigger();

        QCOMPARE(f.windowMessages.messages.size(), size_t(saved ? 0 : 1));
        if (!saved)
            QCOMPARE(f.windowMessages.messages[0].text,
                     std::string("The device list has changes that are not saved to a device list file.\n"
                                 "Remove the device with status OK anyway?"));
        QStringList expected{QStringLiteral("10.0.0.2:80"), QStringLiteral("10.0.0.3:80"),
                             QStringLiteral("10.0.0.4:80")};
        if (!removed)
            expected.prepend(QStringLiteral("10.0.0.1:80"));
        QCOMPARE(Addresses(f.devs), expected);

        // Nothing left to remove: said so, nothing asked.
        f.windowMessages.messages.clear();
        if (removed) {
            Control<QAction>(&f.view, "miRemoveOkDevices")->trigger();
            QCOMPARE(f.windowMessages.messages.size(), size_t(1));
            QCOMPARE(f.windowMessages.messages[0].text, std::string("No device has status OK."));
            QCOMPARE(Addresses(f.devs), expected);
        }
    }

    void menuShortcuts()
    {
        Fixture f;
        QCOMPARE(Control<QAction>(&f.view, "miAddDevice")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(Control<QAction>(&f.view, "miDeleteSelectedDevices")->shortcut(),
                 QKeySequence(Qt::Key_Delete));
        QVERIFY(Control<QAction>(&f.view, "miDevicePassword")->shortcut().isEmpty());
        QVERIFY(Control<QAction>(&f.view, "miClearAllSelectedDevices")->shortcut().isEmpty());
    }

    void addDevice_data()
    {
        QTest::addColumn<Close>("how");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("OK") << Close::Ok << QStringList{QStringLiteral("10.0.0.7:70000 p w")};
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
            TypeInto(Control<QLineEdit>(&f.frmAddDevice, "edIp"), QStringLiteral("10.0.0.7"));
            TypeInto(Control<QLineEdit>(&f.frmAddDevice, "edPort"), QStringLiteral("70000"));
            TypeInto(Control<QLineEdit>(&f.frmAddDevice, "edPassword"), QStringLiteral("p w"));
            CloseDialog(&f.frmAddDevice, Control<QLineEdit>(&f.frmAddDevice, "edIp"),
                        Control<QPushButton>(&f.frmAddDevice, "btnOk"),
                        Control<QPushButton>(&f.frmAddDevice, "btnCancel"), how);
            if (how == Close::EnterInField) {
                openAfterEnter = f.frmAddDevice.isVisible();
                QTest::keyClick(Control<QLineEdit>(&f.frmAddDevice, "edIp"), Qt::Key_Escape);
            }
        });

        Control<QAction>(&f.view, "miAddDevice")->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(openAfterEnter, how == Close::EnterInField);
        QStringList entries;
        for (const SelectedDev& d : f.devs.Entries())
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
        const QStringList unchanged{QStringLiteral("pw1"), QStringLiteral("pw2"), QStringLiteral("pw3"),
                                    QStringLiteral("pw4"), QStringLiteral("pw5")};
        QTest::newRow("OK") << Close::Ok << QStringLiteral("new")
                            << QStringList{QStringLiteral("pw1"), QStringLiteral("new"),
                                           QStringLiteral("pw3"), QStringLiteral("new"),
                                           QStringLiteral("pw5")};
        QTest::newRow("Enter with empty text")
            << Close::EnterInField << QString()
            << QStringList{QStringLiteral("pw1"), QString(), QStringLiteral("pw3"), QString(),
                           QStringLiteral("pw5")};
        QTest::newRow("Cancel") << Close::Cancel << QStringLiteral("new") << unchanged;
        QTest::newRow("Escape") << Close::Escape << QStringLiteral("new") << unchanged;
        QTest::newRow("close box") << Close::CloseBox << QStringLiteral("new") << unchanged;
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
            offered = Control<QLineEdit>(&f.frmPassword, "edPassword")->text();
            TypeInto(Control<QLineEdit>(&f.frmPassword, "edPassword"), typed);
            CloseDialog(&f.frmPassword, Control<QLineEdit>(&f.frmPassword, "edPassword"),
                        Control<QPushButton>(&f.frmPassword, "btnOk"),
                        Control<QPushButton>(&f.frmPassword, "btnCancel"), how);
        });

        Control<QAction>(&f.view, "miDevicePassword")->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(offered, QStringLiteral("pw2"));
        QCOMPARE(Passwords(f.devs), passwords);
        QVERIFY(f.windowMessages.messages.empty());
    }

    void passwordNeedsSelectedRows()
    {
        Fixture empty;
        ModalAnswerer noDialog([](QWidget* w) { w->close(); });
        Control<QAction>(&empty.view, "miDevicePassword")->trigger();
        QVERIFY(empty.windowMessages.messages.empty());

        // Rows selected before the list shrank elsewhere are not selected any more.
        Fixture f(3);
        f.Select({2});
        f.devs.Remove({2});
        Control<QAction>(&f.view, "miDevicePassword")->trigger();
        f.view.clearSelection();
        Control<QAction>(&f.view, "miDevicePassword")->trigger();

        QVERIFY(!noDialog.answered());
        QCOMPARE(Texts(f.windowMessages), std::vector<std::string>(2, "Select devices to set password(s)."));
        QCOMPARE(f.windowMessages.messages[0].caption, std::string("LANSCOUT"));
        QCOMPARE(Passwords(f.devs), (QStringList{QStringLiteral("pw1"), QStringLiteral("pw2")}));
    }

    void defaultDeviceRoundTrip_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<int>("port");
        QTest::newRow("8080") << QStringLiteral("8080") << 8080;
        QTest::newRow("not a number") << QStringLiteral("80a") << 80;
        QTest::newRow("empty") << QString() << 80;
        QTest::newRow("beyond int") << QStringLiteral("99999999999") << 80;
        QTest::newRow("above 65535 is still a number") << QStringLiteral("70000") << 70000;
    }
    void defaultDeviceRoundTrip()
    {
        QFETCH(QString, portText);
        QFETCH(int, port);
        TfrmAddDevice dialog;
        dialog.LoadDefaults("10.0.0.7", 8080, "sesam");
        QCOMPARE(Control<QLineEdit>(&dialog, "edIp")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(Control<QLineEdit>(&dialog, "edPort")->text(), QStringLiteral("8080"));
        QCOMPARE(Control<QLineEdit>(&dialog, "edPassword")->text(), QStringLiteral("sesam"));

        TypeInto(Control<QLineEdit>(&dialog, "edIp"), QStringLiteral("host.local"));
        TypeInto(Control<QLineEdit>(&dialog, "edPort"), portText);
        // keyClicks types ASCII only: the non-ASCII password is put in as pasted.
        Control<QLineEdit>(&dialog, "edPassword")->setText(QStringLiteral("\u00e4x"));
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
        const std::pair<QLineEdit*, QCheckBox*> fields[] = {
            {Control<QLineEdit>(&add, "edPassword"), Control<QCheckBox>(&add, "chbShowPassword")},
            {Control<QLineEdit>(&pwd, "edPassword"), Control<QCheckBox>(&pwd, "chbShowPassword")}};
        for (auto [field, show] : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QTest::keyClick(show, Qt::Key_Space);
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
        const QString lists = tmp.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkpath(lists));
        Fixture f(2);
        std::string deviceListDir = tmp.filePath(QStringLiteral("no such dir")).toStdString();
        QFileDialog openDialog, saveDialog;
        openDialog.setOption(QFileDialog::DontUseNativeDialog);
        saveDialog.setOption(QFileDialog::DontUseNativeDialog);

        // Saved while an operation runs, under a name typed without extension.
        {
            SelectedDevs::OperationLease lease(f.devs);
            ModalAnswerer answer([&](QWidget*) { ChooseFile(saveDialog, lists + QStringLiteral("/site")); });
            DeviceListFiles::Save(f.devs, f.windowMessages, saveDialog, deviceListDir);
            QVERIFY(answer.answered());
        }
        QVERIFY(QFile::exists(lists + QStringLiteral("/site.json")));
        QCOMPARE(QString::fromStdString(deviceListDir), lists);

        // Loaded back into a changed list; the dialog starts where the list was saved.
        f.devs.Clear();
        QString startDir;
        {
            ModalAnswerer answer([&](QWidget*) {
                startDir = openDialog.directory().absolutePath();
                ChooseFile(openDialog, lists + QStringLiteral("/site.json"));
            });
            DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
            QVERIFY(answer.answered());
        }
        QCOMPARE(startDir, lists);
        QCOMPARE(Addresses(f.devs),
                 (QStringList{QStringLiteral("10.0.0.1:80"), QStringLiteral("10.0.0.2:80")}));
        QVERIFY(f.windowMessages.messages.empty());

        // A corrupt file keeps the list; its directory becomes the start directory all the same.
        const QString other = tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QFile corrupt(other + QStringLiteral("/bad.json"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{\"Devs\": [{\"User\": {}}]}");
        corrupt.close();
        {
            ModalAnswerer answer([&](QWidget*) { ChooseFile(openDialog, corrupt.fileName()); });
            DeviceListFiles::Load(f.devs, f.windowMessages, openDialog, deviceListDir);
        }
        QCOMPARE(QString::fromStdString(deviceListDir), other);
        QCOMPARE(Addresses(f.devs),
                 (QStringList{QStringLiteral("10.0.0.1:80"), QStringLiteral("10.0.0.2:80")}));

        // The directory disappears between the choice and the write.
        const QString gone = tmp.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        {
            ModalAnswerer answer([&](QWidget*) {
                ChooseFile(saveDialog, gone + QStringLiteral("/list.json"));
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
        QCOMPARE(Addresses(f.devs),
                 (QStringList{QStringLiteral("10.0.0.1:80"), QStringLiteral("10.0.0.2:80")}));
    }
};

QTEST_MAIN(TestSelectedDevicesView)
#include "tst_SelectedDevicesView.moc"
