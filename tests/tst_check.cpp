// Checks against a real server: what is sent and when, and how each answer ends.
#include "DownloadManager.h"
#include "HttpServer.h"
#include "HttpThreads.h"
#include "LogCapture.h"
#include "Memory.h"
#include "Row.h"
#include "TestHost.h"

#include <QtNetwork>
#include <QtWidgets>

#include <ctime>

using namespace qv;

namespace {

const QByteArray firmware = "<package name='fw' release='11.0' status='STABLE' platform='QC-1' url='http://h/qc.zip'"
                            " file-size='2MB'/>";

QByteArray catalogue(const QByteArray &packages)
{
    return "<softwareList>" + packages + "</softwareList>";
}

QByteArray application(const QByteArray &release, const QByteArray &status = "STABLE", const QByteArray &suffix = "deb")
{
    return "<package name='Camera Host' release='" + release + "' status='" + status + "' url='http://h/a." + suffix
        + "'/>";
}

/// Of this thread.
double processorSeconds()
{
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

const HttpAnswer update(catalogue(application("2.0")));

} // namespace

Q_DECLARE_METATYPE(HttpAnswer)

class CheckTest : public QObject
{
    Q_OBJECT

    /// A client of version 1.0 whose server is @p server, and its host.
    struct Fixture : TestHost
    {
        explicit Fixture(const HttpAnswer &answer = {})
            : client("P", VersionNumber("1.0"), server.url("/catalogue").toString(), &window)
        {
            server.route("/catalogue", answer);
        }

        /// Opens the settings dialog and presses "Check Now".
        void openAndCheck()
        {
            client.queryForUpdate();
            checkNow()->click();
            QVERIFY(!checkNow()->isEnabled());
        }
        QPushButton *checkNow() const { return settingsDialog()->findChild<QPushButton *>("updatePushButton"); }
        QTableWidget *table() const { return availableDialog()->findChild<QTableWidget *>("tableWidget"); }
        QStringList rows() const
        {
            QStringList texts;
            for (int row = 0; row < table()->rowCount(); ++row)
                texts << table()->item(row, 0)->text();
            return texts;
        }

        HttpServer server;
        SoftwareUpdateClient client;
        LogCapture log;
    };

private slots:
    void outcomes_data()
    {
        // lastLine: of the log, without the words of an error
        columns<HttpAnswer, QString, QString>("answer", "notification", "lastLine");
        const QString upToDate = "Congratulations! Your product is up-to-date!", nothing = "No update available!",
                      upToDateLine = "SoftwareUpdateClient::productUpToDate() -> product is up to date!",
                      nothingLine = "SoftwareUpdateClient::parseServerResponse() -> no update available",
                      error = "SoftwareUpdateClient::evaluateServerResponse() -> reply->errorString(): ";
        row("up to date", HttpAnswer(catalogue(application("1.0"))), upToDate, upToDateLine);
        row("only firmware, no camera", HttpAnswer(catalogue(firmware)), upToDate, upToDateLine);
        row("beta only", HttpAnswer(catalogue(application("3", "BETA"))), upToDate, upToDateLine);
        row("suffix not supported", HttpAnswer(catalogue(application("3", "STABLE", "exe"))), upToDate, upToDateLine);
        row("empty catalogue", HttpAnswer(catalogue("")), nothing, nothingLine);
        row("no XML", HttpAnswer("<html>"), nothing, nothingLine);
        row("302 without target", HttpAnswer(catalogue(""), 302), nothing, nothingLine);
        row("308 is no redirect here", HttpAnswer::redirect("/catalogue", 308), nothing, nothingLine);
        row("not found", HttpAnswer("x", 404), "", error);
        row("asks for a token", HttpAnswer("x", 401).header("WWW-Authenticate", "NTLM"), "Host requires authentication",
            error);
        row("dropped", HttpAnswer("12345").dropAfter(2), "", error);
        row("redirect with a login", HttpAnswer::redirect("http://me:s3cret@127.0.0.1:1/"), "Connection refused",
            error);
        row("relative redirect", HttpAnswer::redirect("other"), "Protocol \"\" is unknown", error);
        row("redirect to a device", HttpAnswer::redirect("file://me:s3cret@h/dev/ptmx"), "Protocol \"file\" is unknown",
            error);
    }
    void outcomes()
    {
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, notification);
        QFETCH(QString, lastLine);
        Fixture f(answer);
        QUrl url = f.server.url("/catalogue");
        if (answer.status != 401)
            url.setUserInfo("me:s3cret");
        f.set("serverURL", url.toString());
        f.openAndCheck();
        QTRY_VERIFY(f.checkNow()->isEnabled());
        const QStringList lines = f.log.take();
        QVERIFY(lines.contains("SoftwareUpdateClient::performUpdateCheck() -> " + url.toString().remove(":s3cret")));
        QVERIFY(!lines.join("").contains("s3cret") && !f.notification().contains("s3cret"));
        if (lastLine.endsWith(": ")) {
            lastLine += f.notification();
            // Deliberate in the client: an error is logged in the words of the timeout.
            QVERIFY(
                lines.contains("SoftwareUpdateClient::requestTimeout() -> Timeout occurred requesting update server!"));
        }
        QVERIFY(notification.isEmpty() || f.notification() == notification);
        QCOMPARE(lines.last(), lastLine);
        QVERIFY(!f.availableDialog());
        QCOMPARE(f.server.requests.first().headers.value("content-type"), QByteArray("text/xml"));
        QCOMPARE(f.server.requests.first().headers.value("accept-encoding"), QByteArray("identity"));
        QCOMPARE(f.server.requests.first().method, QByteArray("GET"));
        QVERIFY(!f.server.requests.last().headers.contains("authorization"));
    }

