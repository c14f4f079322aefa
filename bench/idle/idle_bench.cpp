// bench_idle [--seconds=S] [--before=PROGRAM]: the cost of polling, over plain HTTP and over HTTPS
// side by side. Serves identical simulated sessions of sz002066 (the window's default stock) on
// 127.0.0.1, the clock moving 1.5 s per request: one over HTTP, one over HTTPS with a
// certificate made for the run, both by the same server library keeping connections alive
// (a thousand requests, 10 s idle). It runs the window program (idle_window --poll S) against
// each at the real 1500 ms interval, both at once, and reports the CPU time each used while
// polling as a share of one core, and each one's peak memory.
// Beside them, each against its own server of the same kind, the baseline idle_bare: a bare Qt
// window polling through libcurl, the library the program uses, over one kept connection.
// --before=PROGRAM runs an earlier build of idle_window the same way, both HTTP and HTTPS, in
// the same run.
// Targets: HTTPS at most 1.5 times HTTP and under 0.3 % of a core; HTTP under 0.5 %; peak
// memory while polling over HTTPS no higher than the 42.4 MiB polling took before, and at most
// 1.10 times the bare window's over HTTPS. The HTTPS
// program trusts the run's CA through the tests' setting, which takes the place of the bundle
// file the program does not read; the system's certificate folder serves both as at home.
// The servers run in this process, so their work is not counted against the program.

#include <httplib.h>

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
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

constexpr double kBeforeMiB = 42.4;  // peak while polling before the kept connection

duvanto::sim::SimOptions Session() {
    duvanto::sim::SimOptions options;
    options.port = 0;
    options.step = 1.5;
    options.start = 3600;  // 10:30, a busy book from the first poll
    return options;
}

struct Measured {
    bool ok = false;
    double share = 0;  // percent of one core while polling
    double cpu = 0;
    double wall = 0;
    int refreshes = 0;
    int completed = 0;
    double peakMiB = 0;
    std::string output;
};

Measured Run(const std::string& program, const std::string& base, const std::string& caFile,
             double seconds) {
    std::vector<std::string> env{"DUVANTO_QUOTE_SERVICE=" + base, "no_proxy=127.0.0.1",
                                 "NO_PROXY=127.0.0.1"};
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%g", seconds);
    std::vector<std::string> args{"--poll", secondsText};
    if (!caFile.empty()) {
        args.insert(args.end(), {"--ca", caFile});
    }
    const duvanto::bench::ChildRun run = duvanto::bench::RunChild(program, args, env, true);
    Measured m;
    m.output = run.output;
    m.peakMiB = run.peakResidentMiB;
    m.ok = run.ok &&
           std::sscanf(run.output.c_str(),
                       "cpu_seconds=%lf wall_seconds=%lf refreshes=%d completed=%d", &m.cpu,
                       &m.wall, &m.refreshes, &m.completed) == 4 &&
           m.wall > 0;
    m.share = m.ok ? m.cpu / m.wall * 100 : 0;
    return m;
}

// One simulated session behind its own server, plain or TLS, keeping connections alive alike.
class Service {
public:
    explicit Service(const duvanto::testing::TestCertificates* tls) {
        const auto symbols = [](const std::string& target) {
            const std::size_t at = target.find("/list=");
            return at == std::string::npos ? std::string() : target.substr(at + 6);
        };
        if (tls) {
            const auto pair = tls->server();
            tls_ = std::make_unique<duvanto::testing::TlsServer>(pair.certificate, pair.key);
            tls_->setAnswerer([this, symbols](const std::string& target) {
                return duvanto::testing::ScriptedResponse::record(sim_.answerList(symbols(target)));
            });
            base_ = tls_->base();
            return;
        }
        plain_.set_keep_alive_max_count(1000);
        plain_.set_keep_alive_timeout(10);
        const auto answer = [this, symbols](const httplib::Request& req, httplib::Response& res) {
            res.set_content(sim_.answerList(symbols(req.target)),
                            "application/javascript; charset=GBK");
        };
        plain_.Get(".*", answer);
        plain_.Post(".*", answer);
        const int port = plain_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { plain_.listen_after_bind(); });
        base_ = "http://127.0.0.1:" + std::to_string(port) + "/list=";
    }
    ~Service() {
        if (thread_.joinable()) {
            plain_.stop();
            thread_.join();
        }
    }
    const std::string& base() const { return base_; }
    const duvanto::testing::TlsServer* tls() const { return tls_.get(); }

private:
    duvanto::sim::SimServer sim_{Session()};
    httplib::Server plain_;
    std::unique_ptr<duvanto::testing::TlsServer> tls_;
    std::thread thread_;
    std::string base_;
};

