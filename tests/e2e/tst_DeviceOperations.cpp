#include "devices/SelectedDevs.h"
#include "operations/TfrmDeviceCommands.h"
#include "operations/TfrmDeviceGong.h"
#include "operations/TfrmDeviceUpgrade.h"
#include "operations/TfrmWwwPassword.h"
#include "settings/Settings.h"
#include "transfer/JobQueue.h"

#include "CapturedLog.h"
#include "DevSim.h"
#include "FindControl.h"
#include "ModalAnswerer.h"
#include "RecordingMessageSink.h"
#include "SetOutcome.h"
#include "TransferTestDirs.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using Setup = std::function<void(SimDeviceConfig&)>;
Q_DECLARE_METATYPE(Setup)

namespace {

Setup Plain()
{
    return [](SimDeviceConfig&) {};
}

Setup Fault(SimHttpFault fault, const char* page)
{
    return [fault, page](SimDeviceConfig& cfg) {
        cfg.httpFault = fault;
        cfg.faultPage = page;
    };
}

Setup Reply(const char* page, const char* body)
{
    return [page, body](SimDeviceConfig& cfg) { cfg.pageReplies[page] = body; };
}

// Refuses every request for its credentials with a 401 and page (empty: no page), on scheme.
Setup LoginPage(SimAuth auth, const char* page)
{
    return [auth, page](SimDeviceConfig& cfg) {
        cfg.auth = auth;
        cfg.httpFault = SimHttpFault::RefuseCredentials;
        cfg.unauthorizedPage = page;
    };
}

Setup UploadReply(const char* body)
{
    return [body](SimDeviceConfig& cfg) { cfg.uploadReply = body; };
}

// The device's error page as the status shows it (reply texts get CR LF line ends).
const QByteArray kHtml404("<!DOCTYPE html>\r\n<html><head><title>404 Not Found</title></head>\r\n"
                          "<body><h1>404 Not Found</h1></body></html>\r\n");
const QByteArray kHtml500("<!DOCTYPE html>\r\n<html><head><title>500 Internal Server Error</title></head>\r\n"
                          "<body><h1>500 Internal Server Error</h1></body></html>\r\n");

// One simulated device made as the row says, and one selected entry for it; a refused entry points
// at a port where nothing listens (curl exit code 7).
struct Rig
{
    DevSim sim;
    SelectedDevs devs;
    RecordingMessageSink listMessages;
    RecordingMessageSink messages;

    bool Start(const Setup& setup, bool refused, const std::string& password = "sesam")
    {
        devs.SetMessageSink(&listMessages);
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.password = password;
        setup(cfg);
        sim.AddDevice(cfg);
        if (!sim.Start())
            return false;
        SelectedDev dev;
        dev.devInfo.ip = sim.Ip(0);
        dev.devInfo.httpPort = refused ? "1" : std::to_string(sim.HttpPort(0));
        dev.password = password;
        return devs.Add(dev) == SelectedDevs::kDevAdded;
    }

    // The device as the log lines name it.
    QByteArray Where() const
    {
        return QByteArray::fromStdString(devs.At(0).devInfo.ip + ":" + devs.At(0).devInfo.httpPort);
    }

    // The request the device accepted, for a page.
    std::vector<SimRequest> Accepted(const std::string& page) const
    {
        std::vector<SimRequest> found;
        for (const SimRequest& r : sim.AuthenticatedRequests(0))
            if (r.page == page)
                found.push_back(r);
        return found;
    }
};

void AddOutcomeColumns()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("logLine"); // "%1" stands for address:port; empty: none expected
}