    void packagesBehindRedirects()
    {
        Fixture f;
        f.client.setCurrentCameraVersions({ { "QC-1", VersionNumber("10.0") },
                                            { "QC-1", VersionNumber("9.0") },
                                            { "QC-12", VersionNumber("11.0") } });
        f.server.route("/catalogue", HttpAnswer::redirect(f.server.url("/2").toEncoded(), 301));
        f.server.route("/2", HttpAnswer::redirect(f.server.url("/3").toEncoded(), 303));
        f.server.route("/3", HttpAnswer::redirect(f.server.url("/4?x=1").toEncoded(), 307));
        f.server.route("/4?x=1",
                       catalogue(firmware + application("2.0") + "<package name='Other' release='9' url='o.deb'/>"));
        f.client.checkForUpdate(0);
        QTRY_VERIFY(f.availableDialog());
        QCOMPARE(f.rows(), QStringList({ "Camera Host 2.0", "fw 11.0" }));
        QCOMPARE(f.server.targets(), (QList<QByteArray> { "/catalogue", "/2", "/3", "/4?x=1" }));
        const QString line = "SoftwareUpdateClient::evaluateServerResponse() -> ";
        QVERIFY(f.log.lines().contains(line + "redirect url " + f.server.url("/2").toString()));
        QVERIFY(f.log.lines().contains(line + "update available"));
        QVERIFY(f.availableDialog()->isVisible());
    }

