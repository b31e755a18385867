// What the usage side reads from outside: the service's reply and Retry-After, and Claude Code's sign-in.
#include "stats/StatsLoader.h"
#include "usage/ClaudeConfigDir.h"
#include "usage/OAuthCredentials.h"
#include "usage/RetryAfter.h"
#include "usage/UsageResponse.h"

#include "StatsFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using Credential = OAuthCredentials::Credential;

class TestUsageInputs : public QObject
{
    Q_OBJECT

private slots:
    // Nulls, empty windows, unknown keys and a reset time not yet judged (that waits until shown) are fine.
    void replyMembers()
    {
        const auto reply = UsageResponse::decode(
            R"({"five_hour":{"resets_at":"soon"},"seven_day":null,"seven_day_sonnet":{},"iguana_necktie":1,)"
            R"("seven_day_opus":{"utilization":0.0,"resets_at":null}})");
        QVERIFY(reply && !reply->sevenDay && reply->sevenDaySonnet == UsageWindow{}
                && (reply->sevenDayOpus == UsageWindow{0.0, std::nullopt}));
        // One member of the wrong type, in any window or in extra_usage, refuses the whole reply.
        for (const QByteArray json : {R"({"five_hour":{"utilization":1},"seven_day_sonnet":{"utilization":true}})",
                                      R"({"extra_usage":{"monthly_limit":12.5}})", R"({"extra_usage":{"is_enabled":1}})", "[]"})
            QVERIFY2(!UsageResponse::decode(json), json.constData());
    }

    // Only RFC 3339 with a fraction and a zone is read.
    void timeUntilReset_data()
    {
        QTest::addColumn<QString>("resetsAt"); // null: absent
        QTest::addColumn<qint64>("aheadMs");   // from now to 2025-11-04T04:59:59.943Z
        QTest::addColumn<QString>("expected"); // null: absent
        const QString reply = u"2025-11-04T04:59:59.943648+00:00"_s;
        for (const auto& [ahead, text] : {std::pair{30ll, "0 min"}, {3599ll, "59 min"}, {3600ll, "1 hr 0 min"},
                                          {26 * 3600 + 5 * 60ll, "26 hr 5 min"}, {0ll, "now"}, {-5000ll, "now"}})
            QTest::addRow("%llds ahead", ahead) << reply << ahead * 1000 << QString::fromLatin1(text);
        QTest::newRow("Z") << u"2025-11-04T04:59:59.943Z"_s << 60'000ll << u"1 min"_s;
        QTest::newRow("one fraction digit: 900 ms") << u"2025-11-04T04:59:59.9Z"_s << 60'043ll << u"1 min"_s;
        QTest::newRow("many fraction digits") << u"2025-11-04T04:59:59.94399999999999Z"_s << 60'000ll << u"1 min"_s;
        QTest::newRow("positive offset") << u"2025-11-04T06:59:59.943+02:00"_s << 60'000ll << u"1 min"_s;
        QTest::newRow("negative offset") << u"2025-11-03T23:29:59.943-05:30"_s << 60'000ll << u"1 min"_s;
        QTest::newRow("leap day") << u"2024-02-29T00:00:00.0Z"_s << 0ll << u"now"_s;
        for (const char* refused : {"2025-11-04T04:59:59Z", "2025-11-04T04:59:59.Z", "2025-11-04T04:59:59.943",
                                    "2025-11-04 04:59:59.943Z", "2025-11-04T04:59:59.943z", "2025-11-04T04:59:59.943+0000",
                                    "2025-11-04T04:59:59.943Z ", "2025-02-30T04:59:59.943Z", "2025-11-04T24:00:00.000Z",
                                    "0000-01-01T00:00:00.000Z", "2025-11-04T04:59:59.943+24:00", "２０２５-11-04T04:59:59.943Z", ""})
            QTest::addRow("refused: \"%s\"", refused) << QString::fromUtf8(refused) << 60'000ll << QString();
        QTest::newRow("absent") << QString() << 60'000ll << QString();
    }

