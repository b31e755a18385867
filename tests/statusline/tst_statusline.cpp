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
// The fixture's last day, 2 hr 5 min 30 s before the five-hour reset and 50 hr 30 s before the weekly one.
const QString now = u"2026-05-28T12:00:00Z"_s;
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

    // Each format's lines: none before the first reply, then the figures in the panel's levels (from 70 a
    // warning, from 90 critical; i3blocks and polybar share the colours), or why there are none. Either
    // signal ends it with status 0.
    void lines_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("status"); // 0: the sign-in expired a minute ago, so nothing is sent
        QTest::addColumn<QByteArray>("utilization");
        QTest::addColumn<QString>("line"); // after the reply; null: none
        QTest::addColumn<int>("signal");
        const auto row = [](const char* format, int status, const QByteArray& utilization, const QString& line,
                            int signal = SIGTERM) {
            const QByteArray what = status == 200 ? utilization : status ? QByteArray::number(status) : "sign-in expired";
            QTest::addRow("%s %s", format, what.constData())
                << QString::fromLatin1(format) << status << utilization << line << signal;
        };
        row("waybar", 200, "69.0", waybar("normal", 69, u"69%"_s));
        row("waybar", 200, "89.9", waybar("warning", 89, u"89%"_s), SIGINT);
        row("waybar", 200, "130", waybar("critical", 100, u"130%"_s));
        row("waybar", 429, {}, missing(u"The service is limiting requests.\\nThe service asked to wait until 12:00."_s));
        row("waybar", 0, {}, missing(u"Claude Code's sign-in has expired; running `claude` renews it."_s));
        row("i3blocks", 200, "69.99", u"{\"color\":\"#0a84ff\",\"full_text\":\"69% · 2 hr 5 min\",\"short_text\":\"69%\"}"_s);
        row("i3blocks", 200, "90.0", u"{\"color\":\"#ff453a\",\"full_text\":\"90% · 2 hr 5 min\",\"short_text\":\"90%\"}"_s);
        row("polybar", 200, "70", u"%{F#ff9f0a}70% · 2 hr 5 min%{F-}"_s);
        row("plain", 200, "42.7", u"42% · 2 hr 5 min"_s);
    }

    void lines()
    {
        QFETCH(QString, format);
        QFETCH(int, status);
        QFETCH(QByteArray, utilization);
        QFETCH(QString, line);
        QFETCH(int, signal);
        const qint64 expired = QDateTime::fromString(now, Qt::ISODate).addSecs(-60).toMSecsSinceEpoch();
        const QByteArray expiry = status ? QByteArray() : ",\"expiresAt\":" + QByteArray::number(expired);
        QVERIFY(StatsFiles::write(m_home.filePath(u".claude/.credentials.json"_s),
                                  "{\"claudeAiOauth\":{\"accessToken\":\"" + token + "\"" + expiry + "}}"));
        LocalHttpsServer server(m_certificates);
        QVERIFY(server.listen());
        // A refusal that quotes the token back must not bring it to any output.
        const QByteArray body = status == 200 ? R"({"five_hour":{"utilization":)" + utilization
                + R"(,"resets_at":"2026-05-28T14:05:30.000000+00:00"},"seven_day":{"utilization":35.0,)"
                  R"("resets_at":"2026-05-30T14:00:30.123456+00:00"}})"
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
        const QStringList expected = line.isNull() ? QStringList{noFigures.value(format)}
                                                   : QStringList{noFigures.value(format), line};
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), expected.size(), 20000);
        if (status) {
            QTRY_COMPARE_WITH_TIMEOUT(server.requests(), 2, 20000); // both fetches of the start
            QVERIFY(server.lastRequest().contains("Authorization: Bearer " + token));
        } else {
            QCOMPARE(server.requests(), 0);
        }
        ::kill(pid_t(ostrel.processId()), signal);
        QVERIFY(ostrel.waitForFinished(20000));
        QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ostrel.exitCode(), 0);
        QCOMPARE(lines, expected);
        QVERIFY2(ostrel.readAllStandardOutput().isEmpty(), "more output after the lines");
        // Every Qt category is on, yet nothing reaches standard error, the token least.
        const QByteArray errors = ostrel.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());
    }

private:
    TestCertificates m_certificates;
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestStatusLine)
#include "tst_statusline.moc"
