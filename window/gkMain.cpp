#include "window/gkMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "core/Board.h"
#include "core/Convert.h"
#include "core/QuoteRequest.h"
#include "core/RuntimeError.h"
#include "links/VendorLinks.h"
#include "window/QtColours.h"
#include "window/StatusCell.h"
#include "window/WindowIcon.h"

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

}  // namespace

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
    // The window's table of label sizes for this label's font; -1 until looked up, and again
    // whenever the font changes.
    int sizeTable = -1;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange)
            sizeTable = -1;
        QLabel::changeEvent(event);
    }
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

namespace {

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
    // A cell that changes over a line repaints the line within the cell alone, and a dotted
    // line is cut into its dots along the whole of its length before any clipping: a line
    // across a column of cells cost more to repaint than the cells. An upright or level line
    // therefore draws only the stretch that crosses the area to paint, starting at a whole
    // period of its pattern from its start, so that every dot falls where it falls on the
    // whole line.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        Qt::PenStyle style = Qt::SolidLine;
        int period = 1;  // of the pen's pattern in widths: dots are 1 on 2 off, dashes 4 on 2
        if (line_.style == layout::LineStyle::Dot) {
            style = Qt::DotLine;
            period = 3;
        }
        if (line_.style == layout::LineStyle::Dash) {
            style = Qt::DashLine;
            period = 6;
        }
        painter.setPen(
            QPen(ToQColor(line_.colour, palette()), line_.borderWidth, style, Qt::FlatCap));
        const QPoint along = to_ - from_;
        const bool upright = along.x() == 0;
        if (along.isNull() || (!upright && along.y() != 0)) {
            painter.drawLine(from_, to_);
            return;
        }
        const int length = upright ? std::abs(along.y()) : std::abs(along.x());
        const QPoint step = along / length;  // one pixel along the line
        // The stretch of the line, from its start, whose pen reaches into the area.
        const QRect area = event->rect().adjusted(-line_.borderWidth, -line_.borderWidth,
                                                  line_.borderWidth, line_.borderWidth);
        const int a =
            upright ? (area.top() - from_.y()) * step.y() : (area.left() - from_.x()) * step.x();
        const int b = upright ? (area.bottom() - from_.y()) * step.y()
                              : (area.right() - from_.x()) * step.x();
        const int pattern = period * line_.borderWidth;
        const int first = std::clamp(std::min(a, b), 0, length) / pattern * pattern;
        const int last = std::clamp(std::max(a, b) + pattern, 0, length);
        if (first >= last)
            return;
        painter.drawLine(from_ + step * first, from_ + step * last);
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

gkMain::gkMain(std::chrono::milliseconds quoteStillAfter, QWidget* parent)
    : QuoteWindow(parent) {
    InitWindowResources();
    setObjectName(QStringLiteral("gkMain"));
    setWindowTitle(QStringLiteral("Duvanto"));
    setWindowIcon(WindowIcon());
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
    // In the band the design leaves empty.
    status_ = new StatusCell(quoteStillAfter, this);

    connect(Command1, &QPushButton::clicked, this, &QuoteWindow::startPressed);
    connect(Command2, &QPushButton::clicked, this, &QuoteWindow::stopPressed);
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
    Q_EMIT closed();
}

void gkMain::buildCells() {
    for (const layout::CellTable& table : layout::CellTables()) {
        auto& slots = cells_[static_cast<std::size_t>(table.array)];
        slots.reserve(table.cells.size());
        for (const layout::Cell& design : table.cells) {
            QString text = design.vendor == layout::VendorText::None
                               ? FromUtf8(design.caption)
                               : QString::fromStdString(VendorCaption(design.vendor));
            CellSlot cell;
            if (IsTextBox(table.array)) {
                auto* box = new QLineEdit(this);
                box->setGeometry(PixelRect(design.left, design.top, design.width, design.height));
                box->setText(text);
                box->setCursorPosition(0);  // a box too narrow for its text shows its start
                // A display cell: its right click is the window's.
                box->setContextMenuPolicy(Qt::NoContextMenu);
                cell.widget = cell.box = box;
                cell.shown = box->text();
                // What the user types into a box is what it shows until a refresh writes it.
                connect(box, &QLineEdit::textEdited, this,
                        [this, array = table.array, index = design.index](const QString& edited) {
                            slot(array, index).shown = edited;
                        });
            } else {
                auto* label = new CellLabel(this);
                label->move(layout::Pixels(design.left), layout::Pixels(design.top));
                label->setText(text);
                cell.shown = text;
                if (table.array == CellArray::Label1) {
                    label->onClick = [this, index = design.index] {
                        Q_EMIT label1Clicked(index);
                    };
                }
                cell.widget = cell.label = label;
            }
            QWidget* widget = cell.widget;
            widget->setObjectName(
                QString::fromStdString(layout::CellObjectName(table.array, design.index)));
            ApplyFont(*widget, design.font);
            if (design.foreColour) {
                QPalette palette = widget->palette();
                palette.setColor(TextRole(*widget), ToQColor(*design.foreColour, palette));
                widget->setPalette(palette);
            }
            if (cell.label)
                fitLabel(*cell.label);
            slots.push_back(cell);
        }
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
    // The market follows the code wherever its prefix tells it, so the buttons show the market
    // the poll asks: a button clicked against the code goes back (a Beijing code has no button
    // and leaves them as they are); 000xxx keeps the user's choice.
    const auto follow = [this] {
        const auto market = MarketFromCode(Trim(Text3_0->text().toStdString()));
        if (market == StockMarket::Shanghai && !Option1_0->isChecked())
            Option1_0->setChecked(true);
        else if (market == StockMarket::Shenzhen && !Option1_1->isChecked())
            Option1_1->setChecked(true);
    };
    connect(Text3_0, &QLineEdit::textChanged, this, follow);
    connect(Option1_0, &QRadioButton::clicked, this, follow);
    connect(Option1_1, &QRadioButton::clicked, this, follow);
    connect(Text3_0, &QLineEdit::textEdited, this, &QuoteWindow::codeEdited);
}

void gkMain::buildLines() {
    // Built first, so every control stacks above the lines.
    for (const layout::Line& line : layout::LineTable()) {
        auto* widget = new LineWidget(line, this);
        widget->setObjectName(QStringLiteral("Line1_%1").arg(line.index));
    }
}

gkMain::CellSlot& gkMain::slot(CellArray array, int index) {
    return const_cast<CellSlot&>(std::as_const(*this).slot(array, index));
}

const gkMain::CellSlot& gkMain::slot(CellArray array, int index) const {
    const auto a = static_cast<std::size_t>(array);
    if (a >= cells_.size() || index < 0 || static_cast<std::size_t>(index) >= cells_[a].size()) {
        Raise(ErrorNumber::SubscriptOutOfRange, "cell",
              std::string(ArrayName(array)) + "(" + std::to_string(index) + ")");
    }
    return cells_[a][static_cast<std::size_t>(index)];
}

namespace {

// Whether `shown` is what `utf8` reads as. A figure is ASCII and is compared unit by unit, with
// nothing converted or allocated; any other text is converted first.
bool SameText(const QString& shown, std::string_view utf8) {
    const auto units = static_cast<std::size_t>(shown.size());
    // A code point takes at least as many UTF-8 bytes as UTF-16 units, and a byte that cannot
    // be read becomes one unit: a shorter text in UTF-8 cannot be the same.
    if (units > utf8.size())
        return false;
    if (units == utf8.size()) {
        const QChar* unit = shown.constData();
        for (std::size_t i = 0; i < units; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte >= 0x80)
                return shown == FromUtf8(utf8);
            if (unit[i].unicode() != byte)
                return false;  // the bytes before were ASCII, one unit each
        }
        return true;
    }
    return shown == FromUtf8(utf8);
}

}  // namespace

// A refresh clears every queue row it shows before writing the row's entries again, so most
// cleared cells get their old text back a moment later. An empty text is therefore held back
// and shown once control returns to the event loop (or when the refresh ends, whichever comes
// first), unless the cell is written again before then: a cell that ends up as it was is
// neither laid out nor repainted. Nothing paints in between, so the screen sees the same.
// A text the cell already shows changes nothing, and is found so without converting it.
void gkMain::setCaption(CellArray array, int index, std::string_view text) {
    CellSlot& cell = slot(array, index);
    if (text.empty()) {
        if (!cell.held && !cell.shown.isEmpty()) {
            cell.held = true;
            if (heldCells_.empty())
                QMetaObject::invokeMethod(this, &gkMain::showHeldClears, Qt::QueuedConnection);
            heldCells_.emplace_back(array, index);
        }
        return;
    }
    cell.held = false;
    if (SameText(cell.shown, text))
        return;
    showText(cell, FromUtf8(text));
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

// A cell label's size hint: a plain-text label without margin, indent, frame or word wrap takes
// the bounding box of its text laid out top-left in a 2000-pixel square, which is what its size
// hint comes to. Asked directly, the box is laid out once; the size hint lays the text out three
// times over (its minimum size as well).
QSize MeasureAscii(const QFontMetrics& metrics, const QString& text) {
    constexpr int kSquare = 2000;
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    return metrics.boundingRect(QRect(0, 0, kSquare, kSquare), flags, text).size();
}

bool IsAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar unit) { return unit.unicode() < 0x80; });
}

