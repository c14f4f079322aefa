#include "ui/gkMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

#include "core/QuoteRequest.h"
#include "core/RuntimeError.h"
#include "links/DesktopBrowserOpener.h"
#include "links/VendorLinks.h"
#include "ui/QtColours.h"
#include "ui/StatusCell.h"

// The icon lives in a static library: its resources must be registered by name.
static void InitWindowResources() {
    Q_INIT_RESOURCE(duvanto);
}

namespace duvanto {
namespace {

constexpr double kDefaultPoints = 9;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The designed face "宋体" when installed; otherwise a CJK face that Debian ships, preferring
// faces whose Latin letters are half the width of a Chinese character, as the design assumes.
QString SongTiFace() {
    static const QString face = [] {
        for (const char* candidate :
             {"宋体", "SimSun", "NSimSun", "WenQuanYi Zen Hei Mono", "WenQuanYi Zen Hei",
              "Noto Sans Mono CJK SC", "Noto Sans CJK SC", "AR PL UMing CN"}) {
            const QString family = QString::fromUtf8(candidate);
            if (QFontDatabase::hasFamily(family))
                return family;
        }
        return QString();  // none installed: the platform's fallback picks one
    }();
    return face;
}

// The window's default font: the designed face at 9 points.
QFont DefaultFont() {
    QFont font(SongTiFace());
    font.setPointSizeF(kDefaultPoints);
    return font;
}

// A design font applied over the widget's inherited one. The GB2312 character set of the
// design needs no counterpart: text is Unicode throughout.
void ApplyFont(QWidget& widget, const layout::FontSpec& spec) {
    if (spec.face.empty() && spec.points == 0 && !spec.bold)
        return;
    QFont font = widget.font();
    if (spec.face == layout::kSongTi) {
        font.setFamily(SongTiFace());
    } else if (!spec.face.empty()) {
        font.setFamily(FromUtf8(spec.face));
    }
    if (spec.points > 0)
        font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    widget.setFont(font);
}

// The palette role a cell draws its text with.
QPalette::ColorRole TextRole(const QWidget& widget) {
    return qobject_cast<const QLineEdit*>(&widget) ? QPalette::Text : QPalette::WindowText;
}

QRect PixelRect(int left, int top, int width, int height) {
    return QRect(layout::Pixels(left), layout::Pixels(top), layout::Pixels(width),
                 layout::Pixels(height));
}

// A label that sizes itself to its text from its designed top-left corner and can answer a
// click (press and release over it with the left button).
class CellLabel final : public QLabel {
public:
    explicit CellLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Its own role, not one derived from the window's button-face background.
        setForegroundRole(QPalette::WindowText);
    }

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (onClick && event->button() == Qt::LeftButton) {
            event->accept();  // take the press, so the release comes here too
            return;
        }
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onClick && event->button() == Qt::LeftButton) {
            event->accept();
            if (rect().contains(event->position().toPoint()))
                onClick();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
};

// One designed line: a see-through widget over the line's bounding box. A part outside the
// client area is clipped by the window like any child.
class LineWidget final : public QWidget {
public:
    LineWidget(const layout::Line& line, QWidget* parent) : QWidget(parent), line_(line) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QPoint from(layout::Pixels(line.x1), layout::Pixels(line.y1));
        const QPoint to(layout::Pixels(line.x2), layout::Pixels(line.y2));
        const int pad = line.borderWidth;
        setGeometry(QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad));
        from_ = from - pos();
        to_ = to - pos();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Qt::PenStyle style = Qt::SolidLine;
        if (line_.style == layout::LineStyle::Dot)
            style = Qt::DotLine;
        if (line_.style == layout::LineStyle::Dash)
            style = Qt::DashLine;
        painter.setPen(
            QPen(ToQColor(line_.colour, palette()), line_.borderWidth, style, Qt::FlatCap));
        painter.drawLine(from_, to_);
    }

private:
    layout::Line line_;
    QPoint from_;
    QPoint to_;
};

std::string VendorCaption(layout::VendorText text) {
    switch (text) {
        case layout::VendorText::PhoneLabel:
            return PhoneLabelCaption();
        case layout::VendorText::UpdateLabel:
            return UpdateLabelCaption();
        case layout::VendorText::None:
            break;
    }
    return {};
}

}  // namespace