void Print(const char* name, const std::string& base, const Measured& m) {
    std::printf(
        "%-5s %s: %d refreshes (%d completed) in %.1f s, CPU %.1f ms, %.2f ms per "
        "refresh, %.3f %% of one core, peak resident %.1f MiB\n",
        name, base.c_str(), m.refreshes, m.completed, m.wall, m.cpu * 1000,
        m.refreshes > 0 ? m.cpu * 1000 / m.refreshes : 0.0, m.share, m.peakMiB);
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QString(),
                                           QStringLiteral("S"));
    const QCommandLineOption beforeOption(QStringLiteral("before"), QString(),
                                          QStringLiteral("PROGRAM"));
    parser.addOptions({help, secondsOption, beforeOption});
    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.isSet(help) || !parser.positionalArguments().isEmpty()) {
        const bool asked = parsed && parser.isSet(help);
        if (!parsed)
            std::fprintf(stderr, "bench_idle: %s\n", qPrintable(parser.errorText()));
        std::fprintf(asked ? stdout : stderr, "usage: bench_idle [--seconds=S] [--before=PROGRAM]\n");
        return asked ? 0 : 2;
    }
    const double seconds =
        parser.isSet(secondsOption) ? parser.value(secondsOption).toDouble() : 60;
    const std::string before = QFile::encodeName(parser.value(beforeOption)).toStdString();
    if (!(seconds > 0)) {
        std::fprintf(stderr, "bench_idle: --seconds must be positive\n");
        return 2;
    }

    const duvanto::testing::TestCertificates certificates;
    if (!certificates.error().isEmpty()) {
        std::fprintf(stderr, "bench_idle: %s\n", qPrintable(certificates.error()));
        return 1;
    }
    // An earlier build of the window program read the system's bundle file at home: it gets
    // the bundle with the run's CA added, so that it reads what it read there.
    std::string beforeCa;
    if (!before.empty()) {
        beforeCa = certificates.caFile() + ".bundle";
        std::ifstream bundle("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
        std::ifstream ca(certificates.caFile(), std::ios::binary);
        std::ofstream out(beforeCa, std::ios::binary);
        out << bundle.rdbuf() << '\n' << ca.rdbuf();
        if (!bundle || !out) {
            std::fprintf(stderr, "bench_idle: cannot read the system's bundle\n");
            return 1;
        }
    }

    struct Child {
        const char* name;
        std::string program;
        std::unique_ptr<Service> service;
        std::string caFile;
        Measured measured;
    };
    std::vector<Child> children;
    children.push_back({"HTTP", DUVANTO_IDLE_WINDOW, std::make_unique<Service>(nullptr), {}, {}});
    children.push_back({"HTTPS",
                        DUVANTO_IDLE_WINDOW,
                        std::make_unique<Service>(&certificates),
                        certificates.caFile(),
                        {}});
    children.push_back(
        {"HTTP (bare)", DUVANTO_IDLE_BARE, std::make_unique<Service>(nullptr), {}, {}});
    children.push_back({"HTTPS (bare)",
                        DUVANTO_IDLE_BARE,
                        std::make_unique<Service>(&certificates),
                        certificates.caFile(),
                        {}});
    if (!before.empty()) {
        children.push_back({"HTTP (before)", before, std::make_unique<Service>(nullptr), {}, {}});
        children.push_back(
            {"HTTPS (before)", before, std::make_unique<Service>(&certificates), beforeCa, {}});
    }
    // All at once, so that the machine's load falls on each alike.
    std::vector<std::thread> threads;
    for (Child& child : children) {
        threads.emplace_back([&child, seconds] {
            child.measured = Run(child.program, child.service->base(), child.caFile, seconds);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const Child& child : children) {
        if (!child.measured.ok) {
            std::fprintf(stderr, "bench_idle: %s did not report (%s)\n", child.name,
                         child.measured.output.c_str());
            return 1;
        }
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Polling every 1500 ms for %.0f s, side by side, platform %s\n", seconds,
                platform && *platform ? platform : "offscreen");
    for (const Child& child : children) {
        Print(child.name, child.service->base(), child.measured);
        if (const auto* tls = child.service->tls()) {
            std::printf("      %zu connections (%zu resumed a TLS session) for %zu requests\n",
                        tls->connectionCount(), tls->resumedCount(), tls->requestCount());
        }
    }
    const Measured& http = children[0].measured;
    const Measured& https = children[1].measured;
    const Measured& bareHttp = children[2].measured;
    const Measured& bareHttps = children[3].measured;
    const auto over = [](double ours, double bare) { return bare > 0 ? ours / bare : 0; };
    const double memoryOverBare = over(https.peakMiB, bareHttps.peakMiB);
    const double ratio = http.share > 0 ? https.share / http.share : 0;
    std::printf("  HTTPS / HTTP CPU            %8.2f      target <= 1.5     %s\n", ratio,
                Verdict(ratio <= 1.5));
    std::printf("  HTTPS share of one core     %8.3f %%    target < 0.3 %%    %s\n", https.share,
                Verdict(https.share < 0.3));
    std::printf("  HTTP share of one core      %8.3f %%    target < 0.5 %%    %s\n", http.share,
                Verdict(http.share < 0.5));
    std::printf("  HTTPS peak resident         %8.1f MiB  target <= %.1f MiB %s\n", https.peakMiB,
                kBeforeMiB, Verdict(https.peakMiB <= kBeforeMiB));
    std::printf("  HTTPS peak resident / bare  %8.3f      target <= 1.10    %s\n", memoryOverBare,
                Verdict(memoryOverBare <= 1.10));
    std::printf("  HTTP peak resident / bare   %8.3f      (no target)\n",
                over(http.peakMiB, bareHttp.peakMiB));
    std::printf("  HTTPS CPU / bare            %8.3f      (no target)\n",
                over(https.share, bareHttps.share));
    std::printf("  HTTP CPU / bare             %8.3f      (no target)\n",
                over(http.share, bareHttp.share));
    return 0;
}
