#pragma once

// Certificates made afresh for a test with the openssl command (package openssl): a test CA, a
// server certificate it issued for 127.0.0.1 and localhost, one it issued for another name,
// and a self-signed one for 127.0.0.1. They live in a temporary folder for the object's life.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace duvanto::testing {

class TestCertificates final {
public:
    struct Pair {
        std::string certificate;
        std::string key;
    };

    // Empty when all were made; otherwise what failed.
    const QString& error() const { return error_; }

    std::string caFile() const { return path("ca.pem"); }
    Pair server() const { return {path("server.pem"), path("server.key")}; }
    Pair otherName() const { return {path("other.pem"), path("other.key")}; }
    Pair selfSigned() const { return {path("self.pem"), path("self.key")}; }

    TestCertificates() {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        const QStringList ec = NewEcKey();
        // The CA.
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
            QStringList{
                QStringLiteral("-keyout"), file("ca.key"), QStringLiteral("-out"), file("ca.pem"),
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Duvanto test CA"), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        issue("server", QStringLiteral("IP:127.0.0.1,DNS:localhost"));
        issue("other", QStringLiteral("DNS:quotes.example"));
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
            QStringList{QStringLiteral("-keyout"), file("self.key"), QStringLiteral("-out"),
                        file("self.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    }

private:
    // openssl req's options for a new, unencrypted P-256 key.
    static QStringList NewEcKey() {
        return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    }

    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    std::string path(const char* name) const { return file(name).toStdString(); }

    void run(const QStringList& arguments) {
        if (!error_.isEmpty()) {
            return;
        }
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            error_ = QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) +
                     QStringLiteral(": ") + openssl.errorString() + QLatin1Char(' ') +
                     QString::fromLocal8Bit(openssl.readAll());
        }
    }

    // A server certificate issued by the CA for the names in `altNames`.
    void issue(const char* name, const QString& altNames) {
        const QString base = QString::fromLatin1(name);
        QFile extensions(dir_.filePath(base + QStringLiteral(".ext")));
        if (!extensions.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write ") + extensions.fileName();
            return;
        }
        extensions.write(
            "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
            "subjectAltName=" +
            altNames.toLatin1() + "\n");
        extensions.close();
        run(QStringList{QStringLiteral("req")} + NewEcKey() +
            QStringList{QStringLiteral("-keyout"), dir_.filePath(base + QStringLiteral(".key")),
                        QStringLiteral("-out"), dir_.filePath(base + QStringLiteral(".csr")),
                        QStringLiteral("-subj"), QStringLiteral("/CN=") + base});
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             dir_.filePath(base + QStringLiteral(".csr")), QStringLiteral("-CA"), file("ca.pem"),
             QStringLiteral("-CAkey"), file("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), dir_.filePath(base + QStringLiteral(".pem")),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             extensions.fileName()});
    }

    QTemporaryDir dir_;
    QString error_;
};

}  // namespace duvanto::testing