// Figures are ASCII and take the short way; any other text asks the label itself.
QSize MeasureLabel(const QLabel& label, const QString& text) {
    return IsAscii(text) ? MeasureAscii(label.fontMetrics(), text) : label.sizeHint();
}

// The signs that stand among the figures of a figure: "-12.34%", "+5", "9:05".
constexpr std::string_view kFigureSigns = ".-+%:";

bool IsFigureSign(char16_t unit) {
    return unit < 0x80 && kFigureSigns.find(static_cast<char>(unit)) != std::string_view::npos;
}

// A figure's pattern, every digit read as 0, into `pattern`; false for a text that is not made
// of digits and signs alone, or has no digit.
bool FigurePattern(const QString& text, QString& pattern) {
    bool digit = false;
    for (const QChar unit : text) {
        const char16_t u = unit.unicode();
        if (u >= '0' && u <= '9') {
            digit = true;
        } else if (!IsFigureSign(u)) {
            return false;
        }
    }
    if (!digit)
        return false;
    pattern.resize(text.size());
    QChar* out = pattern.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        out[i] = unit.isDigit() ? QChar(u'0') : unit;
    }
    return true;
}

// Whether a figure's size in this font is that of its pattern. The size of a line of text is
// its advances, with the kerning of each pair, and the overhang of its last glyph beyond its
// advance, all laid out by the font's own rules: when every digit alone, every pair of digits
// and every digit beside every sign measure as their patterns do, so does any figure.
bool FiguresAlike(const QFontMetrics& metrics) {
    const auto alike = [&metrics](const QString& text, const QSize& expected) {
        return MeasureAscii(metrics, text) == expected;
    };
    const QString digits = QStringLiteral("0123456789");
    const QSize one = MeasureAscii(metrics, QStringLiteral("0"));
    const QSize two = MeasureAscii(metrics, QStringLiteral("00"));
    for (const QChar a : digits) {
        if (!alike(QString(a), one))
            return false;
        for (const QChar b : digits) {
            if (!alike(QString(a) + b, two))
                return false;
        }
    }
    for (const char sign : kFigureSigns) {
        const QChar s = QLatin1Char(sign);
        const QSize before = MeasureAscii(metrics, QString(s) + u'0');
        const QSize after = MeasureAscii(metrics, QString(u'0') + s);
        for (const QChar d : digits) {
            if (!alike(QString(s) + d, before) || !alike(QString(d) + s, after))
                return false;
        }
    }
    return true;
}

}  // namespace