    void dialogCountsBeforeStore()
    {
        Fixture f;
        f.server.route("/typed", catalogue(application("3", "BETA")));
        f.set("doUpdateCheck", false);
        f.set("lastCheck", QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
        f.client.queryForUpdate();
        f.settingsDialog()->findChild<QLineEdit *>("updateServerLineEdit")->setText(f.server.url("/typed").toString());
        f.settingsDialog()->findChild<QCheckBox *>("checkForBetaCheckBox")->setChecked(true);
        const auto *lastCheck = f.settingsDialog()->findChild<QLabel *>("lastCheckDateLabel");
        const QString before = lastCheck->text();
        QVERIFY(!before.isEmpty());
        f.checkNow()->click();
        QTRY_VERIFY(f.availableDialog());
        QCOMPARE(f.rows(), QStringList("Camera Host 3 BETA"));
        // The dialog shows the check before this one; the store has this one, though checking is off.
        QCOMPARE(lastCheck->text(), before);
        QVERIFY(f.stored("lastCheck").toDateTime() > QDateTime::currentDateTime().addSecs(-600));
        QCOMPARE(f.stored("checkForBeta").toBool(), false);
        QPointer<SoftwareUpdateAvailableDialog> table = f.availableDialog();
        QCOMPARE(table->parent(), f.settingsDialog());
        table->move(70, 80);
        const QRect place = table->geometry();
        f.settingsDialog()->accept();
        f.release();
        QVERIFY(!f.settingsDialog() && table && table->isVisible());
        QCOMPARE(table->parent(), &f.window);
        QCOMPARE(table->geometry(), place);
    }

    void oneSettingsDialog()
    {
        Fixture f;
        f.client.queryForUpdate(Qt::WindowFlags(), false);
        QPointer<SoftwareUpdateDialog> dialog = f.settingsDialog();
        QVERIFY(dialog->findChild<QLabel *>("lastCheckLabel")->isHidden()); // never
        QCOMPARE(dialog->getDialogSettings().currentVersion, QString("1.0"));
        dialog->setNotificationText("old");
        f.set("updateInterval", 3);
        f.client.queryForUpdate(Qt::WindowFlags(), true);
        QCOMPARE(f.settingsDialog(), dialog.data());
        QVERIFY(!dialog->isModal());
        QCOMPARE(f.notification(), QString());
        QCOMPARE(dialog->getDialogSettings().updateInterval, 3);

        dialog->reject();
        QVERIFY(!dialog->isVisible());
        // Closed, but not yet gone: still no background check.
        f.client.checkForUpdate(0);
        f.release();
        QVERIFY(!dialog);
        QVERIFY(f.server.requests.isEmpty());
        f.client.checkForUpdate(0);
        QTRY_COMPARE(f.server.requests.size(), 1);
    }

    void whoChecksWhen()
    {
        for (const auto &[name, enabled, interval, slot, delay, checks] :
             { std::tuple("at start", true, 0, "doInitialCheck", 0, true),
               { "at start, later", true, 0, "doInitialCheck", 1, true },
               { "daily, at start", true, 1, "doInitialCheck", 0, false },
               { "off, at start", false, 0, "doInitialCheck", 0, false },
               { "asked", true, 3, "checkForUpdate", -1, true },
               { "asked, off", false, 3, "checkForUpdate", 0, false },
               { "tick", true, 1, "queryLastUpdate", 0, true },
               { "tick, off", false, 1, "queryLastUpdate", 0, false } }) {
            Fixture f;
            f.set("doUpdateCheck", enabled);
            f.set("updateInterval", interval);
            QVERIFY2(QMetaObject::invokeMethod(&f.client, slot, Q_ARG(int, delay)), name);
            QTRY_VERIFY2(f.server.requests.size() == checks, name);
            QVERIFY2(f.stored("lastCheck").isValid() == checks, name);
            QVERIFY2(checks || f.log.take().filter("performUpdateCheck").isEmpty(), name);
            // The hourly timer, that of the request, and that of a delay, which lives on.
            QVERIFY2(f.client.findChildren<QTimer *>().size() == checks + 1 + (delay > 0), name);
        }
    }

    void timeoutAndLateAnswer()
    {
        Fixture f(HttpAnswer(update).hold());
        QSignalSpy held(&f.server, &HttpServer::held);
        f.openAndCheck();
        const QList<QTimer *> timers = f.client.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 2);
        QVERIFY(timers.last()->isSingleShot() && timers.last()->isActive());
        QCOMPARE(timers.last()->interval(), 15000);
        QCOMPARE(timers.last()->timerType(), Qt::PreciseTimer);
        QVERIFY(held.wait());
        timers.last()->start(0);
        QTRY_VERIFY(f.checkNow()->isEnabled());
        QCOMPARE(f.notification(), QStringLiteral("Timeout error! Update server unreachable!"));
        f.server.release();
        f.release();
        // The answer that came too late changes nothing; the next check is a fresh one.
        f.checkNow()->click();
        QTRY_VERIFY(f.availableDialog());
        QCOMPARE(f.server.requests.size(), 2);
        QCOMPARE(f.log.take().filter("update available").size(), 1);
    }

