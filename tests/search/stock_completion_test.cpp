// Completion of a stock code box as a user types into it: against the simulator's answers in
// the vendor's suggestion form, offline from the local index, after hostile answers, and on the
// designed window, where a choice takes the code and its market.

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "exchange/SuggestClient.h"
#include "search/StockCompleter.h"
#include "search/StockDirectory.h"
#include "tests/support/NoBrowser.h"
#include "watchlist/WatchDesk.h"
#include "watchlist/WatchWindow.h"
#include "tests/support/WindowChild.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

using namespace std::chrono_literals;
using duvanto::StockMarket;
using duvanto::search::StockCompleter;
using duvanto::search::StockDirectory;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

std::unique_ptr<duvanto::sim::SimServer> Simulator() {
    duvanto::sim::SimOptions o;
    o.port = 0;
    o.stocks.clear();
    for (const char* spec : {"sz000001:平安银行:10.50", "sh600900:长江电力:28.00",
                             "sh600132:重庆啤酒:60.00", "sz300750:宁德时代:180.50",
                             "sh601318:中国平安:45.00"}) {
        o.stocks.push_back(*duvanto::sim::ParseStockSpec(spec));
    }
    return std::make_unique<duvanto::sim::SimServer>(o);
}

duvanto::SuggestOptions Quick(const std::string& base) {
    duvanto::SuggestOptions o;
    o.serviceBase = base;
    o.debounce = 20ms;
    o.limits.timeout = 1500ms;
    return o;
}

void TypeInto(QLineEdit& box, const QString& text) {
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(&box, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&box, &commit);
}

QStringList Symbols(std::initializer_list<const char*> symbols) {
    QStringList out;
    for (const char* s : symbols) out << QString::fromLatin1(s);
    return out;
}

// A code box of its own, as the watchlist's add box is.
struct Box {
    QWidget top;
    QLineEdit* box = new QLineEdit(&top);
    StockDirectory directory;
    std::unique_ptr<duvanto::SuggestClient> client;
    std::unique_ptr<StockCompleter> completer;

    explicit Box(const std::string& suggestBase = {}, const QString& indexPath = {})
        : directory(indexPath) {
        directory.load();
        if (!suggestBase.empty())
            client = std::make_unique<duvanto::SuggestClient>(Quick(suggestBase));
        completer = std::make_unique<StockCompleter>(directory, client.get());
        completer->attach(*box);
        top.resize(300, 60);
        top.show();
        QApplication::setActiveWindow(&top);
        box->setFocus();
    }
    // Keys for ASCII; Chinese comes from the input method, committed whole, as a user's does.
    void type(const QString& text) {
        box->clear();
        TypeInto(*box, text);
    }
    QStringList listed() const {
        QStringList out;
        for (const duvanto::StockMatch& m : completer->matches())
            out << QString::fromStdString(std::string(duvanto::SymbolPrefix(m.entry.market)) +
                                          m.entry.code);
        return out;
    }
};

// The program as main makes it, its quotes and suggestions from the simulator, its index of
// stocks in a folder of its own.
struct ProgramOnSimulator {
    std::unique_ptr<duvanto::sim::SimServer> sim = Simulator();
    QTemporaryDir folder;
    duvanto::testing::NoBrowser browser;
    std::unique_ptr<duvanto::Program> program;

    ProgramOnSimulator() {
        qputenv("DUVANTO_SUGGEST_SERVICE", sim->suggestBase().c_str());
        qputenv("DUVANTO_STOCK_INDEX", folder.filePath(QStringLiteral("stocks.txt")).toUtf8());
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = sim->base();
        settings.pollInterval = 1h;
        program = std::make_unique<duvanto::Program>(settings, &browser);
        qunsetenv("DUVANTO_SUGGEST_SERVICE");
        qunsetenv("DUVANTO_STOCK_INDEX");
    }
};

}  // namespace

class StockCompletionTest final : public QObject {
    Q_OBJECT

