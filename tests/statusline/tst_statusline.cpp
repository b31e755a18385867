#include "LocalHttpsServer.h"
#include "StatsFiles.h"
#include "TestCertificates.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::Literals::StringLiterals;
using Reply = LocalHttpsServer::Reply;

namespace {

const QByteArray token = "sk-ant-oat01-StatusLineCheck-FakeTokenThatIsNeverPrinted";
// The clock stands on the fixture's last day, 2 hr 5 min 30 s before the
// five-hour window resets and 50 hr 30 s before the weekly one does.
const QString now = u"2026-05-28T12:00:00Z"_s;
const QByteArray replyBody = R"({"five_hour":{"utilization":%1,"resets_at":"2026-05-28T14:05:30.000000+00:00"},)"
                             R"("seven_day":{"utilization":35.0,"resets_at":"2026-05-30T14:00:30.123456+00:00"}})";
const QString today = u"Today: 4.2M tokens, 9,631 messages"_s;

// What each format says before the first reply, when there are no figures.
const QHash<QString, QString> noFigures = {
    {u"waybar"_s, u"{\"class\":\"unavailable\",\"text\":\"✳\",\"tooltip\":\"No plan usage figures\\n%1\"}"_s.arg(today)},
    {u"i3blocks"_s, u"{\"color\":\"#98989d\",\"full_text\":\"✳\",\"short_text\":\"✳\"}"_s},
    {u"polybar"_s, u"%{F#98989d}✳%{F-}"_s},
    {u"plain"_s, QString()},
};

QString waybar(const char* level, int percentage, const QString& shown)
{
    return u"{\"class\":\"%1\",\"percentage\":%2,\"text\":\"%3 · 2 hr 5 min\",\"tooltip\":\"Current session: %3, "
           u"resets in 2 hr 5 min\\nWeekly, all models: 35%, resets in 50 hr 0 min\\n%4\"}"_s
        .arg(QString::fromLatin1(level))
        .arg(percentage)
        .arg(shown, today);
}

QString i3blocks(const char* color, const QString& shown)
{
    return u"{\"color\":\"%1\",\"full_text\":\"%2 · 2 hr 5 min\",\"short_text\":\"%2\"}"_s.arg(
        QString::fromLatin1(color), shown);
}

// waybar's line without figures, for a reason.
QString missing(const QString& reason)
{
    return u"{\"class\":\"unavailable\",\"text\":\"✳\",\"tooltip\":\"No plan usage figures\\n%1\\n%2\"}"_s.arg(reason, today);
}

} // namespace

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.create(), qPrintable(m_certificates.error()));
        QVERIFY(QDir(m_home.path()).mkpath(u".claude"_s));
        QVERIFY(QFile::copy(QStringLiteral(OSTREL_TEST_DATA "/real/stats/v3-heavy.json"),
                            m_home.filePath(u".claude/stats-cache.json"_s)));
        QVERIFY(StatsFiles::write(m_home.filePath(u"ca.pem"_s), m_certificates.ca().toPem()));
    }

    // Each format's lines: none before the first reply, then the figures in
    // the panel's levels (from 70 a warning, from 90 critical), or why there
    // are none. Either signal ends it with status 0.
    void lines_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("utilization");
        QTest::addColumn<QString>("line"); // after the reply; null: none
        QTest::addColumn<int>("signal");
        QTest::addColumn<qint64>("expiresIn"); // seconds from now; 0: no expiry in the credentials

        QTest::newRow("waybar 69") << u"waybar"_s << 200 << QByteArray("69.0") << waybar("normal", 69, u"69%"_s) << SIGTERM << qint64(0);
        QTest::newRow("waybar 70") << u"waybar"_s << 200 << QByteArray("70.0") << waybar("warning", 70, u"70%"_s) << SIGTERM << qint64(0);
        QTest::newRow("waybar 89.9") << u"waybar"_s << 200 << QByteArray("89.9") << waybar("warning", 89, u"89%"_s) << SIGINT << qint64(0);
        QTest::newRow("waybar 90") << u"waybar"_s << 200 << QByteArray("90") << waybar("critical", 90, u"90%"_s) << SIGTERM << qint64(0);
        QTest::newRow("waybar 130") << u"waybar"_s << 200 << QByteArray("130") << waybar("critical", 100, u"130%"_s) << SIGTERM << qint64(0);
        QTest::newRow("waybar refused") << u"waybar"_s << 401 << QByteArray()
                                        << missing(u"The service refused the request (HTTP 401)."_s) << SIGTERM << qint64(0);
        QTest::newRow("waybar rate-limited") << u"waybar"_s << 429 << QByteArray()
                                             << missing(u"The service is limiting requests.\\nThe service asked to wait "
                                                        u"until 12:00."_s)
                                             << SIGTERM << qint64(0);
        // Nothing is sent at all.
        QTest::newRow("waybar, sign-in expired")
            << u"waybar"_s << 200 << QByteArray("42")
            << missing(u"Claude Code's sign-in has expired; running `claude` renews it."_s) << SIGTERM << qint64(-60);
        QTest::newRow("i3blocks 69") << u"i3blocks"_s << 200 << QByteArray("69.99") << i3blocks("#0a84ff", u"69%"_s) << SIGTERM << qint64(0);
        QTest::newRow("i3blocks 70") << u"i3blocks"_s << 200 << QByteArray("70") << i3blocks("#ff9f0a", u"70%"_s) << SIGTERM << qint64(0);
        QTest::newRow("i3blocks 89") << u"i3blocks"_s << 200 << QByteArray("89") << i3blocks("#ff9f0a", u"89%"_s) << SIGINT << qint64(0);
        QTest::newRow("i3blocks 90") << u"i3blocks"_s << 200 << QByteArray("90.0") << i3blocks("#ff453a", u"90%"_s) << SIGTERM << qint64(0);
        QTest::newRow("polybar 69") << u"polybar"_s << 200 << QByteArray("69") << u"%{F#0a84ff}69% · 2 hr 5 min%{F-}"_s << SIGTERM << qint64(0);
        QTest::newRow("polybar 70") << u"polybar"_s << 200 << QByteArray("70") << u"%{F#ff9f0a}70% · 2 hr 5 min%{F-}"_s << SIGTERM << qint64(0);
        QTest::newRow("polybar 89") << u"polybar"_s << 200 << QByteArray("89") << u"%{F#ff9f0a}89% · 2 hr 5 min%{F-}"_s << SIGTERM << qint64(0);
        QTest::newRow("polybar 90") << u"polybar"_s << 200 << QByteArray("90") << u"%{F#ff453a}90% · 2 hr 5 min%{F-}"_s << SIGINT << qint64(0);
        QTest::newRow("plain 42") << u"plain"_s << 200 << QByteArray("42.7") << u"42% · 2 hr 5 min"_s << SIGTERM << qint64(0);
    }

    void lines()
    {
        QFETCH(QString, format);
        QFETCH(int, status);
        QFETCH(QByteArray, utilization);
        QFETCH(QString, line);
        QFETCH(int, signal);
        QFETCH(qint64, expiresIn);
        const QByteArray expiry =
            expiresIn ? ",\"expiresAt\":" + QByteArray::number(QDateTime::fromString(now, Qt::ISODate)
                                                                   .addSecs(expiresIn).toMSecsSinceEpoch())
                      : QByteArray();
        const QByteArray credentials = "{\"claudeAiOauth\":{\"accessToken\":\"" + token + "\"" + expiry + "}}";
        QVERIFY(StatsFiles::write(m_home.filePath(u".claude/.credentials.json"_s), credentials));

        LocalHttpsServer server(m_certificates);
        QVERIFY(server.listen());
        // A refusal that quotes the token back must not bring it to any output.
        const QByteArray body = status == 200 ? QString::fromLatin1(replyBody).arg(QString::fromLatin1(utilization)).toUtf8()
                                              : "{\"error\":\"invalid token " + token + "\"}";
        server.setHandler([&](const LocalHttpsServer::Request&, int) {
            return Reply{status, body, status == 429 ? QByteArray("Retry-After: 10\r\nContent-Length: 0") : QByteArray()};
        });

        QProcess ostrel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"QT_LOGGING_RULES"_s, u"*=true"_s); // every message Qt has to say
        ostrel.setProcessEnvironment(environment);
        QStringList lines;
        connect(&ostrel, &QProcess::readyReadStandardOutput, this, [&] {
            while (ostrel.canReadLine())
                lines << QString::fromUtf8(ostrel.readLine().chopped(1));
        });
        ostrel.start(QStringLiteral(OSTREL_TEST_ENTRY),
                     {u"--usage-endpoint"_s, server.url().toString(), u"--usage-ca"_s, m_home.filePath(u"ca.pem"_s),
                      u"--now"_s, now, u"--status-line="_s + format});

        QStringList expected = {noFigures.value(format)};
        if (!line.isNull())
            expected << line;
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), expected.size(), 20000);
        if (expiresIn >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(server.requests(), 2, 20000); // both fetches of the start
            QVERIFY(server.lastRequest().contains("Authorization: Bearer " + token));
        } else {
            QCOMPARE(server.requests(), 0);
        }
        ::kill(pid_t(ostrel.processId()), signal);
        QVERIFY(ostrel.waitForFinished(20000));
        QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ostrel.exitCode(), 0);
        const QByteArray rest = ostrel.readAllStandardOutput();
        const QByteArray errors = ostrel.readAllStandardError();
        QCOMPARE(lines, expected);
        QVERIFY2(rest.isEmpty(), rest.constData());
        // Qt's debug and info lines stay off, though every category is on; no
        // warning comes up: nothing at all on standard error, the token least.
        QVERIFY2(errors.isEmpty(), errors.constData());
    }

private:
    TestCertificates m_certificates;
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestStatusLine)
#include "tst_statusline.moc"