gkMain::gkMain(RefreshSettings settings, BrowserOpener* opener, QWidget* parent)
    : QuoteWindow(parent),
      ownOpener_(opener ? nullptr : std::make_unique<DesktopBrowserOpener>()),
      controller_(*this, *this, opener ? *opener : *ownOpener_, std::move(settings)) {
    InitWindowResources();
    setObjectName(QStringLiteral("gkMain"));
    setWindowTitle(QStringLiteral("Duvanto"));
    setWindowIcon(QIcon(QStringLiteral(":/duvanto/duvanto.svg")));
    setFont(DefaultFont());
    // The window is painted in the button face colour, so a cell coloured with it blends in.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(layout::Pixels(layout::kClientWidth), layout::Pixels(layout::kClientHeight));

    // A right click anywhere but in the code box is the window's, for whoever offers a menu.
    setContextMenuPolicy(Qt::CustomContextMenu);

    buildLines();
    buildInputControls();
    buildCells();
    status_ = new StatusCell(controller_, this);  // in the band the design leaves empty

    // First, so that a refresh's texts are all on its cells before anyone hears it ended.
    connect(&controller_, &RefreshController::refreshEnded, this, &gkMain::applyHeldClears);
    connect(Command1, &QPushButton::clicked, this, [this] { controller_.start(); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        controller_.stop();
        Q_EMIT stopPressed();
    });

    controller_.Load();
}

gkMain::~gkMain() {
    unload();
}

void gkMain::closeEvent(QCloseEvent* event) {
    if (!unloaded_)
        Q_EMIT closing();
    unload();
    event->accept();  // the close is never refused
}

// A disabled button swallows the context menu request: the designed disabled buttons hand it
// to the window.
bool gkMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && !button->isEnabled()) {
            const QPoint at = mapFromGlobal(static_cast<QContextMenuEvent*>(event)->globalPos());
            Q_EMIT customContextMenuRequested(at);
            return true;
        }
    }
    return QuoteWindow::eventFilter(watched, event);
}

void gkMain::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    controller_.Unload();
}

void gkMain::buildCells() {
    for (const layout::CellTable& table : layout::CellTables()) {
        auto& widgets = cells_[static_cast<std::size_t>(table.array)];
        widgets.reserve(table.cells.size());
        for (const layout::Cell& design : table.cells) {
            QString text = design.vendor == layout::VendorText::None
                               ? FromUtf8(design.caption)
                               : QString::fromStdString(VendorCaption(design.vendor));
            QWidget* widget = nullptr;
            if (IsTextBox(table.array)) {
                auto* box = new QLineEdit(this);
                box->setGeometry(PixelRect(design.left, design.top, design.width, design.height));
                box->setText(text);
                box->setCursorPosition(0);  // a box too narrow for its text shows its start
                // A display cell: its right click is the window's.
                box->setContextMenuPolicy(Qt::NoContextMenu);
                widget = box;
            } else {
                auto* label = new CellLabel(this);
                label->move(layout::Pixels(design.left), layout::Pixels(design.top));
                label->setText(text);
                if (table.array == CellArray::Label1) {
                    label->onClick = [this, index = design.index] {
                        controller_.label1Click(index);
                    };
                }
                widget = label;
            }
            widget->setObjectName(
                QString::fromStdString(layout::CellObjectName(table.array, design.index)));
            ApplyFont(*widget, design.font);
            if (design.foreColour) {
                QPalette palette = widget->palette();
                palette.setColor(TextRole(*widget), ToQColor(*design.foreColour, palette));
                widget->setPalette(palette);
            }
            if (auto* label = qobject_cast<QLabel*>(widget))
                fitLabel(*label);
            widgets.push_back(widget);
        }
        held_[static_cast<std::size_t>(table.array)].assign(widgets.size(), 0);
    }
}

