#include "usage/UsageAPIClient.h"

#include "model/StatsViewModel.h"

#include "LocalHttpsServer.h"
#include "TestCertificates.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Reply = LocalHttpsServer::Reply;

Q_DECLARE_METATYPE(LocalHttpsServer::Reply)

namespace {

// Shaped like a captured reply: null windows, a null reset time, an unknown key.
const QByteArray realShapedReply =
    R"({"five_hour":{"utilization":6.0,"resets_at":"2025-11-04T04:59:59.943648+00:00"},)"
    R"("seven_day":{"utilization":35.0,"resets_at":"2025-11-06T03:59:59.943664+00:00"},)"
    R"("seven_day_oauth_apps":null,"seven_day_opus":{"utilization":0.0,"resets_at":null},"iguana_necktie":null})";

const QByteArray tokenDocument = R"({"claudeAiOauth":{"accessToken":"test-token"}})";

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA) + u"/real/credentials/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid reply padded with trailing blanks to exactly `size` bytes.
QByteArray paddedReply(qint64 size)
{
    QByteArray body = R"({"five_hour":{"utilization":1}})";
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

Reply reply(int status, QByteArray body = "{}")
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply reply(Reply::Kind kind, QByteArray body = realShapedReply)
{
    Reply r;
    r.kind = kind;
    r.body = std::move(body);
    return r;
}

// What came back from one fetch, and how often.
struct Outcome
{
    int calls = 0;
    std::optional<UsageResponse> reply;
};

std::shared_ptr<Outcome> fetch(UsageSource& source)
{
    auto outcome = std::make_shared<Outcome>();
    source.fetchUsage([outcome](std::optional<UsageResponse> reply) {
        ++outcome->calls;
        outcome->reply = std::move(reply);
    });
    return outcome;
}

} // namespace

class TestUsageAPIClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_certificates.create(), qPrintable(m_certificates.error())); }

    // A fresh server, and below a fresh client, for every case: a manager
    // reuses cached connections whatever TLS settings a later request has.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_credentials = m_dir->filePath(u"credentials.json"_s);
        QVERIFY(writeCredentials(tokenDocument));
        m_server = std::make_unique<LocalHttpsServer>(m_certificates);
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    void sendsTheFourFieldsInOrder_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("authorization");

        QTest::newRow("real credential file")
            << fixture(u"2026-08-refreshTokenExpiresAt.json"_s)
            << QByteArray("Authorization: Bearer sk-ant-oat01-AKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted");
        QTest::newRow("empty token")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":""}})") << QByteArray("Authorization: Bearer ");
    }

    void sendsTheFourFieldsInOrder()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, authorization);
        QVERIFY(writeCredentials(document));

        auto client = makeClient();
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(outcome->reply);

        QCOMPARE(m_server->requests().size(), 1);
        const LocalHttpsServer::Request& request = m_server->requests().first();
        QCOMPARE(request.requestLine, "GET /api/oauth/usage HTTP/1.1");
        const QList<QByteArray> fields = {authorization, "anthropic-beta: oauth-2025-04-20",
                                          "Content-Type: application/json", "User-Agent: claude-code/2.0.32"};
        qsizetype previous = -1;
        for (const QByteArray& field : fields) {
            const qsizetype at = request.headerLines.indexOf(field);
            QVERIFY2(at > previous, field.constData());
            QCOMPARE(request.countOf(field.left(field.indexOf(':'))), 1);
            previous = at;
        }
        QCOMPARE(request.header("Host"), "127.0.0.1:" + QByteArray::number(m_server->url().port()));
    }

    void readsTheTokenAfreshAndKeepsNoCookies()
    {
        m_server->setHandler([](const LocalHttpsServer::Request&, int) {
            Reply r;
            r.extraHeaders = {"Set-Cookie: session=abc; Path=/; Secure"};
            return r;
        });
        auto client = makeClient();
        auto first = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(first->calls, 1, 10000);

        QVERIFY(writeCredentials(R"({"claudeAiOauth":{"accessToken":"renewed"}})"));
        auto second = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(second->calls, 1, 10000);

        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().at(0).header("Authorization"), "Bearer test-token");
        QCOMPARE(m_server->requests().at(1).header("Authorization"), "Bearer renewed");
        QCOMPARE(m_server->requests().at(1).countOf("Cookie"), 0);
    }

    void acceptsOnlyA200WithAReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");

        QTest::newRow("200 empty object") << 200 << QByteArray("{}") << true;
        QTest::newRow("200 real-shaped") << 200 << realShapedReply << true;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>busy</html>") << false;
        QTest::newRow("200 mistyped member") << 200 << QByteArray(R"({"five_hour":{"utilization":"6"}})") << false;
        QTest::newRow("200 empty body") << 200 << QByteArray() << false;
        QTest::newRow("201 with a reply") << 201 << realShapedReply << false;
        QTest::newRow("204") << 204 << QByteArray() << false;
        QTest::newRow("401") << 401 << QByteArray(R"({"type":"error","error":{"type":"authentication_error"}})") << false;
        QTest::newRow("403") << 403 << QByteArray(R"({"type":"error","error":{"type":"permission_error"}})") << false;
        QTest::newRow("404 with a reply") << 404 << realShapedReply << false;
        QTest::newRow("429")
            << 429 << QByteArray(R"({"error":{"message":"Rate limited. Please try again later.","type":"rate_limit_error"}})")
            << false;
        QTest::newRow("500 with a reply") << 500 << realShapedReply << false;
    }

    void acceptsOnlyA200WithAReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, present);
        m_server->setHandler([&](const LocalHttpsServer::Request&, int) { return reply(status, body); });

        auto client = makeClient();
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QCOMPARE(outcome->reply.has_value(), present);
        if (present)
            QCOMPARE(*outcome->reply, *UsageResponse::decode(body)); // the whole body, nothing else
    }

    void failedTransfers_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("present");

        QTest::newRow("never answers") << reply(Reply::Kind::Silent) << 500 << false;
        QTest::newRow("answers after the timeout") << [] {
            Reply r = reply(200, realShapedReply);
            r.delay = 1500ms;
            return r;
        }() << 500 << false;
        QTest::newRow("head, then stalls mid-body") << reply(Reply::Kind::StallMidBody) << 500 << false;
        QTest::newRow("cut off mid-body") << reply(Reply::Kind::CutMidBody) << 60000 << false;
        // The timeout waits for data, not for the whole reply.
        QTest::newRow("slow trickle outlasting the timeout") << [] {
            Reply r = reply(Reply::Kind::Trickle, R"({"five_hour":{"utilization":42.5}})");
            r.trickleChunk = 4;
            r.trickleInterval = 100ms;
            return r;
        }() << 500 << true;
    }

    void failedTransfers()
    {
        QFETCH(Reply, answer);
        QFETCH(int, timeoutMs);
        QFETCH(bool, present);
        m_server->setHandler([&](const LocalHttpsServer::Request&, int) { return answer; });

        auto client = makeClient(std::chrono::milliseconds(timeoutMs));
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 15000);
        QCOMPARE(outcome->reply.has_value(), present);
        if (present)
            QCOMPARE(*outcome->reply, *UsageResponse::decode(answer.body));
    }

    void oversizedRepliesAreAbandoned_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("present");

        const qint64 limit = UsageAPIClient::maxReplySize;
        QTest::newRow("valid reply exactly at the limit") << reply(200, paddedReply(limit)) << true;
        QTest::newRow("valid reply one byte over, announced") << reply(200, paddedReply(limit + 1)) << false;
        QTest::newRow("valid reply one byte over, close-delimited") << [&] {
            Reply r = reply(200, paddedReply(limit + 1));
            r.announceLength = false;
            return r;
        }() << false;
        // Refused on the announcement alone, long before any timeout.
        QTest::newRow("64 MiB announced, then nothing") << [] {
            Reply r = reply(Reply::Kind::StallMidBody, "{}");
            r.contentLength = 64 << 20;
            return r;
        }() << false;
        QTest::newRow("64 MiB announced") << [] {
            Reply r = reply(Reply::Kind::Stream);
            r.streamSize = 64 << 20;
            return r;
        }() << false;
        QTest::newRow("64 MiB close-delimited") << [] {
            Reply r = reply(Reply::Kind::Stream);
            r.streamSize = 64 << 20;
            r.announceLength = false;
            return r;
        }() << false;
    }

    void oversizedRepliesAreAbandoned()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, present);
        m_server->setHandler([&](const LocalHttpsServer::Request&, int) { return answer; });

        auto client = makeClient();
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        QCOMPARE(outcome->reply.has_value(), present);
        if (answer.kind != Reply::Kind::Stream)
            return;
        // The client hung up long before the end instead of taking it all in;
        // what it did take is bounded by the limit plus socket buffers.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->streaming(), 30000);
        qInfo("server handed %lld of %lld bytes to the socket before the client hung up",
              m_server->streamedBytes(), answer.streamSize);
        QVERIFY(m_server->streamedBytes() < 16 << 20);
        QCOMPARE(outcome->calls, 1);
    }

    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void redirectsAreNotFollowed()
    {
        QFETCH(int, status);
        LocalHttpsServer elsewhere(m_certificates);
        QVERIFY(elsewhere.listen());
        m_server->setHandler([&](const LocalHttpsServer::Request&, int) {
            Reply r = reply(status, realShapedReply);
            r.extraHeaders = {"Location: " + elsewhere.url().toEncoded()};
            return r;
        });

        auto client = makeClient();
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        // The token never reaches the second host: it sees no connection at all.
        QCOMPARE(elsewhere.connections(), 0);
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!outcome->reply);
    }

    void untrustedCertificateIsRefused()
    {
        auto client = makeClient(60s, false);
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->reply);
        QVERIFY(m_server->connections() >= 1);
        QCOMPARE(m_server->handshakes(), 0);
        QVERIFY(m_server->requests().isEmpty());
    }

    void noUsableTokenMeansNoConnection_data()
    {
        QTest::addColumn<QByteArray>("document"); // null: no file at all

        QTest::newRow("no credential file") << QByteArray();
        QTest::newRow("real file without claudeAiOauth") << fixture(u"2026-01-mcp-only-no-claudeAiOauth.json"_s);
        QTest::newRow("not JSON") << QByteArray("{\"claudeAiOauth\":");
        QTest::newRow("token with a line break")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t\r\nX-Injected: 1"}})");
        QTest::newRow("token with NUL") << QByteArray(R"({"claudeAiOauth":{"accessToken":"t\u0000"}})");
    }

    void noUsableTokenMeansNoConnection()
    {
        QFETCH(QByteArray, document);
        if (document.isNull())
            QVERIFY(QFile::remove(m_credentials));
        else
            QVERIFY(writeCredentials(document));

        auto client = makeClient();
        auto outcome = fetch(*client);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->reply);
        QCOMPARE(m_server->connections(), 0);
    }

    // Polls reuse the client's connection instead of a TLS handshake each.
    void reusesTheConnection()
    {
        constexpr int fetches = 20;
        auto client = makeClient();
        for (int i = 0; i < fetches; ++i) {
            auto outcome = fetch(*client);
            QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
            QVERIFY(outcome->reply);
        }
        QCOMPARE(m_server->requests().size(), fetches);
        qInfo("%d fetches: %d TCP connections, %d TLS handshakes", fetches, m_server->connections(),
              m_server->handshakes());
        QVERIFY(m_server->handshakes() >= 1);
        QVERIFY(m_server->handshakes() < fetches);
    }

    void lastFetchToCompleteWins()
    {
        // The first request to arrive is answered last.
        m_server->setHandler([](const LocalHttpsServer::Request&, int index) {
            Reply r = reply(200, index == 0 ? R"({"five_hour":{"utilization":11}})" : R"({"five_hour":{"utilization":22}})");
            r.delay = index == 0 ? 900ms : 100ms;
            return r;
        });
        StatsViewModel::Dependencies dependencies;
        dependencies.statsPath = m_dir->filePath(u"stats-cache.json"_s);
        dependencies.usageSource = makeClient();
        StatsViewModel vm(dependencies);
        QList<qint64> published;
        connect(&vm, &StatsViewModel::changed, this, [&] {
            const std::optional<qint64> percent = vm.sessionPercent();
            if (percent && (published.isEmpty() || published.last() != *percent))
                published.append(*percent);
        });

        vm.refreshUsage();
        vm.refreshUsage();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, 10000);
        QCOMPARE(published, (QList<qint64>{22, 11}));
        QCOMPARE(vm.sessionPercent(), std::optional<qint64>(11));
        QCOMPARE(m_server->requests().size(), 2);
    }

    void destroyingTheClientInFlight_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("during the token lookup") << u"lookup"_s;
        QTest::newRow("waiting for the answer") << u"waiting"_s;
        QTest::newRow("mid-body") << u"body"_s;
        QTest::newRow("from its own completion") << u"completion"_s;
    }

    void destroyingTheClientInFlight()
    {
        QFETCH(QString, stage);
        m_server->setHandler([&](const LocalHttpsServer::Request&, int) {
            if (stage == "waiting"_L1)
                return reply(Reply::Kind::Silent);
            if (stage == "body"_L1)
                return reply(Reply::Kind::Trickle);
            return reply(200);
        });

        auto client = makeClient();
        int calls = 0;
        client->fetchUsage([&](std::optional<UsageResponse>) {
            ++calls;
            if (stage == "completion"_L1)
                client.reset();
        });
        if (stage == "lookup"_L1) {
            client.reset();
            QTest::qWait(300);
            QCOMPARE(m_server->connections(), 0);
        } else if (stage == "completion"_L1) {
            QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
            QVERIFY(!client);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
            QTest::qWait(stage == "body"_L1 ? 300 : 0); // some of the body has arrived
            client.reset();
            // The replies were aborted: the server sees its connection close.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 10000);
            QTest::qWait(100);
        }
        QCOMPARE(calls, stage == "completion"_L1 ? 1 : 0);
    }

    void destroyingTheViewModelInFlight()
    {
        m_server->setHandler([](const LocalHttpsServer::Request&, int) { return reply(Reply::Kind::Silent); });
        StatsViewModel::Dependencies dependencies;
        dependencies.statsPath = m_dir->filePath(u"stats-cache.json"_s);
        dependencies.usageSource = makeClient();
        auto vm = std::make_unique<StatsViewModel>(dependencies);
        dependencies.usageSource.reset(); // the view model holds the only reference
        vm->refreshUsage();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
        vm->refreshUsage(); // this one is still looking up its token
        vm.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 10000);
        QTest::qWait(300);
        QCOMPARE(m_server->requests().size(), 1);
    }

private:
    bool writeCredentials(const QByteArray& document)
    {
        QFile file(m_credentials);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(document) == document.size();
    }

    std::unique_ptr<UsageAPIClient> makeClient(std::chrono::milliseconds timeout = 60s, bool trustTestCa = true)
    {
        UsageAPIClient::Options options;
        options.endpoint = m_server->url();
        options.credentialsPath = m_credentials;
        if (trustTestCa)
            options.extraCaCertificates = {m_certificates.ca()};
        options.transferTimeout = timeout;
        return std::make_unique<UsageAPIClient>(std::move(options));
    }

    TestCertificates m_certificates;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_credentials;
    std::unique_ptr<LocalHttpsServer> m_server;
};

QTEST_GUILESS_MAIN(TestUsageAPIClient)
#include "tst_usageapiclient.moc"
