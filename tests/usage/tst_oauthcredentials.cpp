#include "usage/OAuthCredentials.h"

#include "StatsFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using Credential = OAuthCredentials::Credential;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA "/real/credentials/") + QLatin1String(name) + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

} // namespace

class TestOAuthCredentials : public QObject
{
    Q_OBJECT

private slots:
    void token_data()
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
        QTest::newRow("2025-06-isMax") << fixture("2025-06-isMax") << token(real, 1749048287208);
        QTest::newRow("2025-06-subscriptionType") << fixture("2025-06-subscriptionType") << token(real, 1750750040945);
        QTest::newRow("2026-08-refreshTokenExpiresAt")
            << fixture("2026-08-refreshTokenExpiresAt") << token(real, 1786705499361);
        QTest::newRow("2026-01-mcp-only-no-claudeAiOauth") << fixture("2026-01-mcp-only-no-claudeAiOauth") << none;
        // An expiry we cannot read leaves the token to the service to judge.
        QTest::newRow("expiresAt as text")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":"1749048287208"}})") << token(u"t"_s);
        QTest::newRow("expiresAt null")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":null}})") << token(u"t"_s);
        QTest::newRow("not JSON") << QByteArray("claudeAiOauth=t") << none;
        QTest::newRow("top-level array") << QByteArray(R"([{"claudeAiOauth":{"accessToken":"t"}}])") << none;
        QTest::newRow("claudeAiOauth array") << QByteArray(R"({"claudeAiOauth":[{"accessToken":"t"}]})") << none;
        QTest::newRow("accessToken null") << QByteArray(R"({"claudeAiOauth":{"accessToken":null}})") << none;
        QTest::newRow("accessToken number") << QByteArray(R"({"claudeAiOauth":{"accessToken":42}})") << none;
        const QByteArray atLimit =
            QByteArray(R"({"claudeAiOauth":{"accessToken":"t"}})").leftJustified(OAuthCredentials::maxDocumentSize);
        QTest::newRow("exactly the size limit") << atLimit << token(u"t"_s);
        QTest::newRow("one byte over the limit") << atLimit + ' ' << none;
        QTest::newRow("FIFO") << QByteArray() << none;
    }

    void token()
    {
        QFETCH(QByteArray, document);
        QFETCH(std::optional<Credential>, credential);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"credentials.json"_s);
        if (document.isNull())
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(StatsFiles::write(path, document));
        QCOMPARE(OAuthCredentials::read(path), credential);
    }
};

QTEST_GUILESS_MAIN(TestOAuthCredentials)
#include "tst_oauthcredentials.moc"