    // Qt reads them on, whatever one does: no second thread joins the first, and checks fail at once until its end.
    void endlessHeads()
    {
        Fixture f(HttpAnswer::raw("HTTP/1.1 200 OK\r\nX: ").generate(HttpAnswer::Endless));
        HttpServer good;
        good.route("/catalogue", update);
        const auto threads = [] { return QDir("/proc/self/task").count(); };
        const auto checkInVain = [&f] {
            f.openAndCheck();
            if (!HttpThreads::instance().areStuck()) {
                QTRY_VERIFY(!f.server.requests.isEmpty());
                f.client.findChildren<QTimer *>().last()->start(300); // of 15 s
            }
            QTRY_VERIFY(f.checkNow()->isEnabled());
            QCOMPARE(f.notification(), QStringLiteral("Timeout error! Update server unreachable!"));
            f.release();
        };
        do // until the thread reads
            checkInVain();
        while (QTest::qWaitFor([] { return HttpThreads::instance().areFree(); }, 500));
        QTRY_VERIFY_WITH_TIMEOUT(HttpThreads::instance().areStuck(), 30'000);
        const auto asked = f.server.requests.size();
        const auto few = threads();
        for (int i = 0; i < 3; ++i)
            checkInVain();
        QVERIFY(threads() <= few);
        QCOMPARE(f.server.requests.size(), asked);
        f.server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(HttpThreads::instance().areFree(), 30'000);
        f.settingsDialog()->findChild<QLineEdit *>("updateServerLineEdit")->setText(good.url("/catalogue").toString());
        f.checkNow()->click();
        QTRY_VERIFY(f.availableDialog());
    }

    void goneInTheMiddle()
    {
        enum What { DialogClosed, DialogDestroyed, ClientDestroyed };
        for (const What what : { DialogClosed, DialogDestroyed, ClientDestroyed }) {
            Fixture f(HttpAnswer(update).hold());
            auto client = std::make_unique<SoftwareUpdateClient>("P", VersionNumber("1"), QString(), &f.window);
            QSignalSpy held(&f.server, &HttpServer::held);
            client->queryForUpdate();
            client->checkForUpdate();
            QVERIFY(held.wait());
            if (what == DialogClosed)
                f.settingsDialog()->reject();
            else if (what == DialogDestroyed)
                delete f.settingsDialog();
            else
                client.reset();
            f.server.release();
            if (client)
                QTRY_VERIFY(f.availableDialog());
            f.release();
            QCOMPARE(f.settingsDialog() != nullptr, what == ClientDestroyed);
        }
    }

    void staleRowsAreHarmless()
    {
        Fixture f(update);
        f.client.checkForUpdate(0);
        QTRY_VERIFY(f.availableDialog());
        f.table()->selectRow(0);
        QVERIFY(f.availableDialog()->findChild<QPushButton *>("downloadPushButton")->isEnabled());
        // The list under the open table goes, silently.
        f.server.route("/catalogue", catalogue(""));
        f.client.checkForUpdate(0);
        QTRY_VERIFY(f.log.lines().contains("SoftwareUpdateClient::parseServerResponse() -> no update available"));
        QVERIFY(!f.settingsDialog() && QApplication::topLevelWidgets().size() <= 2);
        for (const bool again : { false, true }) {
            if (again) {
                f.table()->clearSelection();
                f.table()->selectRow(0);
            }
            for (const char *name : { "installPushButton", "downloadPushButton", "releaseNotesPushButton" })
                QVERIFY(!f.availableDialog()->findChild<QPushButton *>(name)->isEnabled());
            QVERIFY(f.availableDialog()->findChild<QWidget *>("commentText")->isHidden());
        }
    }

    // Read, selected for 500 cameras, shown, selected from and remembered within 2 s of processor time, of which a
    // debug build on a busy machine may take six times as many, and 128 MiB beside the server's copies; or refused
    // within that.
    void hostileCatalogues_data()
    {
        columns<QByteArray, QByteArray, int>("set", "package", "count"); // %: the number of the package
        const auto words = [](int count, auto word) {
            QString all = "<platform>QC";
            for (int i = 0; i < count; ++i)
                all += ' ' + word(i);
            return all.toUtf8() + "</platform>";
        };
        const QByteArray model = "<platform>QC</platform>", package = "<package file-size='%'/>";
        row("packages", model, QByteArray("<package/>"), 900'000);
        row("packages for every camera", model, package, 20'000);
        row("versions of many numbers", QByteArray(),
            "<package file-size='%' release='" + QByteArray("1.").repeated(60) + "%' platform='x% Q QC- QC'/>", 20'000);
        row("long versions", QByteArray(),
            "<package file-size='%' release='" + QByteArray("1.").repeated(500) + "%' platform='x% Q QC- QC'/>", 1000);
        row("rows of short words", words(1300, [](int i) { return QString(QChar(0x4e00 + i)); }), package, 20'000);
        row("cells of many words",
            words(7000, [](int i) { return QString(3, QChar(0x620 + i % 30)) + QString::number(i); }), package, 120);
        row("characters shown as their code", model + "<name>" + QByteArray("\u202e").repeated(1000) + "</name>",
            package, 20'000);
        row("links", model,
            "<package file-size='%'>" + QByteArray("<readme url='http://h/%'/>").repeated(12) + "</package>", 20'000);
    }
    void hostileCatalogues()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("time and memory are the sanitizer's");
#endif
        QFETCH(QByteArray, set);
        QFETCH(QByteArray, package);
        QFETCH(int, count);
        QByteArray xml = "<s url='a.deb' name='Camera Host' release='2' status='STABLE'>" + set;
        for (int i = 0; i < count; ++i)
            xml += QByteArray(package).replace('%', QByteArray::number(i));
        Fixture f(HttpAnswer(xml + "</s>"));
        SoftUpCurrentCameraVersions cameras;
        for (int i = 0; i < 500; ++i)
            cameras.append(qMakePair("QC-" + QString::number(i), VersionNumber("1.0")));
        f.client.setCurrentCameraVersions(cameras);

        const qint64 before = peakKiB(true);
        const double begin = processorSeconds();
        f.openAndCheck();
        QTRY_VERIFY_WITH_TIMEOUT(f.checkNow()->isEnabled(), 60'000);
        if (f.availableDialog()) {
            f.table()->selectRow(0);
            f.table()->selectAll();
        }
        DownloadManager manager(f.server.url("/catalogue"));
        QSignalSpy finished(&manager, &DownloadManager::queryFinished);
        manager.queryUpdate();
        QVERIFY(finished.wait(60'000));
        QSettings store("Example", "History");
        manager.storeHistory(store, QString());
        const double seconds = processorSeconds() - begin;
        const qint64 MiB = (peakKiB(false) - before) / 1024;
        QVERIFY2(seconds < 6 * 2 && MiB < 128 + 3 * 16, qPrintable(QString("%1 s, %2 MiB").arg(seconds).arg(MiB)));
    }

    // What no catalogue needs stands still and ends in the timeout; a download beside it shows that time enough went
    // by.
    void longAnswerIsNotKept()
    {
        qputenv("QT_NETWORK_H2C_ALLOWED", "1");
        Fixture f(HttpAnswer().generate(32 << 20).unannounced());
        f.server.route("/beside", HttpAnswer().generate(128 << 20).unannounced());
        f.client.checkForUpdate(0);
        QTRY_COMPARE(f.server.requests.size(), 1);
        QVERIFY(!f.server.requests.first().headers.contains("http2-settings")); // whose buffer has no limit
        QNetworkAccessManager network;
        const QNetworkReply *beside = network.get(QNetworkRequest(f.server.url("/beside")));
        QVERIFY(QTest::qWaitFor([beside] { return beside->isFinished(); }, 60'000));
        QCOMPARE(f.log.lines().filter("no update available"), QStringList());
    }
};

QTEST_MAIN(CheckTest)
#include "tst_check.moc"
