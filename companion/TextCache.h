#pragma once

// Laid-out texts kept for the next paint. The views draw the same few hundred short texts
// (lots, prices, percentages) refresh after refresh; laying a text out costs more than drawing
// it, so each is laid out once per font. Bounded: a full cache starts afresh.

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QString>

namespace duvanto::review {

class TextCache final {
public:
    // Draws `text` with its baseline starting at `at`, in the painter's font and pen.
    void draw(QPainter& painter, QPointF at, const QString& text, double ascent) {
        painter.drawStaticText(QPointF(at.x(), at.y() - ascent), get(painter.font(), text));
    }
    double width(const QFont& font, const QString& text) { return get(font, text).size().width(); }

private:
    const QStaticText& get(const QFont& font, const QString& text) {
        if (font != font_) {
            texts_.clear();
            font_ = font;
        }
        if (auto found = texts_.constFind(text); found != texts_.cend())
            return *found;
        constexpr qsizetype kMaxTexts = 2048;
        if (texts_.size() >= kMaxTexts)
            texts_.clear();
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font);
        return *texts_.insert(text, laidOut);
    }

    QFont font_;
    QHash<QString, QStaticText> texts_;
};

}  // namespace duvanto::review