void gkMain::buildInputControls() {
    for (const layout::InputControl& design : layout::InputControlTable()) {
        const QString caption = FromUtf8(design.caption);
        QWidget* widget = nullptr;
        switch (design.kind) {
            case layout::ControlKind::CommandButton:
                widget = new QPushButton(caption, this);
                break;
            case layout::ControlKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                box->setChecked(design.selected);
                widget = box;
                break;
            }
            case layout::ControlKind::TextBox: {
                auto* box = new QLineEdit(caption, this);
                box->setCursorPosition(0);
                widget = box;
                break;
            }
            case layout::ControlKind::OptionButton: {
                // Option buttons sharing the window form one group: one is always selected.
                auto* option = new QRadioButton(caption, this);
                option->setChecked(design.selected);
                widget = option;
                break;
            }
        }
        const QString name = QString::fromStdString(layout::ControlObjectName(design));
        widget->setObjectName(name);
        widget->setGeometry(PixelRect(design.left, design.top, design.width, design.height));
        widget->setEnabled(design.enabled);
        ApplyFont(*widget, design.font);
        if (qobject_cast<QAbstractButton*>(widget))
            widget->installEventFilter(this);
        // The controls the window works itself, kept as they are made.
        if (name == QLatin1String("Command1"))
            Command1 = qobject_cast<QPushButton*>(widget);
        else if (name == QLatin1String("Command2"))
            Command2 = qobject_cast<QPushButton*>(widget);
        else if (name == QLatin1String("Check1"))
            Check1 = qobject_cast<QCheckBox*>(widget);
        else if (name == QLatin1String("Text3_0"))
            Text3_0 = qobject_cast<QLineEdit*>(widget);
        else if (name == QLatin1String("Option1_0"))
            Option1_0 = qobject_cast<QRadioButton*>(widget);
        else if (name == QLatin1String("Option1_1"))
            Option1_1 = qobject_cast<QRadioButton*>(widget);
    }
    Q_ASSERT(Command1 && Command2 && Check1 && Text3_0 && Option1_0 && Option1_1);
}

void gkMain::buildLines() {
    // Built first, so every control stacks above the lines.
    for (const layout::Line& line : layout::LineTable()) {
        auto* widget = new LineWidget(line, this);
        widget->setObjectName(QStringLiteral("Line1_%1").arg(line.index));
    }
}

QWidget* gkMain::cell(CellArray array, int index) const {
    const auto a = static_cast<std::size_t>(array);
    if (a >= cells_.size() || index < 0 || static_cast<std::size_t>(index) >= cells_[a].size()) {
        Raise(ErrorNumber::SubscriptOutOfRange, "cell",
              std::string(ArrayName(array)) + "(" + std::to_string(index) + ")");
    }
    return cells_[a][static_cast<std::size_t>(index)];
}

namespace {

bool ShowsText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    if (const auto* box = qobject_cast<const QLineEdit*>(widget))
        return !box->text().isEmpty();
    return false;
}

}  // namespace

// A refresh clears every queue row it shows before writing the row's entries again, so most
// cleared cells get their old text back a moment later. An empty text is therefore held back
// and shown once control returns to the event loop (or when the refresh ends, whichever comes
// first), unless the cell is written again before then: a cell that ends up as it was is
// neither laid out nor repainted. Nothing paints in between, so the screen sees the same.
void gkMain::setCaption(CellArray array, int index, std::string_view text) {
    QWidget* widget = cell(array, index);
    char& held = held_[static_cast<std::size_t>(array)][static_cast<std::size_t>(index)];
    if (text.empty()) {
        if (!held && ShowsText(widget)) {
            held = 1;
            if (heldCells_.empty())
                QMetaObject::invokeMethod(this, &gkMain::applyHeldClears, Qt::QueuedConnection);
            heldCells_.emplace_back(array, index);
        }
        return;
    }
    held = 0;
    showText(widget, FromUtf8(text));
}

namespace {

// No window is wider than this many characters of the narrowest glyph, so a label shows the
// first kShownUnits UTF-16 units of a longer text exactly as it would show the whole: the rest
// lies beyond the window's edge. Laying out and painting a million characters takes most of
// a second, at every refresh that brings one.
constexpr qsizetype kShownUnits = 1024;

QString ShownPart(const QString& text) {
    if (text.size() <= kShownUnits)
        return text;
    qsizetype cut = kShownUnits;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;  // never half a character
    return text.left(cut);
}

}  // namespace

// Identical text is skipped, so a label does not lay itself out again for nothing.
void gkMain::showText(QWidget* widget, const QString& value) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const auto longText = longTexts_.find(widget);
        const QString& current = longText != longTexts_.end() ? *longText : label->text();
        if (current == value)
            return;
        if (value.size() > kShownUnits)
            longTexts_.insert(widget, value);
        else if (longText != longTexts_.end())
            longTexts_.erase(longText);
        label->setText(ShownPart(value));
        fitLabel(*label);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        if (box->text() == value)
            return;
        box->setText(value);
        box->setCursorPosition(0);
    }
}

