// bench_watch_idle [--seconds=S] [--stocks=N]: the cost of a watchlist of N stocks (500 by
// default) polled every 3 s over HTTPS, side by side with the same program without the list.
// Each runs (watch_window) against its own local TLS server of the same simulated market of N
// stocks, both at once; the main window polls sz002066 every 1500 ms in both, as a user's would.
// Reported: each one's CPU as a share of one core and its peak resident memory (its own, read
// from /proc by the program at its end), and the list's
// part: the difference of the two (targets: under 1 % of a core, at most 10 MiB).
// The servers run in this process, so their work is not counted against the programs.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Spawn.h"
#include "tests/support/TestCertificates.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/TlsServer.h"

namespace {

struct Measured {
    bool ok = false;
    double share = 0;
    double cpu = 0;
    double wall = 0;
    int refreshes = 0;
    int listPolls = 0;
    int listRequests = 0;
    double peakMiB = 0;  // the program's own peak since its exec
    double rssMiB = 0;   // resident at its end
    std::string output;
};

duvanto::sim::SimOptions Market(int stocks) {
    duvanto::sim::SimOptions options;
    options.port = 0;
    options.step = 1.5;
    options.start = 3600;
    options.stocks.clear();
    options.stocks.push_back(*duvanto::sim::ParseStockSpec("sz002066"));
    for (int i = 1; i < stocks; ++i)
        options.stocks.push_back(*duvanto::sim::ParseStockSpec((i % 2 ? "sz" : "sh") + std::to_string(600000 + i)));
    return options;
}

class Service {
public:
    Service(const duvanto::testing::TestCertificates& tls, int stocks) : sim_(Market(stocks)) {
        const auto pair = tls.server();
        server_ = std::make_unique<duvanto::testing::TlsServer>(pair.certificate, pair.key);
        server_->setAnswerer([this](const std::string& target) {
            const std::size_t at = target.find("/list=");
            return duvanto::testing::ScriptedResponse::record(
                sim_.answerList(at == std::string::npos ? std::string() : target.substr(at + 6)));
        });
    }
    std::string base() const { return server_->base(); }
    const duvanto::testing::TlsServer& server() const { return *server_; }

private:
    duvanto::sim::SimServer sim_;
    std::unique_ptr<duvanto::testing::TlsServer> server_;
};

Measured Run(const std::string& base, const std::string& caFile, const std::string& watchFile,
             double seconds, const std::string& config) {
    std::vector<std::string> env{"DUVANTO_QUOTE_SERVICE=" + base, "no_proxy=127.0.0.1",
                                 "NO_PROXY=127.0.0.1", "XDG_CONFIG_HOME=" + config};
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) env.emplace_back("QT_QPA_PLATFORM=offscreen");
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%g", seconds);
    std::vector<std::string> args{"--poll", secondsText, "--ca", caFile};
    if (!watchFile.empty()) args.insert(args.end(), {"--watch", watchFile});
    const duvanto::bench::ChildRun run = duvanto::bench::RunChild(DUVANTO_WATCH_WINDOW, args, env, true);
    Measured m;
    m.output = run.output;
    long peak = 0, rss = 0;
    m.ok = run.ok &&
           std::sscanf(run.output.c_str(),
                       "cpu_seconds=%lf wall_seconds=%lf refreshes=%d list_polls=%d list_requests=%d "
                       "peak_kib=%ld rss_kib=%ld",
                       &m.cpu, &m.wall, &m.refreshes, &m.listPolls, &m.listRequests, &peak, &rss) == 7 &&
           m.wall > 0 && peak > 0;
    m.peakMiB = static_cast<double>(peak) / 1024;
    m.rssMiB = static_cast<double>(rss) / 1024;
    m.share = m.ok ? m.cpu / m.wall * 100 : 0;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int stocks = 500;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::atof(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--stocks=", 9) == 0) {
            stocks = std::atoi(argv[i] + 9);
        } else {
            std::fprintf(stderr, "usage: bench_watch_idle [--seconds=S] [--stocks=N]\n");
            return 2;
        }
    }
    if (!(seconds > 0) || stocks < 2 || stocks > 2000) {
        std::fprintf(stderr, "bench_watch_idle: --seconds must be positive, --stocks 2 to 2000\n");
        return 2;
    }
    const duvanto::testing::TestCertificates certificates;
    if (!certificates.error().isEmpty()) {
        std::fprintf(stderr, "bench_watch_idle: %s\n", qPrintable(certificates.error()));
        return 1;
    }
    const std::string dir = certificates.caFile() + ".watch";
    std::system(("mkdir -p '" + dir + "/with' '" + dir + "/without'").c_str());
    const std::string watchFile = dir + "/symbols.txt";
    {
        std::ofstream out(watchFile);
        for (const auto& spec : Market(stocks).stocks) out << spec.symbol << '\n';
    }
    Service withList(certificates, stocks), withoutList(certificates, stocks);
    Measured list, bare;
    std::thread a([&] { list = Run(withList.base(), certificates.caFile(), watchFile, seconds, dir + "/with"); });
    std::thread b([&] { bare = Run(withoutList.base(), certificates.caFile(), {}, seconds, dir + "/without"); });
    a.join();
    b.join();
    if (!list.ok || !bare.ok) {
        std::fprintf(stderr, "bench_watch_idle: a program did not report (%s | %s)\n",
                     list.output.c_str(), bare.output.c_str());
        return 1;
    }
    std::printf("HTTPS, %.0f s side by side, the main window polling every 1500 ms in both\n", seconds);
    std::printf("with the list of %d: %d list polls in %d requests (%zu connections), %d refreshes, "
                "CPU %.1f ms, %.3f %% of one core, peak resident %.1f MiB, at the end %.1f MiB\n",
                stocks, list.listPolls, list.listRequests, withList.server().connectionCount(),
                list.refreshes, list.cpu * 1000, list.share, list.peakMiB, list.rssMiB);
    std::printf("without the list:  %d refreshes, CPU %.1f ms, %.3f %% of one core, peak "
                "resident %.1f MiB, at the end %.1f MiB\n",
                bare.refreshes, bare.cpu * 1000, bare.share, bare.peakMiB, bare.rssMiB);
    const double share = list.share - bare.share;
    const double memory = list.peakMiB - bare.peakMiB;
    std::printf("  the list's CPU      %8.3f %% of one core  target < 1 %%    %s\n", share,
                share < 1 ? "met" : "NOT MET");
    std::printf("  the list's memory   %8.1f MiB            target <= 10 MiB %s\n", memory,
                memory <= 10 ? "met" : "NOT MET");
    std::printf("  CPU with / without  %8.3f\n", bare.share > 0 ? list.share / bare.share : 0.0);
    return 0;
}
