#include "panels/StatusModel.h"

#include <cstdio>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// Another kind of failure during an outage is logged again, but not more often than this.
constexpr auto kRewarnInterval = std::chrono::minutes(1);

// What the cell shows of an error's context, so the line fits its place: the tooltip has it all.
constexpr std::size_t kCellContextChars = 20;

// The cause in the log's words.
std::string LogCause(const RefreshOutcome& o) {
    std::string text;
    switch (o.cause) {
        case RefreshCause::Quote:
            text = "quote";
            break;
        case RefreshCause::EmptyRecord:
            text = "empty record (no such code, or no data for it)";
            break;
        case RefreshCause::BadAddress:
            text = "unusable address";
            break;
        case RefreshCause::Library:
            text = "network library unavailable";
            break;
        case RefreshCause::Proxy:
            text = "unusable proxy setting";
            break;
        case RefreshCause::Resolve:
            text = "cannot resolve the host";
            break;
        case RefreshCause::Connect:
            text = "cannot connect";
            break;
        case RefreshCause::Timeout:
            text = "time-out";
            break;
        case RefreshCause::Tls:
            text = "TLS failure";
            break;
        case RefreshCause::TooLarge:
            text = "answer too large";
            break;
        case RefreshCause::Broken:
            text = "broken answer";
            break;
        case RefreshCause::Redirect:
            text = "redirect not followed";
            break;
        case RefreshCause::HttpRefusal:
            text = "HTTP " + std::to_string(o.httpStatus);
            break;
        case RefreshCause::NotAQuote:
            text = "not a quote";
            break;
        case RefreshCause::Conversion:
            text = "conversion failed";
            break;
        case RefreshCause::Fault:
            text = "refresh failed";
            break;
    }
    if (o.errorNumber != 0) {
        text += ", runtime error " + std::to_string(o.errorNumber);
        if (!o.errorContext.empty()) {
            text += " in " + o.errorContext;
        }
    }
    if (const std::string& detail = o.logDetail.empty() ? o.detail : o.logDetail;
        !detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

// "YYYY-MM-DD" and nothing else: what the status may show of a record's date.
bool IsDate(const std::string& s) {
    if (s.size() != 10) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) {
            return false;
        }
    }
    return true;
}

std::string Seconds(StatusModel::Clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", std::chrono::duration<double>(d).count());
    return buf;
}

}  // namespace

void StatusModel::started(Clock::time_point) {
    polling_ = true;
    anyOutcome_ = false;
}

void StatusModel::stopped() {
    polling_ = false;
}

bool StatusModel::SameFailure(const RefreshOutcome& a, const RefreshOutcome& b) {
    return a.cause == b.cause && a.httpStatus == b.httpStatus && a.errorNumber == b.errorNumber &&
           a.symbol == b.symbol;
}

std::optional<StatusLogLine> StatusModel::record(const RefreshOutcome& outcome,
                                                 Clock::time_point now,
                                                 const std::string& wallClock) {
    anyOutcome_ = true;
    last_ = outcome;
    if (outcome.showsQuote()) {
        if (!haveQuote_ || outcome.symbol != quoteSymbol_ || outcome.quoteDate != quoteDate_ ||
            outcome.quoteTime != quoteTime_) {
            stampSeenAt_ = now;
        }
        haveQuote_ = true;
        quoteShownAt_ = now;
        quoteShownWallClock_ = wallClock;
        quoteSymbol_ = outcome.symbol;
        quoteDate_ = outcome.quoteDate;
        quoteTime_ = outcome.quoteTime;
        if (failedPolls_ == 0) {
            return std::nullopt;
        }
        StatusLogLine line;
        line.level = StatusLogLine::Level::Info;
        line.network = outageNetwork_;  // in the category that logged the outage's start
        line.message = "polling " + outcome.symbol + " recovered after " +
                       Seconds(now - failingSince_) + " down, " + std::to_string(failedPolls_) +
                       (failedPolls_ == 1 ? " poll failed" : " polls failed");
        failedPolls_ = 0;
        return line;
    }

    lastFailure_ = outcome;
    anyFailure_ = true;
    lastFailureWallClock_ = wallClock;
    const bool first = failedPolls_ == 0;
    if (first) {
        failingSince_ = now;
        outageNetwork_ = IsNetworkCause(outcome.cause);
    }
    ++failedPolls_;
    if (!first && (SameFailure(outcome, warnedFailure_) || now - warnedAt_ < kRewarnInterval)) {
        return std::nullopt;  // one line for a run of identical failures
    }
    warnedFailure_ = outcome;
    warnedAt_ = now;
    StatusLogLine line;
    line.level = StatusLogLine::Level::Warning;
    line.network = IsNetworkCause(outcome.cause);
    line.message = std::string(first ? "polling " : "polling still failing, now ") +
                   (first ? outcome.symbol + " fails: " : outcome.symbol + ": ") +
                   LogCause(outcome) + "; address " + outcome.address;
    return line;
}

