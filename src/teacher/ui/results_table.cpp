/*
 * Shows result rows in a dark table and lights the whole row under the pointer. The model keeps
 * pointers to rows owned elsewhere and makes a cell's text when the view asks for it. The view
 * turns pointer moves into a hovered row number and asks for a repaint; its delegate reads that
 * number back while painting. RESULT_COLUMN_WIDTHS supplies the floor below which a column cannot
 * stay dragged.
 */
#include "teacher/ui/results_table.h"

#include "app/ui/theme.h"
#include "teacher/result_views.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velora {

namespace {

// Indexed by column number, so the order must follow the cells that result_table_cell gives, and
// there must be at least RESULT_COLUMN_COUNT entries.
const char* const HEADINGS[] = {"ID", "Élève", "Classe", "Dictée", "Date", "Score", "Erreurs"};

// Columns 0, 5 and 6 are ID, Score and Erreurs by their place in HEADINGS; moving a column means
// changing these numbers too.
bool is_centred(int column) {
    return column == 0 || column == 5 || column == 6;
}

// Headings keep two pixels of side padding: "Score" in 13-point bold needs nearly all of its
// 60-pixel column.
const char* const TABLE_STYLE = R"(
QTableView {
    background-color: #2a2d2e; color: #DCE4EE; border: 1px solid #4A4D4F;
    selection-background-color: #1F6AA5; selection-color: #DCE4EE; outline: 0;
}
QTableView::item { padding: 0 4px; border: none; }
QTableView::item:selected { background-color: #1F6AA5; color: #DCE4EE; }
QHeaderView { background-color: #343638; border: none; }
QHeaderView::section {
    background-color: #343638; color: #DCE4EE; border: none; border-right: 1px solid #2a2d2e; padding: 4px 2px;
}
QHeaderView::section:hover { background-color: #3E4346; }
)";

// Paints the hover colour under every cell of the row under the pointer.
class HoverRowDelegate final : public QStyledItemDelegate {
public:
    // Passing the view as parent makes it the owner, so the delegate cannot outlive the view_ it
    // reads.
    explicit HoverRowDelegate(ResultsTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        // The style would otherwise add its own hover look to the single cell under the pointer,
        // on top of the row colour.
        opt.state &= ~QStyle::State_MouseOver;
        // A selected row keeps its selection colour even under the pointer. With no hovered row,
        // hovered_row() is -1, which matches no painted index.
        if (index.row() == view_->hovered_row() && !(option.state & QStyle::State_Selected)) {
            painter->fillRect(option.rect, QColor(QStringLiteral("#3E4346")));
        }
        // The base class paints after the fill, so the text lands on top of the hover colour; in
        // the other order the fill would cover it.
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ResultsTableView* view_;
};

} // namespace

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The swap must sit between the begin and end calls: they tell attached views to drop indexes and
// selection that refer to the old rows. The old pointers are let go here, so the rows they point
// to may be freed once this returns.
void ResultsTableModel::set_rows(std::vector<const ResultRow*> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Gives -1 for a row outside the table, such as the -1 that an invalid index reports, so callers
// can pass a row number unchecked.
long long ResultsTableModel::row_id(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)]->id : -1;
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means the view asks for children of a cell. A table has none, and Qt expects
    // 0 there.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(RESULT_COLUMN_COUNT);
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    // A valid index has a row of 0 or more, so the cast cannot wrap; the size test catches an
    // index kept from a longer set of rows.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const ResultRow& row = *rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(result_table_cell(row, static_cast<std::size_t>(index.column())));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (is_centred(index.column()) ? Qt::AlignHCenter : Qt::AlignLeft));
    // The id comes back whatever the column, so any cell of a row can be used to find its result.
    case ResultIdRole:
        return QVariant::fromValue(row.id);
    default:
        // An empty value leaves fonts, colours and the rest to the view and its style sheet.
        return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section is checked before it indexes HEADINGS, which has no bounds check of its own.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(RESULT_COLUMN_COUNT)) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        // The accented headings are UTF-8 bytes, hence fromUtf8; reading them as Latin-1 would
        // garble "Élève".
        return QString::fromUtf8(HEADINGS[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

ResultsTableView::ResultsTableView(QWidget* parent) : QTableView(parent) {
    // fromLatin1 is enough as long as the style sheet stays plain ASCII.
    setStyleSheet(QString::fromLatin1(TABLE_STYLE));
    // setItemDelegate does not take ownership; the parent given to the delegate does.
    setItemDelegate(new HoverRowDelegate(this));
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(verdana(10));

    // One fixed height for every row: the view never measures rows, whatever their number.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(26);

    QHeaderView* header = horizontalHeader();
    header->setFont(verdana(13, true));
    header->setHighlightSections(false);
    // Clickable only so the heading under the pointer is lit (the header paints hover only then);
    // a click selects nothing, rows being selected whole.
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // One floor for the whole header, 30 pixels, the narrowest of the column widths; the handler
    // below enforces the wider ones.
    header->setMinimumSectionSize(RESULT_COLUMN_WIDTHS[0]);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column dragged narrower than its own minimum springs back to it.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        if (section >= 0 && section < static_cast<int>(std::size(RESULT_COLUMN_WIDTHS)) &&
            size < RESULT_COLUMN_WIDTHS[section]) {
            // This call emits sectionResized again, but with the minimum itself, which is not
            // below the minimum, so it stops there. Column 1 dragged to 60 is set to 100; the
            // second signal carries 100 and does nothing.
            header->resizeSection(section, RESULT_COLUMN_WIDTHS[section]);
        }
    });
}

void ResultsTableView::mouseMoveEvent(QMouseEvent* event) {
    // Over the empty space below the last row, indexAt gives an invalid index whose row is -1, so
    // the hover goes out there too.
    set_hovered_row(indexAt(event->position().toPoint()).row());
    QTableView::mouseMoveEvent(event);
}

void ResultsTableView::leaveEvent(QEvent* event) {
    // No move event arrives once the pointer is outside, so the last row would stay lit without
    // this.
    set_hovered_row(-1);
    QTableView::leaveEvent(event);
}

void ResultsTableView::set_hovered_row(int row) {
    // Moving between cells of one row changes nothing and costs no repaint. On a change the whole
    // viewport is redrawn, which covers both the row left and the row entered.
    if (row != hovered_row_) {
        hovered_row_ = row;
        viewport()->update();
    }
}

} // namespace velora