    // The programs made here keep their settings and lists in a folder of the test's own.
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    }
    void completesFromTheSuggestionForm_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("code prefix") << QString::fromUtf8("6009") << Symbols({"sh600900"});
        QTest::newRow("codes") << QString::fromUtf8("60") << Symbols({"sh600132", "sh600900", "sh601318"});
        QTest::newRow("initials") << QString::fromUtf8("payh") << Symbols({"sz000001"});
        QTest::newRow("长 cháng") << QString::fromUtf8("cjdl") << Symbols({"sh600900"});
        QTest::newRow("长 zhǎng") << QString::fromUtf8("zjdl") << Symbols({"sh600900"});
        QTest::newRow("重 chóng") << QString::fromUtf8("cqpj") << Symbols({"sh600132"});
        QTest::newRow("重 zhòng") << QString::fromUtf8("zqpj") << Symbols({"sh600132"});
        QTest::newRow("upper case") << QString::fromUtf8("NDSD") << Symbols({"sz300750"});
        // Initials first, then the name that only contains the text.
        QTest::newRow("name") << QString::fromUtf8("平安") << Symbols({"sz000001", "sh601318"});
    }
    void completesFromTheSuggestionForm() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        const auto sim = Simulator();
        Box b(sim->suggestBase());
        QSignalSpy answered(b.client.get(), &duvanto::SuggestClient::answered);
        b.type(typed);
        QTRY_COMPARE_WITH_TIMEOUT(b.listed(), listed, 5000);
        // One question for the whole typing: the pause, not each key, asks.
        QCOMPARE(answered.count(), 1);
        QTRY_VERIFY(b.completer->popup()->isVisible());
        const QAbstractItemModel* model = b.completer->popup()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("代码"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("市场"));
        QCOMPARE(model->rowCount(), listed.size());
        QCOMPARE(model->index(0, 0).data().toString(), listed.front().mid(2));
    }

    // Enter on the list takes the code into the box, and the stock's market.
    void enterTakesTheCodeAndItsMarket() {
        const auto sim = Simulator();
        Box b(sim->suggestBase());
        QSignalSpy chosen(b.completer.get(), &StockCompleter::chosen);
        b.type(QStringLiteral("zjdl"));
        QTRY_VERIFY_WITH_TIMEOUT(b.completer->popup()->isVisible() && !b.listed().isEmpty(), 5000);
        QTest::keyClick(b.completer->popup(), Qt::Key_Down);
        QTest::keyClick(b.completer->popup(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<StockMarket>(), StockMarket::Shanghai);
        QCOMPARE(chosen.at(0).at(1).toString(), QStringLiteral("600900"));
        QCOMPARE(chosen.at(0).at(2).toString(), QStringLiteral("长江电力"));
        QCOMPARE(b.box->text(), QStringLiteral("600900"));
    }

    // What came once is in the index and its file: the next run completes without the network.
    void completesOfflineFromTheIndexFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("stocks.txt"));
        {
            const auto sim = Simulator();
            StockDirectory directory(path);
            QCOMPARE(directory.load(), QString());
            duvanto::SuggestClient client(Quick(sim->suggestBase()));
            StockCompleter completer(directory, &client);
            completer.typed(QStringLiteral("cqpj"));
            QTRY_COMPARE_WITH_TIMEOUT(completer.matches().size(), std::size_t{1}, 5000);
            completer.typed(QStringLiteral("payh"));
            QTRY_COMPARE_WITH_TIMEOUT(completer.matches().size(), std::size_t{1}, 5000);
        }  // saved as it goes away
        QVERIFY(QFile::exists(path));
        ScriptedServer down;  // the service gone: every question hangs up
        down.setDefault(ScriptedResponse::fault(ScriptedResponse::Kind::HangUp));
        Box b(down.base(), path);
        QCOMPARE(b.directory.index().size(), std::size_t{2});
        b.type(QStringLiteral("zqpj"));
        QCOMPARE(b.listed(), Symbols({"sh600132"}));
        b.type(QStringLiteral("平安银行"));
        QCOMPARE(b.listed(), Symbols({"sz000001"}));
        QTRY_VERIFY_WITH_TIMEOUT(!b.completer->suggestionTrouble().isEmpty(), 5000);
        QCOMPARE(b.listed(), Symbols({"sz000001"}));
    }

    // A file that is not an index is refused whole, said, and never written over.
    void aFileNotAnIndexIsLeftAlone() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("stocks.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my notes\nsz\t000001\t平安银行\n");
        file.close();
        {
            StockDirectory directory(path);
            QVERIFY(!directory.load().isEmpty());
            directory.add({{StockMarket::Shanghai, "600900", "长江电力"}});
            QVERIFY(!directory.save());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("my notes\nsz\t000001\t平安银行\n"));
    }

    // Hostile answers: each fails within its bounds and the box goes on completing from the
    // index, as typed.
    void aHostileAnswerLeavesTheBoxUsable_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        using K = ScriptedResponse::Kind;
        QTest::newRow("huge") << static_cast<int>(K::Oversized) << QByteArray("var suggestdata=\"")
                              << QByteArray("application/javascript; charset=GBK");
        QTest::newRow("endless") << static_cast<int>(K::EndlessChunks) << QByteArray()
                                 << QByteArray("application/javascript; charset=GBK");
        QTest::newRow("never answers") << static_cast<int>(K::Stall) << QByteArray()
                                       << QByteArray("application/javascript; charset=GBK");
        QTest::newRow("not the form")
            << static_cast<int>(K::Normal) << QByteArray("<html><body>维护中</body></html>")
            << QByteArray("text/html");
        // Latin-1 bytes said to be GBK: what does not decode is left out, not shown.
        QTest::newRow("wrong encoding")
            << static_cast<int>(K::Normal)
            << QByteArray("var suggestdata=\"x,11,600901,sh600901,\xff\xfe\xfd\xfc;\";")
            << QByteArray("application/javascript; charset=GBK");
    }
    void aHostileAnswerLeavesTheBoxUsable() {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        ScriptedServer server;
        ScriptedResponse r = ScriptedResponse::fault(static_cast<ScriptedResponse::Kind>(kind),
                                                     body.toStdString());
        r.contentType = contentType.toStdString();
        server.setDefault(r);
        Box b(server.base());
        b.directory.add({{StockMarket::Shanghai, "600900", "长江电力"},
                         {StockMarket::Shenzhen, "000001", "平安银行"}});
        QSignalSpy failed(b.client.get(), &duvanto::SuggestClient::failed);
        QSignalSpy answered(b.client.get(), &duvanto::SuggestClient::answered);
        b.type(QStringLiteral("cjdl"));
        QCOMPARE(b.listed(), Symbols({"sh600900"}));
        QTRY_VERIFY_WITH_TIMEOUT(!b.client->pending(), 5000);
        QCOMPARE(failed.count() + answered.count(), 1);
        if (answered.count())
            QVERIFY(answered.at(0).at(1).value<std::vector<duvanto::StockEntry>>().empty());
        QCOMPARE(b.directory.index().size(), std::size_t{2});
        b.type(QStringLiteral("payh"));
        QCOMPARE(b.box->text(), QStringLiteral("payh"));
        QCOMPARE(b.listed(), Symbols({"sz000001"}));
        QTRY_VERIFY_WITH_TIMEOUT(!b.client->pending(), 5000);
        server.releaseStalled();
    }

    // On the designed window: typed into the code box, chosen with Enter, polled in its market.
    void theWindowsCodeBoxCompletes() {
        ProgramOnSimulator on;
        duvanto::Program& program = *on.program;
        duvanto::gkMain& window = program.window();
        window.show();
        QApplication::setActiveWindow(&window);
        auto* box = duvanto::testing::child<QLineEdit>(window, "Text3_0");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("cqpj"));
        QTreeView* popup = program.stockSearch().popup();
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->model()->rowCount() == 1, 5000);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(box->text(), QStringLiteral("600132"));
        QVERIFY(duvanto::testing::child<QRadioButton>(window, "Option1_0")->isChecked());
        QCOMPARE(window.askedSymbol(), std::string("sh600132"));
        // The ambiguous 000001: the list names both markets, the choice takes its own.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("000001"));
        program.stocks().add({{StockMarket::Shanghai, "000001", "上证指数"}});
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->model()->rowCount() == 2, 5000);
        const QModelIndex second = popup->model()->index(1, 0);
        const QString secondMarket = popup->model()->index(1, 2).data().toString();
        popup->setCurrentIndex(second);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(box->text(), QStringLiteral("000001"));
        QCOMPARE(window.askedSymbol(),
                 std::string(secondMarket == QStringLiteral("上海") ? "sh000001" : "sz000001"));
    }

    // The watchlist's add box completes as the code box does, and a stock taken is listed in
    // the market of the match (the ambiguous 000001 as the index the user picked).
    void theWatchlistsAddBoxCompletes() {
        ProgramOnSimulator on;
        duvanto::Program& program = *on.program;
        duvanto::watch::WatchDesk& desk = program.watchlist();
        desk.openWindow();
        duvanto::watch::WatchWindow& list = desk.window();
        QApplication::setActiveWindow(&list);
        auto* completer = list.findChild<StockCompleter*>();
        QVERIFY(completer);
        QLineEdit& box = list.addBox();
        box.setFocus();
        QTest::keyClicks(&box, QStringLiteral("cqpj"));
        QTRY_VERIFY_WITH_TIMEOUT(completer->popup()->isVisible() && !completer->matches().empty(), 5000);
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        const auto& symbols = desk.list().symbols();
        QVERIFY(std::find(symbols.begin(), symbols.end(), "sh600132") != symbols.end());
        QCOMPARE(list.noteLine().text(), QStringLiteral("已加入 sh600132"));
        QTRY_COMPARE_WITH_TIMEOUT(box.text(), QString(), 2000);

        program.stocks().add({{StockMarket::Shanghai, "000001", "上证指数"}});
        box.setFocus();
        TypeInto(box, QStringLiteral("上证"));
        QTRY_VERIFY_WITH_TIMEOUT(completer->popup()->isVisible() && completer->matches().size() == 1, 5000);
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        const auto& after = desk.list().symbols();
        QVERIFY(std::find(after.begin(), after.end(), "sh000001") != after.end());
        QVERIFY(std::find(after.begin(), after.end(), "sz000001") == after.end());
    }
};

QTEST_MAIN(StockCompletionTest)
#include "stock_completion_test.moc"