std::string StatusModel::CauseText(const RefreshOutcome& o) {
    switch (o.cause) {
        case RefreshCause::Quote:
            return {};
        case RefreshCause::EmptyRecord:
            // The service lists few of the Beijing exchange's stocks.
            if (o.symbol.rfind("bj", 0) == 0) return "北交所股票：行情服务无此股记录，无法显示";
            return "空记录：无此代码或暂无数据";
        case RefreshCause::BadAddress:
            return "行情地址无效";
        case RefreshCause::Library:
            return "网络库不可用";
        case RefreshCause::Proxy:
            return "代理设置无效";
        case RefreshCause::Resolve:
            return "无法解析服务器地址";
        case RefreshCause::Connect:
            return "无法连接服务器";
        case RefreshCause::Timeout:
            return "请求超时";
        case RefreshCause::Tls:
            return "安全连接失败";
        case RefreshCause::TooLarge:
            return "应答过大";
        case RefreshCause::Broken:
            return "应答不完整";
        case RefreshCause::Redirect:
            return "服务器转向别处";
        case RefreshCause::HttpRefusal:
            return "服务器拒绝（HTTP " + std::to_string(o.httpStatus) + "）";
        case RefreshCause::NotAQuote:
            return "应答不是行情数据";
        case RefreshCause::Conversion: {
            std::string text = "数据转换错误 " + std::to_string(o.errorNumber);
            if (!o.errorContext.empty()) {
                text += "：" + ShortText(o.errorContext, kCellContextChars);
            }
            return text;
        }
        case RefreshCause::Fault:
            return "刷新出错 " + std::to_string(o.errorNumber);
    }
    return {};
}

std::string StatusModel::ChinaToday() {
    using namespace std::chrono;
    // China keeps UTC+8 all year.
    const year_month_day day{floor<days>(system_clock::now() + hours(8))};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buf;
}

std::string StatusModel::AgeText(Clock::duration age) {
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    char buf[48];
    if (s < 60) {
        std::snprintf(buf, sizeof buf, "%lld秒", s < 0 ? 0 : s);
    } else if (s < 3600) {
        std::snprintf(buf, sizeof buf, "%lld分%02lld秒", s / 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld小时%02lld分", s / 3600, s % 3600 / 60);
    }
    return buf;
}

StatusView StatusModel::view(Clock::time_point now) const {
    StatusView v;
    if (!polling_) {
        v.kind = StatusKind::Stopped;
        v.tone = StatusTone::Idle;
        v.text = "已停止";
    } else if (!anyOutcome_) {
        v.kind = StatusKind::Waiting;
        v.tone = StatusTone::Idle;
        v.text = "正在获取数据…";
    } else if (!last_.showsQuote()) {
        v.kind = StatusKind::Failing;
        v.tone = StatusTone::Failing;
        v.text = haveQuote_ ? "刷新失败 · 数据已旧 " + AgeText(now - quoteShownAt_)
                            : "刷新失败 · 尚无数据";
        v.text += "\n" + CauseText(last_);
    } else if (now - stampSeenAt_ < stillAfter_) {
        const std::string today = today_ ? today_() : ChinaToday();
        if (quoteDate_ == today) {
            v.kind = StatusKind::Live;
            v.tone = StatusTone::Live;
            v.text = "实时 · 行情时间 " + quoteTime_;
        } else {
            // The time moves but the day is another: a mirror replaying an old session, a
            // service stuck on a day, a simulator. Not live, whatever the clock says.
            v.kind = StatusKind::OtherDay;
            v.tone = StatusTone::Stale;
            v.text = (IsDate(quoteDate_) ? "行情日期 " + quoteDate_ : std::string("行情日期不明")) +
                     " · 行情时间 " + quoteTime_ + "\n不是今天（" + today + "）的行情";
        }
    } else {
        v.kind = StatusKind::NotMoving;
        v.tone = StatusTone::Stale;
        v.text = "行情未变动 · 行情时间 " + quoteTime_ + "\n已 " + AgeText(now - stampSeenAt_) +
                 " 未更新（午休、收盘或停牌）";
    }
    v.toolTip = toolTip();
    if (override_) {
        v.kind = StatusKind::Override;
        v.tone = override_->tone;
        v.text = override_->text;
        if (!override_->toolTip.empty()) {
            v.toolTip = override_->toolTip + "\n" + v.toolTip;
        }
    }
    if (!notice_.empty()) {
        // On the first line, so the cell keeps to two lines.
        const std::size_t lineEnd = v.text.find('\n');
        v.text.insert(lineEnd == std::string::npos ? v.text.size() : lineEnd, " · " + notice_);
        v.toolTip = notice_ + "\n" + v.toolTip;
    }
    if (!alertLine_.empty()) {
        if (v.text.find('\n') == std::string::npos)
            v.text += "\n" + alertLine_;
        v.toolTip = alertLine_ + "\n" + v.toolTip;
    }
    return v;
}

std::string StatusModel::toolTip() const {
    std::string tip;
    if (anyOutcome_ || haveQuote_ || anyFailure_) {
        tip += "股票：" + last_.symbol + "\n";
        tip += "请求地址：" + last_.address + "\n";
    }
    tip += "最近完成的刷新：" + (haveQuote_ ? quoteShownWallClock_ + "（本机时间），行情 " +
                                                  quoteDate_ + " " + quoteTime_
                                            : std::string("尚无"));
    tip += "\n最近错误：";
    if (!anyFailure_) {
        tip += "无";
    } else {
        tip += lastFailureWallClock_ + " " + CauseText(lastFailure_);
        if (lastFailure_.errorNumber != 0) {
            tip += "\n运行错误 " + std::to_string(lastFailure_.errorNumber);
            if (!lastFailure_.errorContext.empty()) {
                tip += "：" + lastFailure_.errorContext;
            }
        }
        if (!lastFailure_.detail.empty()) {
            tip += "\n" + lastFailure_.detail;
        }
        if (failedPolls_ > 0) {
            tip += "\n连续失败 " + std::to_string(failedPolls_) + " 次";
        }
    }
    return tip;
}

}  // namespace duvanto
