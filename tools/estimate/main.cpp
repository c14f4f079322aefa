// duvanto-estimate [--my-order SIDE:PRICE:LOTS:POLL] FILE: both order queue estimates over a
// recorded session, the taker buys and sells so far and the place of the user's order, one JSON
// line per answer.

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <iostream>
#include <optional>
#include <string>

#include "tools/estimate/Estimate.h"

int main(int argc, char* argv[]) {
    const std::string usage =
        "usage: duvanto-estimate [--my-order SIDE:PRICE:LOTS:POLL] FILE\n"
        "\n"
        "FILE is a recording of duvanto-quote-record or a UTF-8 text of one answer per line\n"
        "(empty lines and lines starting with # are skipped). Every answer runs through the\n"
        "program's refresh logic; each gives one JSON line with the five levels of each side:\n"
        "price (the record's text), volume and both queue estimates in shares, front first:\n"
        "\"specified\" (what the queue panel shows) and \"trade_aware\", with \"made_up\" beside\n"
        "it, order for order: true for an order the estimate made up from a volume it never\n"
        "saw joining; null where no queue tracks the price. A failed refresh prints \"ok\":\n"
        "false and the levels as they stand.\n"
        "\"active_buy\" and \"active_sell\" are the shares bought and sold by takers in the\n"
        "session's continuous trading so far.\n"
        "\n"
        "--my-order SIDE:PRICE:LOTS:POLL  an order of LOTS lots on the bid or ask side (SIDE\n"
        "    bid or ask) at PRICE (as the record writes it), placed just after answer POLL\n"
        "    (from 1): each line from answer POLL+1 on carries \"my_order\": {\"ahead\": SHARES,\n"
        "    \"filled\": SHARES}, the shares estimated ahead of it in its price's queue (null\n"
        "    while its price has not been shown) and filled.\n";
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption myOrder(QStringLiteral("my-order"), QString(),
                                     QStringLiteral("SIDE:PRICE:LOTS:POLL"));
    parser.addOptions({help, myOrder});
    if (!parser.parse(arguments)) {
        std::cerr << "duvanto-estimate: " << parser.errorText().toStdString() << "\n" << usage;
        return 2;
    }
    if (parser.isSet(help)) {
        std::cout << usage;
        return 0;
    }
    std::optional<duvanto::estimate::MyOrderOption> order;
    if (const QStringList values = parser.values(myOrder); !values.isEmpty()) {
        if (values.size() > 1) {
            std::cerr << "duvanto-estimate: --my-order given twice\n";
            return 2;
        }
        std::string error;
        order = duvanto::estimate::ParseMyOrder(values.front().toStdString(), error);
        if (!order) {
            std::cerr << "duvanto-estimate: " << error << "\n";
            return 2;
        }
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        std::cerr << usage;
        return 2;
    }
    const std::string file = QFile::encodeName(files.front()).toStdString();
    std::string error;
    duvanto::estimate::AnswerFile answers;
    if (!answers.open(file, error)) {
        std::cerr << "duvanto-estimate: " << error << "\n";
        return 2;
    }
    if (!answers.note().empty())
        std::cerr << "duvanto-estimate: " << answers.note() << "\n";
    std::ios::sync_with_stdio(false);
    duvanto::estimate::WriteEstimates(answers, std::cout, order);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