// The entry's outcome, and the row's log line among the lines of the press.
void CheckOutcome(const Rig& rig, CapturedLog& log)
{
    QFETCH(int, result);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, logLine);
    QCOMPARE(rig.devs.At(0).result, result);
    QCOMPARE(QByteArray::fromStdString(rig.devs.At(0).status), status);
    const std::vector<std::string> lines = log.Lines();
    if (!logLine.isEmpty()) {
        const std::string expected = QByteArray(logLine).replace("%1", rig.Where()).toStdString();
        QVERIFY2(std::find(lines.begin(), lines.end(), expected) != lines.end(), log.Text().c_str());
    }
    QVERIFY(rig.listMessages.messages.empty());
    QVERIFY(rig.messages.messages.empty());
    QVERIFY(!rig.devs.IsOperating());
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestDeviceOperations : public QObject
{
    Q_OBJECT
private:
    TransferTestDirs dirs;
    QTemporaryDir files;
    QString gongPath;     // a WAVE file whose path holds blanks
    QString firmwarePath; // a 7z archive whose path holds blanks
    std::unique_ptr<JobQueue> queue;

private slots:
    void initTestCase()
    {
        QVERIFY(dirs.Ok());
        QVERIFY(files.isValid());
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("my sounds")));
        gongPath = files.filePath(QStringLiteral("my sounds/door gong.wav"));
        firmwarePath = files.filePath(QStringLiteral("fw 2.1.7z"));
        QVERIFY(WriteFile(gongPath, QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)));
        QVERIFY(WriteFile(firmwarePath, QByteArray("7z\xbc\xaf\x27\x1c") + QByteArray(70000, 'f')));
        queue = std::make_unique<JobQueue>();
    }
    void cleanupTestCase() { queue.reset(); }

    // Gong and firmware uploads: the reply text is the status.
    void upload_data()
    {
        AddOutcomeColumns();
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("file"); // "ok": the screen's file; else that path

        const QByteArray failed("ERROR - failed to POST");
        const QByteArray failLine("Failed to POST config to %1");
        const QString ok = QStringLiteral("ok");
        for (const char* cpage : {"upgrade_gong.php", "upgrade.php"}) {
            const QString page = QString::fromLatin1(cpage);
            QTest::addRow("%s: OK and a line break", cpage)
                << Plain() << false << 0 << QByteArray("OK\r\n") << QByteArray() << page << ok;
            QTest::addRow("%s: empty reply", cpage)
                << UploadReply("") << false << -1 << QByteArray("ERROR - empty/no response")
                << QByteArray("Empty/no response from %1") << page << ok;
            // An HTTP error status fails the device; its page tells why.
            QTest::addRow("%s: 404 page", cpage) << Fault(SimHttpFault::NotFound404, cpage) << false << 22
                                                 << kHtml404 << failLine << page << ok;
            QTest::addRow("%s: 500 page", cpage) << Fault(SimHttpFault::ServerError500, cpage) << false << 22
                                                 << kHtml500 << failLine << page << ok;
            QTest::addRow("%s: 401 page, Digest", cpage)
                << LoginPage(SimAuth::Digest, "<p>Login</p>") << false << 22 << QByteArray("<p>Login</p>\r\n")
                << failLine << page << ok;
            QTest::addRow("%s: 401 page, Basic", cpage)
                << LoginPage(SimAuth::Basic, "<p>Login</p>") << false << 22 << QByteArray("<p>Login</p>\r\n")
                << failLine << page << ok;
            QTest::addRow("%s: empty 401", cpage)
                << LoginPage(SimAuth::Digest, "") << false << -1 << failed << failLine << page << ok;
            QTest::addRow("%s: refused", cpage) << Plain() << true << -1 << failed << failLine << page << ok;
            QTest::addRow("%s: missing file", cpage) << Plain() << false << -1 << failed << failLine << page
                                                     << files.filePath(QStringLiteral("no such file"));
            QTest::addRow("%s: empty path", cpage)
                << Plain() << false << -1 << failed << failLine << page << QString();
        }
    }

    void upload()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, refused);
        QFETCH(QString, page);
        QFETCH(QString, file);
        const bool gong = page == QStringLiteral("upgrade_gong.php");
        const QString screenFile = gong ? gongPath : firmwarePath;
        std::string setting = (file == QStringLiteral("ok") ? screenFile : file).toStdString();

        Rig rig;
        QVERIFY(rig.Start(setup, refused));
        CapturedLog log;
        if (gong) {
            TfrmDeviceGong screen(rig.devs, *queue, setting, &rig.messages);
            QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
            QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());
        } else {
            TfrmDeviceUpgrade screen(rig.devs, *queue, setting, &rig.messages);
            QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
            QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());
        }
        CheckOutcome(rig, log);

        const std::vector<SimRequest> uploads = rig.Accepted(page.toStdString());
        if (rig.devs.At(0).status == "OK\r\n") {
            // The whole file arrived in the form field "upgrade", its name without the blanks' harm.
            QCOMPARE(uploads.size(), size_t(1));
            QVERIFY(uploads[0].hasUpload);
            QCOMPARE(QString::fromStdString(uploads[0].uploadFileName), QFileInfo(screenFile).fileName());
            QCOMPARE(QByteArray::fromStdString(uploads[0].uploadData), ReadFile(screenFile));
        }
    }

    // "Delete current user gong": the gong path is the body; JSON reply.
    void deleteGong_data()
    {
        AddOutcomeColumns();
        QTest::addColumn<QString>("path");

        const QString path = QStringLiteral("/home/me/my gong.wav");
        const QByteArray errorStatus("ERROR - error status in JSON");
        QTest::newRow("status 0") << Plain() << false << 0 << QByteArray("OK") << QByteArray() << path;
        QTest::newRow("empty path, status 0")
            << Plain() << false << 0 << QByteArray("OK") << QByteArray() << QString();
        QTest::newRow("status 1 with msg")
            << Reply("delete_gong.php", "{\"status\":1,\"msg\":\"x\"}") << false << -1 << errorStatus
            << QByteArray("JSON status in response from %1 = 1") << path;
        QTest::newRow("status 1") << Reply("delete_gong.php", "{\"status\":1}") << false << -1 << errorStatus
                                  << QByteArray("JSON status in response from %1 = 1") << path;
        QTest::newRow("HTML page") << Fault(SimHttpFault::NotFound404, "delete_gong.php") << false << -1
                                   << QByteArray("ERROR - could not parse JSON")
                                   << QByteArray("Failed to parse response (JSON) from %1") << path;
        QTest::newRow("empty reply") << Reply("delete_gong.php", "") << false << -1
                                     << QByteArray("ERROR - empty/no response")
                                     << QByteArray("Empty/no response from %1") << path;
        QTest::newRow("refused") << Plain() << true << -1 << QByteArray("ERROR - failed to POST")
                                 << QByteArray("Failed to POST delete gong to %1") << path;
    }

    void deleteGong()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, refused);
        QFETCH(QString, path);
        std::string setting = path.toStdString();
        Rig rig;
        QVERIFY(rig.Start(setup, refused));
        CapturedLog log;
        TfrmDeviceGong screen(rig.devs, *queue, setting, &rig.messages);
        QTest::mouseClick(Control<QPushButton>(&screen, "btnDeleteGong"), Qt::LeftButton);
        CheckOutcome(rig, log);
        QVERIFY(Control<QPushButton>(&screen, "btnDeleteGong")->isEnabled());
        if (!refused) {
            const std::vector<SimRequest> posts = rig.Accepted("delete_gong.php");
            QCOMPARE(posts.size(), size_t(1));
            // A line with CR LF; an empty path is an empty body.
            QCOMPARE(QString::fromStdString(posts[0].body),
                     path.isEmpty() ? QString() : path + QStringLiteral("\r\n"));
        }
    }

    // "Shutdown": a device that goes down while it answers counts as done.
    void shutdown_data()
    {
        AddOutcomeColumns();

        const QByteArray errorStatus("ERROR - error status in JSON");
        QTest::newRow("status 0") << Plain() << false << 0 << QByteArray("OK") << QByteArray();
        QTest::newRow("closed without reply (52)")
            << Fault(SimHttpFault::CloseWithoutReply, "poweroff.php") << false << 0 << QByteArray("OK")
            << QByteArray("Ignoring POST poweroff to %1 status = 52");
        QTest::newRow("reply cut short (18)")
            << Fault(SimHttpFault::CutShort, "poweroff.php") << false << 0 << QByteArray("OK")
            << QByteArray("Ignoring POST poweroff to %1 status = 18");
        QTest::newRow("refused (7)") << Plain() << true << -1 << QByteArray("ERROR - failed to POST")
                                     << QByteArray("Failed to POST poweroff to %1, curl status = 7");
        QTest::newRow("status 1 with msg")
            << Reply("poweroff.php", "{\"status\":1,\"msg\":\"x\"}") << false << -1 << errorStatus
            << QByteArray("JSON status in response from %1 = 1");
        QTest::newRow("status 1") << Reply("poweroff.php", "{\"status\":1}") << false << -1 << errorStatus
                                  << QByteArray("JSON status in response from %1 = 1");
        QTest::newRow("HTML page") << Fault(SimHttpFault::NotFound404, "poweroff.php") << false << -1
                                   << QByteArray("ERROR - could not parse JSON")
                                   << QByteArray("Failed to parse response (JSON) from %1");
        QTest::newRow("empty reply") << Reply("poweroff.php", "") << false << -1
                                     << QByteArray("ERROR - empty/no response")
                                     << QByteArray("Empty/no response from %1");
    }

    void shutdown()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, refused);
        Rig rig;
        QVERIFY(rig.Start(setup, refused));
        CapturedLog log;
        TfrmDeviceCommands screen(rig.devs, *queue, &rig.messages);
        QTest::mouseClick(Control<QPushButton>(&screen, "btnShutdown"), Qt::LeftButton);
        CheckOutcome(rig, log);
        QVERIFY(Control<QPushButton>(&screen, "btnShutdown")->isEnabled());
        if (!refused) {
            // curl tries once more on a kept-alive connection that closed without a reply.
            const std::vector<SimRequest> posts = rig.Accepted("poweroff.php");
            QVERIFY(!posts.empty());
            QCOMPARE(posts[0].method, std::string("POST"));
        }
    }

    // "Change password": three digests go out, the device's "msg" comes back in the status.
    void changePassword_data()
    {
        AddOutcomeColumns();
        QTest::addColumn<QString>("previous");

        const QString oldpw = QStringLiteral("oldpw");
        const QByteArray errorStatus("ERROR - error status in JSON, ");
        QTest::newRow("changed") << Plain() << false << 0 << QByteArray("OK") << QByteArray() << oldpw;
        QTest::newRow("wrong current password (device's own msg)")
            << Plain() << false << -1 << errorStatus + "Invalid previous password"
            << QByteArray("JSON status in response from %1 = 1") << QStringLiteral("oldPW");
        QTest::newRow("status 1 with msg")
            << Reply("auth_update.php", "{\"status\":1,\"msg\":\"x\"}") << false << -1 << errorStatus + "x"
            << QByteArray("JSON status in response from %1 = 1") << oldpw;
        QTest::newRow("status 1 without msg")
            << Reply("auth_update.php", "{\"status\":1}") << false << -1 << errorStatus + "[]"
            << QByteArray("JSON status in response from %1 = 1") << oldpw;
        QTest::newRow("HTML page") << Fault(SimHttpFault::NotFound404, "auth_update.php") << false << -1
                                   << QByteArray("ERROR - could not parse JSON")
                                   << QByteArray("Failed to parse response (JSON) from %1") << oldpw;
        QTest::newRow("empty reply") << Reply("auth_update.php", "") << false << -1
                                     << QByteArray("ERROR - empty/no response")
                                     << QByteArray("Empty/no response from %1") << oldpw;
        QTest::newRow("refused (7)") << Plain() << true << -1 << QByteArray("ERROR - failed to POST")
                                     << QByteArray("Failed to POST auth update to %1, curl status = 7")
                                     << oldpw;
    }

    void changePassword()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, refused);
        QFETCH(QString, previous);
        Rig rig;
        QVERIFY(rig.Start(setup, refused, "oldpw"));
        const std::string digestBefore = rig.sim.PasswordDigest(0);
        CapturedLog log;
        TfrmWwwPassword screen(rig.devs, *queue, &rig.messages);
        QTest::keyClicks(Control<QLineEdit>(&screen, "edPreviousPassword"), previous);
        QTest::keyClicks(Control<QLineEdit>(&screen, "edNewPassword"), QStringLiteral("newpw"));
        QTest::keyClicks(Control<QLineEdit>(&screen, "edNewPasswordRepeated"), QStringLiteral("newpw"));
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
        CheckOutcome(rig, log);
        QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());

        // Digests of "admin:Zovuzodez Erudu:" plus each password, computed with md5sum.
        const std::string oldDigest = "e2b067c023019a8d28119c147f7f75be";
        const std::string newDigest = "feef0edb432bb65b0c33a8e03ba7ef15";
        if (!refused) {
            const std::vector<SimRequest> posts = rig.Accepted("auth_update.php");
            QCOMPARE(posts.size(), size_t(1));
            if (previous == QStringLiteral("oldpw"))
                QCOMPARE(posts[0].body, "passwordPrevious=" + oldDigest + "&passwordNew=" + newDigest +
                                            "&passwordNewAgain=" + newDigest + "&\r\n");
        }
        const bool changed = rig.devs.At(0).result == 0;
        QCOMPARE(rig.sim.PasswordDigest(0), changed ? newDigest : digestBefore);
        // The list keeps the password it had; nothing typed reaches the log.
        QCOMPARE(rig.devs.At(0).password, std::string("oldpw"));
        const std::string logText = log.Text();
        for (const std::string& secret : {std::string("newpw"), oldDigest, newDigest})
            QVERIFY2(logText.find(secret) == std::string::npos, secret.c_str());
    }

    // The list is checked before the two new passwords are compared.
    void passwordMismatch_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::newRow("empty list: only the list's message") << false;
        QTest::newRow("full list: the mismatch box, nothing sent") << true;
    }

    void passwordMismatch()
    {
        QFETCH(bool, withDevice);
        Rig rig;
        if (withDevice) {
            QVERIFY(rig.Start(Plain(), false));
            SetOutcome(rig.devs, 0, rig.devs.At(0).result, "kept");
        } else {
            rig.devs.SetMessageSink(&rig.listMessages);
        }
        TfrmWwwPassword screen(rig.devs, *queue, &rig.messages);
        QTest::keyClicks(Control<QLineEdit>(&screen, "edNewPassword"), QStringLiteral("Secret"));
        QTest::keyClicks(Control<QLineEdit>(&screen, "edNewPasswordRepeated"), QStringLiteral("secret"));
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);

        QCOMPARE(rig.listMessages.messages.size(), size_t(withDevice ? 0 : 1));
        QCOMPARE(rig.messages.messages.size(), size_t(withDevice ? 1 : 0));
        if (withDevice) {
            const RecordingMessageSink::Message& box = rig.messages.messages[0];
            QCOMPARE(box.caption, std::string("Change password"));
            QCOMPARE(box.text, std::string("[New password] is different than [New password (repeated)]"));
            QCOMPARE(box.icon, MessageIcon::Warning);
            QVERIFY(rig.sim.Requests(0).empty());
            QCOMPARE(rig.devs.At(0).status, std::string("kept"));
        } else {
            QCOMPARE(rig.listMessages.messages[0].caption, std::string("Selected devices"));
        }
        QVERIFY(!rig.devs.IsOperating());
        QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());
    }

    void passwordFields()
    {
        SelectedDevs devs;
        TfrmWwwPassword screen(devs, *queue, nullptr);
        QCOMPARE(Control<QLineEdit>(&screen, "edUsername")->text(), QStringLiteral("admin"));
        QCOMPARE(Control<QLineEdit>(&screen, "edRealm")->text(), QStringLiteral("Zovuzodez Erudu"));
        const QList<QLineEdit*> secrets{Control<QLineEdit>(&screen, "edPreviousPassword"),
                                        Control<QLineEdit>(&screen, "edNewPassword"),
                                        Control<QLineEdit>(&screen, "edNewPasswordRepeated")};
        for (QLineEdit* field : secrets + QList<QLineEdit*>{Control<QLineEdit>(&screen, "edUsername"),
                                                            Control<QLineEdit>(&screen, "edRealm")}) {
            QCOMPARE(field->maxLength(), 64);
            const bool secret = secrets.contains(field);
            QCOMPARE(field->echoMode(), secret ? QLineEdit::Password : QLineEdit::Normal);
        }
        QTest::keyClick(Control<QCheckBox>(&screen, "chbShowPasswords"), Qt::Key_Space);
        for (QLineEdit* field : secrets)
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QTest::keyClick(Control<QCheckBox>(&screen, "chbShowPasswords"), Qt::Key_Space);
        for (QLineEdit* field : secrets)
            QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // The file settings follow every keystroke and come back after a restart; the dialog starts in
    // the directory of the setting when that exists and otherwise where it was left.
    void fileSetting_data()
    {
        QTest::addColumn<bool>("gong");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("GongFile") << true
                                  << QStringList{QStringLiteral("WAVE files (*.wav)"),
                                                 QStringLiteral("All files (*)")};
        QTest::newRow("UpgradeFile") << false
                                     << QStringList{QStringLiteral("7z files (*.7z)"),
                                                    QStringLiteral("All files (*)")};
    }

    void fileSetting()
    {
        QFETCH(bool, gong);
        QFETCH(QStringList, filters);
        SelectedDevs devs;
        Settings settings;
        std::string& setting = gong ? settings.GongFile : settings.UpgradeFile;
        setting = "old.file";
        auto make = [&](Settings& s) -> std::unique_ptr<QWidget> {
            if (gong)
                return std::make_unique<TfrmDeviceGong>(devs, *queue, s.GongFile);
            return std::make_unique<TfrmDeviceUpgrade>(devs, *queue, s.UpgradeFile);
        };
        const char* editName = gong ? "edGongFile" : "edFirmwareFile";
        std::unique_ptr<QWidget> screen = make(settings);
        QLineEdit* edit = Control<QLineEdit>(screen.get(), editName);
        auto* select =
            Control<QToolButton>(screen.get(), gong ? "btnGongFileSelect" : "btnFirmwareFileSelect");
        auto* dialog = Control<QFileDialog>(screen.get(), "openDialog");
        QCOMPARE(edit->text(), QStringLiteral("old.file"));
        QCOMPARE(dialog->nameFilters(), filters);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);

        // Typing changes the setting at once.
        const QString chosen = gong ? gongPath : firmwarePath;
        const QString typed = QFileInfo(chosen).absolutePath() + QStringLiteral("/x y");
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(QString::fromStdString(setting), typed);

        // The directory of the setting exists: the dialog starts there; the choice goes into the box.
        QString startedIn;
        ModalAnswerer confirm([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            // Whatever happens below, the dialog ends (a failure must not leave it waiting).
            const std::unique_ptr<QDialog, void (*)(QDialog*)> ends(d, [](QDialog* dlg) {
                if (dlg->isVisible())
                    dlg->reject();
            });
            startedIn = d->directory().absolutePath();
            // The dialog loads its directory in the background, which may replace a name typed
            // meanwhile: type until the choice holds.
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTRY_VERIFY([&] {
                name->setText(QFileInfo(chosen).fileName());
                return d->selectedFiles() == QStringList{chosen};
            }());
            // As OK would end it (accept() itself races with that loading too).
            static_cast<QDialog*>(d)->done(QDialog::Accepted);
        });
        QTest::mouseClick(select, Qt::LeftButton);
        QVERIFY(confirm.answered());
        QCOMPARE(startedIn, QFileInfo(chosen).absolutePath());
        QCOMPARE(edit->text(), chosen);
        QCOMPARE(QString::fromStdString(setting), chosen);

        // A setting whose directory is missing leaves the dialog where it was; cancel changes nothing.
        edit->setText(QStringLiteral("/no/such/dir/fw.bin"));
        ModalAnswerer cancel([&](QWidget* w) {
            startedIn = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            qobject_cast<QFileDialog*>(w)->reject();
        });
        QTest::mouseClick(select, Qt::LeftButton);
        QVERIFY(cancel.answered());
        QCOMPARE(startedIn, QFileInfo(chosen).absolutePath());
        QCOMPARE(QString::fromStdString(setting), QStringLiteral("/no/such/dir/fw.bin"));

        // Saved with the settings and shown again by the next start.
        edit->setText(chosen);
        const std::string cfgFile = files.filePath(QStringLiteral("lanscout.cfg")).toStdString();
        QCOMPARE(settings.Write(cfgFile), Settings::kSettingsWritten);
        Settings restarted;
        QCOMPARE(restarted.Read(cfgFile, 1920, 1080), Settings::kSettingsRead);
        std::unique_ptr<QWidget> again = make(restarted);
        QCOMPARE(Control<QLineEdit>(again.get(), editName)->text(), chosen);
    }

    // Ten slow devices: all ten uploads run at once, the window keeps working, the button stays
    // disabled and every status is written after the last transfer has ended.
    void upgradeTenAtOnce()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig slow;
        slow.httpFault = SimHttpFault::Slow;
        slow.delayMs = 800;
        for (int i = 0; i < 10; ++i)
            sim.AddDevice(slow);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (size_t i = 0; i < 10; ++i) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(i);
            dev.devInfo.httpPort = std::to_string(sim.HttpPort(i));
            dev.password = "sesam";
            devs.Add(dev);
            SetOutcome(devs, i, devs.At(i).result, "old");
        }
        std::string setting = firmwarePath.toStdString();
        TfrmDeviceUpgrade screen(devs, *queue, setting);

        int ticks = 0;
        bool allEmpty = true, disabled = true;
        QTimer probe;
        probe.setInterval(20);
        connect(&probe, &QTimer::timeout, [&] {
            ++ticks;
            for (const SelectedDev& d : devs.Entries())
                allEmpty = allEmpty && d.status.empty();
            disabled = disabled && !Control<QPushButton>(&screen, "btnUpdate")->isEnabled();
        });
        probe.start();
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
        probe.stop();

        QVERIFY(ticks >= 10);
        QVERIFY(allEmpty);
        QVERIFY(disabled);
        QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());
        QCOMPARE(sim.MaxConcurrentRequests(), 10);
        for (const SelectedDev& d : devs.Entries())
            QCOMPARE(d.status, std::string("OK\r\n"));
    }
};

QTEST_MAIN(TestDeviceOperations)
#include "tst_DeviceOperations.moc"