// Identical text is skipped, so a label does not lay itself out again for nothing.
void gkMain::showText(CellSlot& cell, const QString& value) {
    if (cell.shown == value)
        return;
    if (cell.label) {
        cell.label->setText(ShownPart(value));
        cell.shown = value;
        fitLabel(*cell.label);
    } else {
        cell.box->setText(value);
        cell.box->setCursorPosition(0);
        cell.shown = cell.box->text();  // as the box holds it: it may cut a long text short
    }
}

// adjustSize() of a label without word wrap: resize to its size hint when valid. A label
// already of that size is left alone: a resize, even to the same size, makes the window work
// out again which of its children cover others before it next paints.
void gkMain::fitLabel(CellLabel& label) {
    if (const QSize size = labelSize(label); size.isValid() && size != label.size())
        label.resize(size);
}

// Every cell label is made alike (plain text, top-left aligned, no margins, indent or wrap), so
// its size hint follows from its font and text alone. Bounded per font to 1,024 texts and to
// 256 Ki UTF-16 units in all: a full table starts afresh (the lots, prices and times that recur
// are back within a few refreshes). The volume, the turnover, the book's totals and imbalance
// bring new figures at almost every refresh; once a font has shown it sizes every figure as
// its pattern, a figure is looked up by its pattern, so that a new figure of a known pattern
// is not laid out.
QSize gkMain::labelSize(CellLabel& label) {
    label.ensurePolished();  // before its font is read: polishing may change it
    if (label.sizeTable < 0) {
        const QFont& font = label.font();
        const auto known = std::find_if(labelSizes_.begin(), labelSizes_.end(),
                                        [&font](const LabelSizes& t) { return t.font == font; });
        label.sizeTable = static_cast<int>(known - labelSizes_.begin());
        if (known == labelSizes_.end())
            labelSizes_.push_back(LabelSizes{font, {}, 0});
    }
    LabelSizes& table = labelSizes_[static_cast<std::size_t>(label.sizeTable)];
    const QString text = label.text();
    const bool figure =
        table.figures != LabelSizes::Figures::Differ && FigurePattern(text, patternBuffer_);
    const bool byPattern = figure && table.figures == LabelSizes::Figures::Alike;
    const QString& key = byPattern ? patternBuffer_ : text;
    if (const auto found = table.sizes.constFind(key); found != table.sizes.cend())
        return *found;
    if (figure && table.figures == LabelSizes::Figures::Unknown &&
        ++table.figureMisses == kFiguresBeforeCheck) {
        // Figures come and go in this font: worth the few hundred layouts of the check.
        table.figures = FiguresAlike(label.fontMetrics()) ? LabelSizes::Figures::Alike
                                                          : LabelSizes::Figures::Differ;
    }
    constexpr qsizetype kMaxTexts = 1024;
    constexpr qsizetype kMaxUnits = 256 * 1024;
    if (table.sizes.size() >= kMaxTexts || table.units + key.size() > kMaxUnits) {
        table.sizes.clear();
        table.units = 0;
    }
    const QSize size = MeasureLabel(label, text);
    table.sizes.insert(key, size);
    table.units += key.size();
    return size;
}

