// Qt's own dialogs speak the user's language, and Chinese where Qt has no words for it: the
// button of an About box, a question's Cancel and a file dialog's Open, as the program shows
// them after loading the translations.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "qtsupport/Translations.h"

class TranslationsTest final : public QObject {
    Q_OBJECT

private:
    // The text of each button of the next modal dialog, read once it is shown, then closed.
    static QStringList ButtonsOfNextDialog(const std::function<void()>& show) {
        QStringList texts;
        QTimer::singleShot(0, [&texts] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) {
                return;
            }
            for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                texts << button->text();
            }
            dialog->close();
        });
        show();
        return texts;
    }

private Q_SLOTS:
    void cleanup() {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    void dialogs_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("open");
        QTest::newRow("Chinese") << "zh_CN" << "zh_CN" << QStringLiteral("确定")
                                 << QStringLiteral("取消") << QStringLiteral("打开");
        // No translation for the C locale: the window's language.
        QTest::newRow("C locale, Chinese in its place")
            << "C" << "zh_CN" << QStringLiteral("确定") << QStringLiteral("取消")
            << QStringLiteral("打开");
        QTest::newRow("German") << "de_DE" << "de_DE" << QStringLiteral("OK")
                                << QStringLiteral("Abbrechen") << QStringLiteral("Öffnen");
    }

    void dialogs() {
        QFETCH(QString, locale);
        QFETCH(QString, loaded);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        QFETCH(QString, open);
        QCOMPARE(duvanto::InstallQtTranslations(*qApp, QLocale(locale)), loaded);

        const QStringList about = ButtonsOfNextDialog(
            [] { QMessageBox::about(nullptr, QStringLiteral("关于"), QStringLiteral("Duvanto")); });
        QCOMPARE(about, QStringList{ok});
        const QStringList question = ButtonsOfNextDialog([] {
            QMessageBox::question(nullptr, QStringLiteral("记录行情"), QStringLiteral("覆盖？"),
                                  QMessageBox::Ok | QMessageBox::Cancel);
        });
        QVERIFY2(question.contains(cancel), qPrintable(question.join(QLatin1Char('|'))));

        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptOpen);
        files.show();
        const QPushButton* accept =
            files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        QVERIFY(accept);
        QVERIFY2(accept->text().remove(QLatin1Char('&')).startsWith(open),
                 qPrintable(accept->text()));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
