// The signed manifest's format rules, beyond the cases Purlin's tests run over HTTP.
#include "tests/support/UpdatePublisher.h"

#include "platform/text/UpdateManifest.h"

#include <gtest/gtest.h>

namespace {

using UpdateManifest::Status;

TEST(UpdateManifest, FormatRules)
{
    UpdatePublisher publisher;
    const QString key = publisher.publicKeyHex();
    const QByteArray installer = "the installer";
    const QByteArray body = UpdatePublisher::body(installer, "2.0.0.0");
    const QByteArray good = publisher.seal(body);
    // The CR LF case signs the text with its CR LF ends, so the signature covers those bytes as
    // sent.
    QByteArray crlf = body;
    crlf.replace("\n", "\r\n");
    const qsizetype sizeAt = body.indexOf("size=");
    // Cuts from "size=" through the end of its line, so the whole size line goes and no other line
    // changes.
    const QByteArray noSize = body.left(sizeAt) + body.mid(body.indexOf('\n', sizeAt) + 1);
    // The name alone has kMaxBytes characters plus the prefix, so the body is over the limit
    // whatever its other lines hold.
    const QString longName = "Ravelle" + QString(UpdateManifest::kMaxBytes, u'x');
    struct Case {
        const char* name;
        QByteArray text;
        Status status;
    } cases[] = {
        {"as published", good, Status::Valid},
        {"without the last line end", good.chopped(1), Status::Valid},
        {"CR LF line ends, signed as sent", publisher.seal(crlf).chopped(1) + "\r\n", Status::Valid},
        {"upper-case hex signature", body + "signature=" + publisher.sign(body).toHex().toUpper(), Status::Valid},
        {"a line after the signature", good + "name=Other\n", Status::Malformed},
        {"an empty line after the signature", good + "\n", Status::Malformed},
        {"a key twice", publisher.seal(body + "name=Ravelle\n"), Status::Malformed},
        {"an unknown key", publisher.seal(body + "channel=beta\n"), Status::Malformed},
        {"a key missing", publisher.seal(noSize), Status::Malformed},
        {"another format version", publisher.seal(QByteArray(body).replace(" 1\n", " 2\n")), Status::Malformed},
        {"a version of three fields", publisher.seal(UpdatePublisher::body(installer, "2.0.0")), Status::Malformed},
        {"a short SHA-256", publisher.seal(body.left(body.indexOf("sha256=")) + "sha256=abcd\n"), Status::Malformed},
        {"longer than a manifest can be", publisher.seal(UpdatePublisher::body(installer, "2.0.0.0", longName)),
         Status::Malformed},
        {"empty", "", Status::Malformed},
    };
    for (const Case& c : cases) {
        const UpdateManifest::Result r = UpdateManifest::check(c.text, key, "1.9.9.9");
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.reason.toStdString();
        // The reason is empty exactly when the status is Valid, and set for every rejection.
        EXPECT_EQ(r.reason.isEmpty(), c.status == Status::Valid) << c.name;
    }
    // The key is accepted in upper case with surrounding spaces and a line end.
    const UpdateManifest::Result r = UpdateManifest::check(good, "  " + key.toUpper() + "\n", "1.9.9.9");
    ASSERT_TRUE(r.valid()) << r.reason.toStdString();
    EXPECT_EQ(r.manifest.name, "Ravelle");
    EXPECT_EQ(r.manifest.version, "2.0.0.0");
    EXPECT_EQ(r.manifest.size, installer.size());
    // The sha256 field holds the raw digest bytes, compared with the installer's own hash.
    EXPECT_EQ(r.manifest.sha256, QCryptographicHash::hash(installer, QCryptographicHash::Sha256));
    // Without a known installed version nothing counts as newer.
    EXPECT_EQ(UpdateManifest::check(good, key, "").status, Status::NotNewer);
}

TEST(UpdateManifest, VersionsCompareFieldByField)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    } cases[] = {
        {"3.51.10.1", "3.51.9.100", 1},
        {"3.51.2.9", "3.51.2.15", -1},
        {"1.0.0.1", "1.0.0.1", 0},
        {"10.0.0.0", "9.99.9999.9999", 1},
        {"1.0.0", "1.0.0.0", std::nullopt},
        {"1.0.0.x", "1.0.0.0", std::nullopt},
        {"1.0.0.-1", "1.0.0.0", std::nullopt},
        {"1..0.0", "1.0.0.0", std::nullopt},
        {"", "1.0.0.0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateManifest::compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
}

TEST(UpdateManifest, TheManifestLiesBesideTheInstaller)
{
    EXPECT_EQ(UpdateManifest::manifestUrl(QUrl("http://h/a/setup.exe")).toString(), "http://h/a/setup.exe.manifest");
    // ".manifest" goes on the path, and the query stays after it.
    EXPECT_EQ(UpdateManifest::manifestUrl(QUrl("https://h/setup.exe?v=2")).toString(),
              "https://h/setup.exe.manifest?v=2");
}

}  // namespace
