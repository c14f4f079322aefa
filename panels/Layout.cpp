#include "panels/Layout.h"

#include <array>

#include "panels/CellNames.h"
#include "panels/Colours.h"

namespace duvanto::layout {
namespace {

// Every Label1 element is 180 high; its designed width follows its caption (DesignedCaptionWidth),
// except for the two vendor labels, whose captions come from the settings.
constexpr Cell kLabel1[] = {
    {0, 1560, 120, 720, 180, "股票代码"},  // caption of the stock code box
    {1, 7920, 6480, 2340, 180, "", {}, {}, VendorText::PhoneLabel},  // contact label
    {2, 240, 4080, 540, 180, "买一："},                              // caption of bid level 1
    {3, 240, 3120, 540, 180, "卖一："},                              // caption of ask level 1
    {4, 240, 5040, 540, 180, "买三："},                              // caption of bid level 3
    {5, 240, 4560, 540, 180, "买二："},                              // caption of bid level 2
    {6, 240, 5520, 540, 180, "买四："},                              // caption of bid level 4
    {7, 240, 6000, 540, 180, "买五："},                              // caption of bid level 5
    {8, 240, 2640, 540, 180, "卖二："},                              // caption of ask level 2
    {9, 240, 2160, 540, 180, "卖三："},                              // caption of ask level 3
    {10, 240, 1680, 540, 180, "卖四："},                             // caption of ask level 4
    {11, 240, 1320, 540, 180, "卖五："},                             // caption of ask level 5
    {12, 1800, 720, 720, 180, "昨收价："},    // caption of the previous close
    {13, 1800, 480, 720, 180, "今开价："},    // caption of the open
    {14, 3240, 480, 720, 180, "最高价："},    // caption of the high
    {15, 3240, 720, 720, 180, "最低价："},    // caption of the low
    {16, 240, 3600, 540, 180, "成交："},      // caption of the last-trade row
    {17, 8040, 360, 720, 180, "涨跌值："},    // caption of the change
    {18, 8040, 120, 720, 180, "涨跌幅："},    // caption of the change percent
    {19, 6600, 120, 720, 180, "涨停价："},    // caption of the limit-up price
    {20, 6600, 360, 720, 180, "跌停价："},    // caption of the limit-down price
    {21, 1560, 3600, 540, 180, "现手："},     // caption of the current hand
    {22, 4680, 480, 720, 180, "成交量："},    // caption of the volume
    {23, 5160, 120, 540, 180, "均价："},      // caption of the average price
    {24, 9480, 120, 900, 180, "委买合计："},  // caption of the bid total
    {25, 4680, 720, 720, 180, "成交额："},    // caption of the turnover
    {26, 11160, 360, 540, 180, "委差："},     // caption of the imbalance
    {27, 9480, 360, 900, 180, "委卖合计："},  // caption of the ask total
    {28, 2040, 3600, 540, 180, "涨停价"},     // value: current hand, lots since the last poll
    {29, 10440, 120, 720, 180, "买入合计"},   // value: bid total in lots
    {30, 10440, 360, 720, 180, "卖手合计"},   // value: ask total in lots
    {31, 7320, 120, 540, 180, "涨停价"},      // value: limit-up price
    {32, 7320, 360, 540, 180, "跌停价"},      // value: limit-down price
    {33, 11160, 120, 540, 180, "委比："},     // caption of the imbalance ratio
    {34, 11760, 360, 360, 180, "委差", {}, colours::kTooltipText},  // value: imbalance in lots,
                                                                    // first in tooltip text colour
    {35, 11760, 120, 360, 180, "委比"},                             // value: imbalance ratio
    {36, 10560, 4200, 360, 180, "笔数"},  // count of queued orders, bid level 1
    {37, 10560, 4680, 360, 180, "笔数"},  // count, bid level 2
    {38, 10560, 5160, 360, 180, "笔数"},  // count, bid level 3
    {39, 10560, 5640, 360, 180, "笔数"},  // count, bid level 4
    {40, 10560, 6120, 360, 180, "笔数"},  // count, bid level 5
    {41, 10560, 3120, 360, 180, "笔数"},  // count, ask level 1
    {42, 10560, 2640, 360, 180, "笔数"},  // count, ask level 2
    {43, 10560, 2160, 360, 180, "笔数"},  // count, ask level 3
    {44, 10560, 1800, 360, 180, "笔数"},  // count, ask level 4
    {45, 10560, 1200, 360, 180, "笔数"},  // count, ask level 5
    {46, 8760, 120, 540, 180, "涨停价"},  // value: change percent
    {47, 8760, 360, 540, 180, "涨停价"},  // value: change
    {48, 2520, 480, 540, 180, "跌停价"},  // value: open
    {49, 2520, 720, 540, 180, "跌停价"},  // value: previous close
    {50, 3960, 480, 540, 180, "跌停价"},  // value: high
    {51, 3960, 720, 540, 180, "跌停价"},  // value: low
    {52, 5760, 120, 540, 180, "跌停价"},  // value: average price
    {53, 5400, 480, 540, 180, "跌停价"},  // value: volume in lots; read back for the current hand
    {54, 5400, 720, 540, 180, "跌停价"},  // value: turnover in units of 10,000 yuan
    {55, 840, 3600, 540, 180, "成交价"},  // value: last trade price
    {56, 1680, 1080, 360, 180, "手数"},   // header of the lots column
    {57, 2400, 1080, 720, 180, "增减手数"},  // header of the change column
    {58, 3120, 6480, 1980, 180,
     "十档数据会显示公司网页"},  // notice: the ten-level box opens a vendor page
    {59, 5280, 6480, 2430, 180, "", {}, {}, VendorText::UpdateLabel},  // update label
};

// The names of panels/CellNames.h against this table. A value cell is named by the caption
// that stands immediately to its left on the same row.
constexpr std::string_view CaptionBeside(int index) {
    const Cell& value = kLabel1[index];
    const Cell* beside = nullptr;
    for (const Cell& cell : kLabel1) {
        if (cell.top == value.top && cell.left < value.left &&
            (beside == nullptr || cell.left > beside->left)) {
            beside = &cell;
        }
    }
    return beside == nullptr ? std::string_view() : beside->caption;
}
static_assert(CaptionBeside(SummaryCell::TradePrice) == "成交：");
static_assert(CaptionBeside(SummaryCell::CurrentHand) == "现手：");
static_assert(CaptionBeside(SummaryCell::Open) == "今开价：");
static_assert(CaptionBeside(SummaryCell::PrevClose) == "昨收价：");
static_assert(CaptionBeside(SummaryCell::High) == "最高价：");
static_assert(CaptionBeside(SummaryCell::Low) == "最低价：");
static_assert(CaptionBeside(SummaryCell::Volume) == "成交量：");
static_assert(CaptionBeside(SummaryCell::Turnover) == "成交额：");
static_assert(CaptionBeside(SummaryCell::AveragePrice) == "均价：");
static_assert(CaptionBeside(SummaryCell::LimitUp) == "涨停价：");
static_assert(CaptionBeside(SummaryCell::LimitDown) == "跌停价：");
static_assert(CaptionBeside(SummaryCell::Change) == "涨跌值：");
static_assert(CaptionBeside(SummaryCell::ChangePercent) == "涨跌幅：");
static_assert(CaptionBeside(SummaryCell::BidTotal) == "委买合计：");
static_assert(CaptionBeside(SummaryCell::AskTotal) == "委卖合计：");
static_assert(CaptionBeside(SummaryCell::Imbalance) == "委差：");
static_assert(CaptionBeside(SummaryCell::ImbalanceRatio) == "委比：");

// The count labels are exactly the "笔数" cells of one column, bid levels going down the window
// from level 1 and ask levels going up from level 1 above them.
constexpr bool QueueCountCellsInPlace() {
    for (int i = 0; i < static_cast<int>(std::size(kLabel1)); ++i) {
        const bool inRange = i >= QueueCountCell::First && i <= QueueCountCell::Last;
        if ((kLabel1[i].caption == "笔数") != inRange ||
            (inRange && kLabel1[i].left != kLabel1[QueueCountCell::First].left)) {
            return false;
        }
    }
    for (int level = 2; level <= kLevels; ++level) {
        if (kLabel1[QueueCountCell::Of(BookSide::Bid, level)].top <=
                kLabel1[QueueCountCell::Of(BookSide::Bid, level - 1)].top ||
            kLabel1[QueueCountCell::Of(BookSide::Ask, level)].top >=
                kLabel1[QueueCountCell::Of(BookSide::Ask, level - 1)].top) {
            return false;
        }
    }
    return kLabel1[QueueCountCell::Of(BookSide::Ask, 1)].top <
           kLabel1[QueueCountCell::Of(BookSide::Bid, 1)].top;
}
static_assert(QueueCountCellsInPlace());

// Level cells: the tops of levels 1..5 of each side, shared by the level captions of Label1 and
// the level columns.
constexpr int kBidTops[] = {4080, 4560, 5040, 5520, 6000};
constexpr int kAskTops[] = {3120, 2640, 2160, 1680, 1320};

constexpr std::array<Cell, 10> LevelColumn(int left, std::string_view caption) {
    std::array<Cell, 10> column{};
    for (int level = 1; level <= kLevels; ++level) {
        const int bid = LevelCell(BookSide::Bid, level);
        const int ask = LevelCell(BookSide::Ask, level);
        column[bid] = Cell{bid, left, kBidTops[level - 1], 540, 180, caption};
        column[ask] = Cell{ask, left, kAskTops[level - 1], 540, 180, caption};
    }
    return column;
}

// Each level cell sits on the row of its level's caption ("买一：" .. "卖五：") in Label1.
constexpr bool LevelCellsBesideTheirCaptions() {
    constexpr std::string_view kNumerals[] = {"一", "二", "三", "四", "五"};
    const auto column = LevelColumn(840, "");
    for (const BookSide side : {BookSide::Bid, BookSide::Ask}) {
        for (int level = 1; level <= kLevels; ++level) {
            const int top = column[LevelCell(side, level)].top;
            const std::string_view prefix = side == BookSide::Bid ? "买" : "卖";
            bool found = false;
            for (const Cell& cell : kLabel1) {
                if (cell.top == top && cell.left == 240 && cell.caption.starts_with(prefix) &&
                    cell.caption.substr(prefix.size()).starts_with(kNumerals[level - 1])) {
                    found = true;
                }
            }
            if (!found) {
                return false;
            }
        }
    }
    return true;
}
static_assert(LevelCellsBesideTheirCaptions());

// lblJIA(10) is the header of the price column, set a little left of the prices.
constexpr std::array<Cell, 11> PriceColumn() {
    std::array<Cell, 11> column{};
    const auto levels = LevelColumn(840, "买卖价");
    for (int i = 0; i < 10; ++i) column[i] = levels[i];
    column[10] = Cell{10, 720, 1080, 540, 180, "挂单价"};
    return column;
}

constexpr auto kLblJIA = PriceColumn();
constexpr auto kLblSHOU = LevelColumn(1680, "买卖手");
constexpr auto kLblzjSHOU = LevelColumn(2400, "增减手");

// Queue rows: element k of an entry or time array sits in column k at left 3360 + 720 k.
constexpr std::array<Cell, 10> QueueRow(int top, int width, int height, std::string_view caption) {
    std::array<Cell, 10> row{};
    for (int k = 0; k < 10; ++k) row[k] = Cell{k, 3360 + 720 * k, top, width, height, caption};
    return row;
}

constexpr auto kLblBSHOU = QueueRow(4080, 540, 180, "买一手");  // bid level 1, labels
constexpr auto kText7 = QueueRow(4560, 615, 375, "Text7");      // bid level 2
constexpr auto kText8 = QueueRow(5040, 615, 375, "Text8");      // bid level 3
constexpr auto kText9 = QueueRow(5520, 615, 375, "Text9");      // bid level 4
constexpr auto kText10 = QueueRow(6000, 615, 375, "Text10");    // bid level 5
constexpr auto kText11 = QueueRow(2760, 615, 375, "Text11");    // ask level 2
constexpr auto kText12 = QueueRow(2160, 615, 375, "Text12");    // ask level 3
constexpr auto kText13 = QueueRow(1680, 615, 375, "Text13");    // ask level 4
constexpr auto kText14 = QueueRow(1200, 615, 375, "Text14");    // ask level 5
constexpr auto kText15 = QueueRow(3360, 615, 270, "Text15");    // ask level 1, a lower box
constexpr auto kLabel2 = QueueRow(3120, 540, 180, "Label2");    // join times, ask level 1
constexpr auto kLabel3 = QueueRow(3840, 540, 180, "Label3");    // join times, bid level 1
constexpr auto kLabel4 = QueueRow(4320, 540, 180, "Label4");    // join times, bid level 2
constexpr auto kLabel5 = QueueRow(2520, 540, 180, "Label5");    // join times, ask level 2

constexpr Cell kLabel6[] = {
    {0, 11280, 6360, 945, 240, "ver 0.9", {kSongTi, 12, true, kCharsetGB2312}},
};

// In CellArray order.
constexpr CellTable kTables[] = {
    {CellArray::Label1, kLabel1},     {CellArray::lblJIA, kLblJIA},
    {CellArray::lblSHOU, kLblSHOU},   {CellArray::lblzjSHOU, kLblzjSHOU},
    {CellArray::lblBSHOU, kLblBSHOU}, {CellArray::Text7, kText7},
    {CellArray::Text8, kText8},       {CellArray::Text9, kText9},
    {CellArray::Text10, kText10},     {CellArray::Text11, kText11},
    {CellArray::Text12, kText12},     {CellArray::Text13, kText13},
    {CellArray::Text14, kText14},     {CellArray::Text15, kText15},
    {CellArray::Label2, kLabel2},     {CellArray::Label3, kLabel3},
    {CellArray::Label4, kLabel4},     {CellArray::Label5, kLabel5},
    {CellArray::Label6, kLabel6},
};
static_assert(std::size(kTables) == kCellArrayCount);

constexpr bool TablesInOrder() {
    for (std::size_t a = 0; a < std::size(kTables); ++a) {
        if (static_cast<std::size_t>(kTables[a].array) != a)
            return false;
        for (std::size_t i = 0; i < kTables[a].cells.size(); ++i) {
            if (kTables[a].cells[i].index != static_cast<int>(i))
                return false;
        }
    }
    return true;
}
static_assert(TablesInOrder(), "cell tables must be in CellArray order and index order");

constexpr InputControl kInputControls[] = {
    {"Command1", -1, ControlKind::CommandButton, 240, 0, 1050, 315, "获取数据"},
    {"Command2", -1, ControlKind::CommandButton, 240, 360, 1050, 315, "停止"},
    {"Check1", -1, ControlKind::CheckBox, 240, 720, 1215, 255, "十档数据"},
    {"Text3",
     0,
     ControlKind::TextBox,
     2400,
     120,
     1215,
     315,
     "002066",
     {kSongTi, 10.5, false, kCharsetGB2312}},
    {"Option1", 0, ControlKind::OptionButton, 3720, 120, 615, 180, "SH"},
    {"Option1", 1, ControlKind::OptionButton, 4320, 120, 495, 180, "SZ", {}, true, true},
    // Never enabled; nothing is attached to them.
    {"Command3", 0, ControlKind::CommandButton, 120, 6240, 855, 375, "数据存盘", {}, false},
    {"Command3", 1, ControlKind::CommandButton, 1080, 6240, 855, 375, "快速回放", {}, false},
    {"Command3", 2, ControlKind::CommandButton, 2040, 6240, 855, 375, "实时图形", {}, false},
};

constexpr Line kLines[] = {
    {0, colours::kYellow, -600, 3540, 3600, 3540},  // above the last-trade row
    {1, colours::kYellow, -960, 4020, 3240, 4020},  // below the last-trade row
    {2, colours::kYellow, 3120, 6480, 3120, 960},   // change column | queue columns
    {3, colours::kYellow, 2280, 6480, 2280, 960},   // lots column | change column
    {4, colours::kRed, 5280, 6720, 7680, 6720},     // underline of the update label
};

}  // namespace

std::span<const CellTable> CellTables() {
    return kTables;
}

std::span<const Cell> CellsOf(CellArray array) {
    return kTables[static_cast<std::size_t>(array)].cells;
}

const Cell* FindCell(CellArray array, int index) {
    const auto cells = CellsOf(array);
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size())
        return nullptr;
    return &cells[static_cast<std::size_t>(index)];
}

std::span<const InputControl> InputControlTable() {
    return kInputControls;
}

std::span<const Line> LineTable() {
    return kLines;
}

std::string CellObjectName(CellArray array, int index) {
    return std::string(ArrayName(array)) + "_" + std::to_string(index);
}

std::string ControlObjectName(const InputControl& control) {
    std::string name(control.name);
    if (control.index >= 0) {
        name += '_';
        name += std::to_string(control.index);
    }
    return name;
}

int DesignedCaptionWidth(std::string_view caption) {
    int width = 0;
    for (const char c : caption) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80)
            continue;  // continuation byte of a wider character
        width += byte < 0x80 ? 90 : 180;
    }
    return width;
}

}  // namespace duvanto::layout
