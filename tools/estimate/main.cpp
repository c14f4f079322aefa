// duvanto-estimate [--my-order SIDE:PRICE:LOTS:POLL] FILE: both order queue estimates over a
// recorded session, the taker buys and sells so far and the place of the user's order, one JSON
// line per answer.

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
        "\"specified\" (what the queue panel shows) and \"trade_aware\"; null where no queue\n"
        "tracks the price. A failed refresh prints \"ok\": false and the levels as they stand.\n"
        "\"active_buy\" and \"active_sell\" are the shares bought and sold by takers in the\n"
        "session's continuous trading so far.\n"
        "\n"
        "--my-order SIDE:PRICE:LOTS:POLL  an order of LOTS lots on the bid or ask side (SIDE\n"
        "    bid or ask) at PRICE (as the record writes it), placed just after answer POLL\n"
        "    (from 1): each line from answer POLL+1 on carries \"my_order\": {\"ahead\": SHARES,\n"
        "    \"filled\": SHARES}, the shares estimated ahead of it in its price's queue (null\n"
        "    while its price has not been shown) and filled.\n";
    std::optional<duvanto::estimate::MyOrderOption> order;
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--my-order" || arg.rfind("--my-order=", 0) == 0) {
            std::string value;
            if (arg == "--my-order") {
                if (i + 1 >= argc) {
                    std::cerr << "duvanto-estimate: --my-order needs SIDE:PRICE:LOTS:POLL\n";
                    return 2;
                }
                value = argv[++i];
            } else {
                value = arg.substr(std::string("--my-order=").size());
            }
            if (order) {
                std::cerr << "duvanto-estimate: --my-order given twice\n";
                return 2;
            }
            std::string error;
            order = duvanto::estimate::ParseMyOrder(value, error);
            if (!order) {
                std::cerr << "duvanto-estimate: " << error << "\n";
                return 2;
            }
            continue;
        }
        if (file || (arg.size() > 1 && arg[0] == '-')) {
            std::cerr << usage;
            return 2;
        }
        file = arg;
    }
    if (!file) {
        std::cerr << usage;
        return 2;
    }
    std::string error;
    duvanto::estimate::AnswerFile answers;
    if (!answers.open(*file, error)) {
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