// adjustSize() of a label without word wrap: resize to its size hint when valid.
void gkMain::fitLabel(QLabel& label) {
    if (const QSize size = labelSize(label); size.isValid())
        label.resize(size);
}

// Every cell label is made alike (plain text, top-left aligned, no margins, indent or wrap), so
// its size hint follows from its font and text alone. Bounded per font to 1,024 texts and to
// 256 Ki UTF-16 units in all: a full table starts afresh (the volume and turnover bring new
// texts at every refresh; the lots, prices and times that recur are back within a few
// refreshes).
QSize gkMain::labelSize(QLabel& label) {
    label.ensurePolished();
    const QFont& font = label.font();
    LabelSizes* table = nullptr;
    for (auto& known : labelSizes_) {
        if (known.font == font) {
            table = &known;
            break;
        }
    }
    if (!table)
        table = &labelSizes_.emplace_back(LabelSizes{font, {}, 0});
    const QString text = label.text();
    if (const auto found = table->sizes.constFind(text); found != table->sizes.cend())
        return *found;
    constexpr qsizetype kMaxTexts = 1024;
    constexpr qsizetype kMaxUnits = 256 * 1024;
    if (table->sizes.size() >= kMaxTexts || table->units + text.size() > kMaxUnits) {
        table->sizes.clear();
        table->units = 0;
    }
    const QSize size = label.sizeHint();
    table->sizes.insert(text, size);
    table->units += text.size();
    return size;
}

void gkMain::applyHeldClears() {
    for (const auto& [array, index] : heldCells_) {
        char& held = held_[static_cast<std::size_t>(array)][static_cast<std::size_t>(index)];
        if (held) {
            held = 0;
            showText(cell(array, index), QString());
        }
    }
    heldCells_.clear();
}

void gkMain::setText(CellArray array, int index, std::string_view text) {
    setCaption(array, index, text);
}

void gkMain::setForeColour(CellArray array, int index, OleColour colour) {
    QWidget* widget = cell(array, index);
    QPalette palette = widget->palette();
    const QColor value = ToQColor(colour, this->palette());
    if (palette.color(TextRole(*widget)) == value)
        return;
    palette.setColor(TextRole(*widget), value);
    widget->setPalette(palette);
}

void gkMain::setFontSize(CellArray array, int index, double points) {
    QWidget* widget = cell(array, index);
    QFont font = widget->font();
    if (font.pointSizeF() == points)
        return;
    font.setPointSizeF(points);
    widget->setFont(font);
    if (auto* label = qobject_cast<QLabel*>(widget))
        fitLabel(*label);
}

void gkMain::setVisible(CellArray array, int index, bool visible) {
    QWidget* widget = cell(array, index);
    if (widget->isVisibleTo(this) == visible)
        return;
    widget->setVisible(visible);
}

std::string gkMain::caption(CellArray array, int index) const {
    const QWidget* widget = cell(array, index);
    if (held_[static_cast<std::size_t>(array)][static_cast<std::size_t>(index)])
        return {};
    if (const auto longText = longTexts_.constFind(widget); longText != longTexts_.cend())
        return longText->toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().toStdString();
    if (const auto* box = qobject_cast<const QLineEdit*>(widget))
        return box->text().toStdString();
    return {};
}

void gkMain::setWindowCaption(std::string_view text) {
    // Qt reads "[*]" in a title as the place of the modified marker and drops it; doubled, it
    // shows as written.
    QString title = FromUtf8(text);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}

std::string gkMain::stockCode() const {
    return Text3_0->text().toStdString();
}

bool gkMain::shanghaiSelected() const {
    return Option1_0->isChecked();
}

bool gkMain::tenLevelsTicked() const {
    return Check1->isChecked();
}

void gkMain::setStartEnabled(bool enabled) {
    Command1->setEnabled(enabled);
}

std::string gkMain::askedSymbol() const {
    return ComposeStockSymbol(shanghaiSelected(), stockCode());
}

void gkMain::setStock(std::optional<bool> shanghai, const std::optional<QString>& code) {
    if (shanghai)
        (*shanghai ? Option1_0 : Option1_1)->setChecked(true);
    if (code) {
        Text3_0->setText(*code);
        Text3_0->setCursorPosition(0);
    }
}

void gkMain::pressStart() {
    Command1->click();  // a disabled button takes no click
}

}  // namespace duvanto
