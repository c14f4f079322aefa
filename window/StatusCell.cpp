#include "window/StatusCell.h"

#include <QTime>

#include "qtsupport/Logging.h"
#include "panels/Layout.h"

namespace duvanto {

StatusCell::StatusCell(std::chrono::milliseconds quoteStillAfter, QWidget* parent)
    : QLabel(parent),
      model_(quoteStillAfter),
      clock_([] { return StatusModel::Clock::now(); }) {
    setObjectName(QStringLiteral("StatusCell"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setGeometry(layout::Pixels(kLeft), layout::Pixels(kTop), layout::Pixels(kWidth),
                layout::Pixels(kHeight));
    setForegroundRole(QPalette::WindowText);
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &StatusCell::refresh);
    refresh();
}

void StatusCell::setClock(std::function<StatusModel::Clock::time_point()> clock) {
    clock_ = std::move(clock);
    refresh();
}

QColor StatusCell::ToneColour(StatusTone tone) {
    switch (tone) {
        case StatusTone::Idle: return QColor(0x70, 0x70, 0x70);
        case StatusTone::Live: return QColor(0x00, 0x80, 0x00);
        case StatusTone::Stale: return QColor(0xB0, 0x6A, 0x00);
        case StatusTone::Failing: return QColor(0xC8, 0x00, 0x00);
    }
    return QColor(0x70, 0x70, 0x70);
}

void StatusCell::refresh() {
    const StatusView view = model_.view(clock_());
    const QString text = QString::fromStdString(view.text);
    if (text != this->text())
        setText(text);
    const QString tip = QString::fromStdString(view.toolTip);
    if (tip != toolTip())
        setToolTip(tip);
    const QColor colour = ToneColour(view.tone);
    if (palette().color(QPalette::WindowText) != colour) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
}

void StatusCell::onPolling(bool polling) {
    if (polling) {
        model_.started(clock_());
        ticker_.start();
    } else {
        model_.stopped();
        ticker_.stop();
    }
    refresh();
}

void StatusCell::onOutcome(const RefreshOutcome& outcome) {
    const std::optional<StatusLogLine> line = model_.record(
        outcome, clock_(), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
    if (line) {
        const QLoggingCategory& (*category)() = line->network ? lcNet : lcRefresh;
        const QString message = QString::fromStdString(line->message);
        if (line->level == StatusLogLine::Level::Warning) {
            qCWarning(category).noquote() << message;
        } else {
            qCInfo(category).noquote() << message;
        }
    }
    refresh();
}

}  // namespace duvanto
