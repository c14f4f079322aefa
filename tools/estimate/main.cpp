// duvanto-estimate FILE: both order queue estimates over a recorded session, one JSON line per
// answer.

#include <iostream>
#include <string>

#include "tools/estimate/Estimate.h"

int main(int argc, char* argv[]) {
    const std::string usage =
        "usage: duvanto-estimate FILE\n"
        "\n"
        "FILE is a recording of duvanto-quote-record or a UTF-8 text of one answer per line\n"
        "(empty lines and lines starting with # are skipped). Every answer runs through the\n"
        "program's refresh logic; each gives one JSON line with the five levels of each side:\n"
        "price (the record's text), volume and both queue estimates in shares, front first:\n"
        "\"specified\" (what the queue panel shows) and \"trade_aware\"; null where no queue\n"
        "tracks the price. A failed refresh prints \"ok\": false and the levels as they stand.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    std::string error;
    const auto answers = duvanto::estimate::LoadAnswers(argv[1], error);
    if (!answers) {
        std::cerr << "duvanto-estimate: " << error << "\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    duvanto::estimate::WriteEstimates(*answers, std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
