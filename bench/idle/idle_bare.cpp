// idle_bare --poll SECONDS [--ca FILE]: the baseline of the polling measure. A bare Qt window
// (as many plain labels, text boxes and controls as ours) that, once its first frame is out,
// asks the quote service (DUVANTO_QUOTE_SERVICE, with the window's default stock appended)
// every 1500 ms through libcurl, the library the program uses, over one kept connection, with
// the certificate checks on, and shows each answer's first line, decoded, in one label. No parsing,
// panels, estimate or status: what polling the same server with the same library costs a
// plain Qt program (which reads the service's GBK as GB18030 to show it). Prints what idle_window prints:
//   cpu_seconds=<user + system> wall_seconds=<elapsed> refreshes=<polls> completed=<answered>
// --ca trusts that PEM file of certificate authorities, as idle_window's --ca does; the
// system's certificate folder counts for both.

#include <curl/curl.h>

#include <QApplication>
#include <QLabel>
#include <QStringDecoder>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/startup/FirstFrame.h"
#include "bench/support/BareWindow.h"
#include "bench/support/PollOptions.h"
#include "tests/support/ProcessUsage.h"

namespace {

// An answer is a record of some 500 bytes; anything past 1 MiB is refused, as the program does.
constexpr std::size_t kMaxBody = 1 << 20;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body.size() + bytes > kMaxBody)
        return 0;  // ends the transfer with an error
    body.append(data, bytes);
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto options = duvanto::bench::ReadPollOptions(argc, argv, "idle_bare");
    const double pollSeconds = options ? options->pollSeconds : 0;
    const std::string caFile = options ? options->caFile : std::string();
    const char* base = std::getenv("DUVANTO_QUOTE_SERVICE");
    if (!(pollSeconds > 0) || !base || !*base) {
        std::fprintf(stderr,
                     "usage: DUVANTO_QUOTE_SERVICE=URL idle_bare --poll SECONDS "
                     "[--ca FILE]\n");
        return 2;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "idle_bare: libcurl does not start\n");
        return 1;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        std::fprintf(stderr, "idle_bare: libcurl does not start\n");
        return 1;
    }
    const std::string url = std::string(base) + "sz002066";
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);

    QApplication app(argc, argv);
    duvanto::bench::BareWindow window;
    auto* shown = window.findChild<QLabel*>();  // the first label takes each answer

    int polls = 0;
    int answered = 0;
    const auto poll = [&] {
        ++polls;
        body.clear();
        long status = 0;
        if (curl_easy_perform(easy) == CURLE_OK &&
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
            ++answered;
            const std::size_t line = body.find('\n');
            const std::string first = body.substr(0, line);
            // The service writes GBK: a Qt program that shows its text reads it as GB18030.
            QStringDecoder gbk("GB18030");
            if (shown)
                shown->setText(gbk(QByteArrayView(first.data(), static_cast<qsizetype>(first.size()))));
        }
    };
    QTimer timer;
    timer.setInterval(std::chrono::milliseconds(1500));
    QObject::connect(&timer, &QTimer::timeout, &app, poll);

    double cpuAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
    duvanto::bench::FirstFrame firstFrame(window, [&] {
        cpuAtStart = duvanto::testing::ProcessCpuSeconds();
        wallAtStart = std::chrono::steady_clock::now();
        poll();  // at once, then every interval, as Start does
        timer.start();
        QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(pollSeconds * 1000)),
                           &app, &QCoreApplication::quit);
    });
    window.show();
    const int status = app.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
    std::printf("cpu_seconds=%.6f wall_seconds=%.6f refreshes=%d completed=%d\n",
                duvanto::testing::ProcessCpuSeconds() - cpuAtStart, wall, polls, answered);
    curl_easy_cleanup(easy);
    curl_global_cleanup();
    return status;
}
