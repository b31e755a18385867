#include "usage/OAuthCredentials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The token every real fixture carries (faked, same length and prefix).
const QString fixtureToken =
    u"sk-ant-oat01-AKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted0123456789-_FAKEfakeREDACTEDredacted"_s;

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA) + u"/real/credentials/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid document padded with trailing blanks to exactly `size` bytes.
QByteArray paddedDocument(qint64 size)
{
    QByteArray document = R"({"claudeAiOauth":{"accessToken":"padded"}})";
    document.append(QByteArray(size - document.size(), ' '));
    return document;
}

} // namespace

class TestOAuthCredentials : public QObject
{
    Q_OBJECT

private slots:
    void tokenFromCredentials_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("token");

        const QString none;
        QTest::newRow("real: isMax") << fixture(u"2025-06-isMax.json"_s) << true << fixtureToken;
        QTest::newRow("real: subscriptionType") << fixture(u"2025-06-subscriptionType.json"_s) << true << fixtureToken;
        QTest::newRow("real: refreshTokenExpiresAt")
            << fixture(u"2026-08-refreshTokenExpiresAt.json"_s) << true << fixtureToken;
        QTest::newRow("real: only mcpOAuth tokens")
            << fixture(u"2026-01-mcp-only-no-claudeAiOauth.json"_s) << false << none;
        QTest::newRow("real, cut in half") << fixture(u"2025-06-isMax.json"_s).left(170) << false << none;

        QTest::newRow("empty token") << QByteArray(R"({"claudeAiOauth":{"accessToken":""}})") << true << QString(u""_s);
        QTest::newRow("token kept unchanged")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"  a\tb  "}})") << true << u"  a\tb  "_s;
        QTest::newRow("escapes decoded")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"\u00e9\/x"}})") << true << u"\u00e9/x"_s;
        QTest::newRow("extra keys at both levels")
            << QByteArray(R"({"a":1,"claudeAiOauth":{"x":[],"accessToken":"t","y":null},"mcpOAuth":{}})") << true << u"t"_s;

        QTest::newRow("not JSON") << QByteArray("claudeAiOauth=t") << false << none;
        QTest::newRow("empty document") << QByteArray() << false << none;
        QTest::newRow("top-level array") << QByteArray(R"([{"claudeAiOauth":{"accessToken":"t"}}])") << false << none;
        QTest::newRow("top-level null") << QByteArray("null") << false << none;
        QTest::newRow("top-level number") << QByteArray("42") << false << none;
        QTest::newRow("top-level string") << QByteArray(R"("t")") << false << none;
        QTest::newRow("claudeAiOauth missing") << QByteArray(R"({"accessToken":"t"})") << false << none;
        QTest::newRow("claudeAiOauth null") << QByteArray(R"({"claudeAiOauth":null})") << false << none;
        QTest::newRow("claudeAiOauth string") << QByteArray(R"({"claudeAiOauth":"t"})") << false << none;
        QTest::newRow("claudeAiOauth array") << QByteArray(R"({"claudeAiOauth":[{"accessToken":"t"}]})") << false << none;
        QTest::newRow("key in other case") << QByteArray(R"({"ClaudeAiOauth":{"accessToken":"t"}})") << false << none;
        QTest::newRow("accessToken missing") << QByteArray(R"({"claudeAiOauth":{"refreshToken":"t"}})") << false << none;
        QTest::newRow("accessToken null") << QByteArray(R"({"claudeAiOauth":{"accessToken":null}})") << false << none;
        QTest::newRow("accessToken number") << QByteArray(R"({"claudeAiOauth":{"accessToken":42}})") << false << none;
        QTest::newRow("accessToken bool") << QByteArray(R"({"claudeAiOauth":{"accessToken":true}})") << false << none;
        QTest::newRow("accessToken object") << QByteArray(R"({"claudeAiOauth":{"accessToken":{"t":1}}})") << false << none;
        QTest::newRow("trailing garbage") << QByteArray(R"({"claudeAiOauth":{"accessToken":"t"}}x)") << false << none;

        QTest::newRow("exactly the size limit") << paddedDocument(OAuthCredentials::maxDocumentSize) << true << u"padded"_s;
        QTest::newRow("one byte over the limit")
            << paddedDocument(OAuthCredentials::maxDocumentSize + 1) << false << none;
    }

    void tokenFromCredentials()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, found);
        QFETCH(QString, token);
        QVERIFY(!document.isEmpty() || QTest::currentDataTag() == "empty document"_L1);
        const std::optional<QString> result = OAuthCredentials::tokenFromCredentials(document);
        QCOMPARE(result.has_value(), found);
        if (found)
            QCOMPARE(*result, token);
    }

    void fromFile_data()
    {
        QTest::addColumn<QString>("name");  // in the temporary directory, or an absolute path
        QTest::addColumn<QString>("token"); // null: none

        const QString none;
        QTest::newRow("real file with final newline") << u"isMax.json"_s << fixtureToken;
        QTest::newRow("symlink to a file") << u"link.json"_s << fixtureToken;
        QTest::newRow("exactly the size limit") << u"at-limit.json"_s << u"padded"_s;
        QTest::newRow("one byte over the limit") << u"over-limit.json"_s << none;
        QTest::newRow("empty file") << u"empty.json"_s << none;
        QTest::newRow("missing") << u"missing.json"_s << none;
        QTest::newRow("dangling symlink") << u"dangling.json"_s << none;
        QTest::newRow("directory") << u"directory.json"_s << none;
        QTest::newRow("FIFO without a writer") << u"fifo.json"_s << none; // would block a plain open
        QTest::newRow("endless device") << u"/dev/zero"_s << none;
    }

    void fromFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, token);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto write = [&dir](const QString& file, const QByteArray& content) {
            QFile out(dir.filePath(file));
            return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
        };
        QVERIFY(write(u"isMax.json"_s, fixture(u"2025-06-isMax.json"_s)));
        QVERIFY(write(u"at-limit.json"_s, paddedDocument(OAuthCredentials::maxDocumentSize)));
        QVERIFY(write(u"over-limit.json"_s, paddedDocument(OAuthCredentials::maxDocumentSize + 1)));
        QVERIFY(write(u"empty.json"_s, {}));
        QVERIFY(QFile::link(dir.filePath(u"isMax.json"_s), dir.filePath(u"link.json"_s)));
        QVERIFY(QFile::link(dir.filePath(u"gone.json"_s), dir.filePath(u"dangling.json"_s)));
        QVERIFY(QDir(dir.path()).mkdir(u"directory.json"_s));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"fifo.json"_s)).constData(), 0600), 0);

        const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
        const std::optional<QString> expected = token.isNull() ? std::nullopt : std::optional<QString>(token);
        QCOMPARE(OAuthCredentials::getOAuthToken(path), expected);
    }
};

QTEST_GUILESS_MAIN(TestOAuthCredentials)
#include "tst_oauthcredentials.moc"