    void timeUntilReset()
    {
        QFETCH(QString, resetsAt);
        QFETCH(qint64, aheadMs);
        QFETCH(QString, expected);
        const UsageWindow window{std::nullopt, resetsAt.isNull() ? std::nullopt : std::optional(resetsAt)};
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1762232399943 - aheadMs, Qt::UTC);
        QCOMPARE(window.timeUntilReset(now), expected.isNull() ? std::nullopt : std::optional(expected));
    }

    // Also run in New York: dates are GMT whatever the local zone.
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("seconds"); // -1: not a usable value
        // The answer arrived at Mon, 02 Mar 2026 09:30:00 GMT.
        QTest::newRow("padded") << QByteArray(" \t2988 ") << qint64(2988);
        QTest::newRow("beyond 64 bits saturates") << QByteArray("99999999999999999999999") << (qint64(1) << 40);
        QTest::newRow("IMF-fixdate ahead") << QByteArray("Mon, 02 Mar 2026 09:47:30 GMT") << qint64(1050);
        QTest::newRow("asctime ahead") << QByteArray("Mon Mar  2 10:30:00 2026") << qint64(3600);
        QTest::newRow("date past") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("words") << QByteArray("later") << qint64(-1);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
    }

    void retryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, seconds);
        const auto wait = RetryAfter::parse(value, QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        QCOMPARE(wait, seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds)));
    }

    void credentials_data()
    {
        QTest::addColumn<QByteArray>("document"); // null: a FIFO without a writer, which would block a plain open
        QTest::addColumn<std::optional<Credential>>("credential");
        // Every real fixture carries this token (faked, same length and prefix).
        const QString real =
            u"sk-ant-oat01-AKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted"_s;
        const std::optional<Credential> none;
        const auto token = [](const QString& text, std::optional<qint64> expiresAt = {}) {
            return std::optional(Credential{text, expiresAt});
        };
        for (const auto& [name, expiresAt] :
             {std::pair{"2025-06-isMax", 1749048287208}, {"2025-06-subscriptionType", 1750750040945},
              {"2026-08-refreshTokenExpiresAt", 1786705499361}, {"2026-01-mcp-only-no-claudeAiOauth", 0}}) {
            QFile file(QStringLiteral(OSTREL_TEST_DATA "/real/credentials/") + QLatin1String(name) + u".json"_s);
            QTest::newRow(name) << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing fixture"))
                                << (expiresAt ? token(real, expiresAt) : none);
        }
        // An expiry we cannot read leaves the token to the service to judge.
        QTest::newRow("expiresAt as text")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":"1749048287208"}})") << token(u"t"_s);
        QTest::newRow("not JSON") << QByteArray("claudeAiOauth=t") << none;
        QTest::newRow("accessToken number") << QByteArray(R"({"claudeAiOauth":{"accessToken":42}})") << none;
        const QByteArray atLimit =
            QByteArray(R"({"claudeAiOauth":{"accessToken":"t"}})").leftJustified(OAuthCredentials::maxDocumentSize);
        QTest::newRow("exactly the size limit") << atLimit << token(u"t"_s);
        QTest::newRow("one byte over the limit") << atLimit + ' ' << none;
        QTest::newRow("FIFO") << QByteArray() << none;
    }

    void credentials()
    {
        QFETCH(QByteArray, document);
        QFETCH(std::optional<Credential>, credential);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"credentials.json"_s);
        QVERIFY(document.isNull() ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                                  : StatsFiles::write(path, document));
        QCOMPARE(OAuthCredentials::read(path), credential);
    }

    void configDir_data()
    {
        QTest::addColumn<QString>("variable"); // null: unset
        QTest::addColumn<QString>("folder");
        QTest::newRow("unset") << QString() << u"/home/u/.claude"_s;
        QTest::newRow("empty") << u""_s << u"/home/u/.claude"_s;
        QTest::newRow("absolute, trailing slash") << u"/srv/claude/"_s << u"/srv/claude"_s;
        // Relative to wherever Claude Code ran: nothing we can follow.
        QTest::newRow("relative") << u"claude"_s << u"/home/u/.claude"_s;
    }

    void configDir()
    {
        QFETCH(QString, variable);
        QFETCH(QString, folder);
        QCOMPARE(ClaudeConfigDir::resolve(variable, u"/home/u"_s), folder);
    }

    // Both files come from the folder the variable names on first use, and stay there.
    void configDirFollowedForBothFiles()
    {
        QTemporaryDir folder;
        qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(folder.path()));
        QVERIFY(StatsFiles::write(folder.filePath(u".credentials.json"_s), R"({"claudeAiOauth":{"accessToken":"x"}})"));
        QCOMPARE(OAuthCredentials::read(QString())->accessToken, u"x"_s);
        QCOMPARE(StatsLoader::statsURL(), folder.filePath(u"stats-cache.json"_s));
        qputenv("CLAUDE_CONFIG_DIR", "/elsewhere");
        QCOMPARE(StatsLoader::statsURL(), folder.filePath(u"stats-cache.json"_s));
        QCOMPARE(OAuthCredentials::defaultFilePath(), folder.filePath(u".credentials.json"_s));
    }
};

QTEST_GUILESS_MAIN(TestUsageInputs)
#include "tst_usageinputs.moc"
