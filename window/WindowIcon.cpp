#include "window/WindowIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <array>
#include <utility>

#ifdef DUVANTO_ICON_PNGS
// The rendered icons live in a static library: their resources must be registered by name.
static void InitIconResources() {
    Q_INIT_RESOURCE(duvanto_icons);
}
#endif

namespace duvanto {
namespace {

// As window/CMakeLists.txt renders them.
constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};

QString IconFile(int size) {
    return QStringLiteral(":/duvanto/icons/duvanto-%1.png").arg(size);
}

// The fixed-size icons, each read when a size is first asked for, and read as PNG with the
// format's detection off: with it on, Qt loads every image plugin it has (its SVG module among
// them) before it reads even a PNG named as one.
class FixedSizeIcon final : public QIconEngine {
public:
    explicit FixedSizeIcon(QList<int> sizes) : sizes_(std::move(sizes)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The smallest drawn at least as large, else the largest.
        int pick = sizes_.back();
        for (const int s : sizes_) {
            if (s >= size.width() && s >= size.height()) {
                pick = s;
                break;
            }
        }
        QPixmap& drawn = cache_[pick];
        if (drawn.isNull()) {
            QImageReader reader(IconFile(pick), "png");
            reader.setAutoDetectImageFormat(false);
            drawn = QPixmap::fromImage(reader.read());
        }
        if (drawn.isNull() || drawn.size() == size)
            return drawn;
        return drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int s : sizes_) sizes << QSize(s, s);
        return sizes;
    }
    QIconEngine* clone() const override { return new FixedSizeIcon(*this); }

private:
    QList<int> sizes_;
    QHash<int, QPixmap> cache_;
};

}  // namespace

QIcon WindowIcon() {
#ifdef DUVANTO_ICON_PNGS
    static const bool registered = (InitIconResources(), true);
    (void)registered;
#endif
    QList<int> sizes;
    for (const int size : kSizes) {
        if (QFile::exists(IconFile(size)))
            sizes << size;
    }
    if (sizes.isEmpty())
        return QIcon(QStringLiteral(":/duvanto/duvanto.svg"));
    return QIcon(new FixedSizeIcon(sizes));
}

}  // namespace duvanto