void gkMain::showHeldClears() {
    for (const auto& [array, index] : heldCells_) {
        CellSlot& cell = slot(array, index);
        if (cell.held) {
            cell.held = false;
            showText(cell, QString());
        }
    }
    heldCells_.clear();
}

void gkMain::setText(CellArray array, int index, std::string_view text) {
    setCaption(array, index, text);
}

// An RGB colour the cell was last given is still its colour: only the window sets a cell's
// palette, and a palette set on a widget keeps the roles it sets. A system colour is looked up
// in the window's palette each time, which may have changed since.
void gkMain::setForeColour(CellArray array, int index, OleColour colour) {
    CellSlot& cell = slot(array, index);
    const bool system = IsSystemColour(colour);
    if (cell.colourKnown && cell.colour == colour && !system)
        return;
    const QPalette::ColorRole role = TextRole(*cell.widget);
    const QColor value = ToQColor(colour, palette());
    if (cell.widget->palette().color(role) != value)
        cell.widget->setPalette(textPalette(role, value));
    cell.colour = colour;
    cell.colourKnown = !system;
}

// A palette that sets the one role and leaves every other to the cell's parent, as the cells'
// own palettes do: shared by every cell of that colour, so a change of colour copies no
// palette.
const QPalette& gkMain::textPalette(QPalette::ColorRole role, const QColor& colour) {
    for (const TextPalette& known : textPalettes_) {
        if (known.role == role && known.colour == colour)
            return known.palette;
    }
    if (textPalettes_.size() >= kMaxTextPalettes)
        textPalettes_.clear();  // more colours than any refresh uses: start afresh
    QPalette palette;
    palette.setColor(role, colour);
    return textPalettes_.emplace_back(TextPalette{role, colour, palette}).palette;
}

void gkMain::setFontSize(CellArray array, int index, double points) {
    CellSlot& cell = slot(array, index);
    QFont font = cell.widget->font();
    if (font.pointSizeF() == points)
        return;
    font.setPointSizeF(points);
    cell.widget->setFont(font);
    if (cell.label)
        fitLabel(*cell.label);
}

void gkMain::setVisible(CellArray array, int index, bool visible) {
    QWidget* widget = slot(array, index).widget;
    if (widget->isVisibleTo(this) == visible)
        return;
    widget->setVisible(visible);
}

std::string gkMain::caption(CellArray array, int index) const {
    const CellSlot& cell = slot(array, index);
    if (cell.held)
        return {};
    return cell.shown.toStdString();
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
    return ComposeAskedSymbol(shanghaiSelected(), stockCode());
}

void gkMain::setCodeCompleter(QCompleter* completer) {
    Text3_0->setCompleter(completer);
}

void gkMain::setStock(std::optional<bool> shanghai, const std::optional<QString>& code) {
    // The code first: the market it implies, then the one given (an ambiguous 000001's).
    if (code) {
        Text3_0->setText(*code);
        Text3_0->setCursorPosition(0);
    }
    if (shanghai)
        (*shanghai ? Option1_0 : Option1_1)->setChecked(true);
}

void gkMain::pressStart() {
    Command1->click();  // a disabled button takes no click
}

}  // namespace duvanto
