#include "exchange/SuggestClient.h"

#include "core/QuoteRequest.h"
#include "exchange/QuoteBody.h"

namespace duvanto {

std::string SuggestBaseFor(const std::string& quoteServiceBase) {
    constexpr std::string_view kList = "/list=";
    if (quoteServiceBase == kQuoteServiceBase || quoteServiceBase.size() < kList.size() ||
        quoteServiceBase.compare(quoteServiceBase.size() - kList.size(), kList.size(), kList) !=
            0) {
        return std::string(kSuggestServiceBase);
    }
    return quoteServiceBase.substr(0, quoteServiceBase.size() - kList.size()) + "/suggest/";
}

SuggestClient::SuggestClient(SuggestOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      session_(std::make_unique<CurlSession>(options_.limits)) {
    debounce_.setSingleShot(true);
    debounce_.setInterval(options_.debounce);
    connect(&debounce_, &QTimer::timeout, this, &SuggestClient::send);
}

SuggestClient::~SuggestClient() = default;

void SuggestClient::ask(const QString& typed) {
    const QString text = typed.trimmed();
    // The answer to an older text is of no use any more.
    session_->abandon();
    if (text.isEmpty() || text.toUtf8().size() > static_cast<qsizetype>(kMaxNameBytes)) {
        debounce_.stop();
        waiting_.clear();
        return;
    }
    waiting_ = text;
    debounce_.start();
}

void SuggestClient::send() {
    const QString typed = waiting_;
    QuoteRequest request;
    request.method = "GET";
    request.url = ComposeSuggestUrl(options_.serviceBase, typed.toStdString());
    request.headers = {{"accept", "*/*"}, {"Referer", "https://finance.sina.com.cn/"}};
    const bool started = session_->start(request, [this, typed](const QuoteAnswer& answer) {
        if (!answer.answered()) {
            Q_EMIT failed(typed, answer.detail);
            return;
        }
        // GBK text is hardly ever well-formed UTF-8 beyond ASCII: an answer that is has been
        // sent in UTF-8 whatever its header says, and is read so rather than as mojibake.
        const SuggestAnswer parsed = ParseSuggestAnswer(
            IsUtf8(answer.body) ? std::string_view(answer.body.constData(),
                                                   static_cast<std::size_t>(answer.body.size()))
                                : std::string_view(answer.text));
        switch (parsed.error) {
            case SuggestError::None:
                Q_EMIT answered(typed, parsed.entries);
                return;
            case SuggestError::TooLarge:
                Q_EMIT failed(typed, QStringLiteral("联想服务应答过大"));
                return;
            case SuggestError::NotText:
            case SuggestError::NotTheForm:
                Q_EMIT failed(typed, QStringLiteral("联想服务应答格式不对"));
                return;
        }
    });
    if (!started)
        Q_EMIT failed(typed, QStringLiteral("联想服务地址无效"));
}

}  // namespace duvanto
