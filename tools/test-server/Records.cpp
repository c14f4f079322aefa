#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "tools/test-server/ScriptedServer.h"

namespace duvanto::testing {

namespace {

std::string Convert(std::string_view text, const char* to, const char* from) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::invalid_argument(std::string("iconv cannot convert ") + from + " to " + to);
    }
    std::string out;
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outPtr = buf;
        std::size_t outLeft = sizeof buf;
        const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buf, sizeof buf - outLeft);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ::iconv_close(cd);
            throw std::invalid_argument(std::string("text is not valid ") + from);
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert(utf8, "GBK", "UTF-8");
}
std::string GbkToUtf8(std::string_view gbk) {
    return Convert(gbk, "UTF-8", "GBK");
}

std::string FormatMilli(long long thousandths) {
    const bool negative = thousandths < 0;
    const unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(thousandths) : thousandths;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%03llu", negative ? "-" : "", v / 1000, v % 1000);
    return text;
}

std::string SampleRecordText(const SampleQuote& q) {
    std::string r = q.name;
    auto add = [&r](const std::string& field) {
        r += ',';
        r += field;
    };
    add(FormatMilli(q.open));
    add(FormatMilli(q.prevClose));
    add(FormatMilli(q.last));
    add(FormatMilli(q.high));
    add(FormatMilli(q.low));
    add(FormatMilli(q.bidPrice[0]));
    add(FormatMilli(q.askPrice[0]));
    add(std::to_string(q.volume));
    add(FormatMilli(q.turnover));
    for (int i = 0; i < 5; ++i) {
        add(std::to_string(q.bidVolume[i]));
        add(FormatMilli(q.bidPrice[i]));
    }
    for (int i = 0; i < 5; ++i) {
        add(std::to_string(q.askVolume[i]));
        add(FormatMilli(q.askPrice[i]));
    }
    add(q.date);
    add(q.time);
    add(q.status);
    if (q.symbol.rfind("sh", 0) == 0)
        r += ',';
    return r;
}

std::string SampleStatementUtf8(const SampleQuote& q) {
    return "var hq_str_" + q.symbol + "=\"" + SampleRecordText(q) + "\";\n";
}

std::string SampleStatementGbk(const SampleQuote& q) {
    return Utf8ToGbk(SampleStatementUtf8(q));
}

std::string SampleCaption(const SampleQuote& q) {
    return "          股票名称：" + q.name + "     日期：" + q.date + "   时间：" + q.time;
}

std::string EmptyStatement(std::string_view symbol) {
    return "var hq_str_" + std::string(symbol) + "=\"\";\n";
}

}  // namespace duvanto::testing
