/*
 * Shows query results as a table that neither queries nor reorders its rows itself. Summaries are
 * packed by add() into a Rows list, which shares repeated texts by number; set_rows() then moves
 * the whole list into the model, and data() formats a cell when the view asks for it. A click on a
 * heading travels the other way: sort() only emits the wished order, the frame widget passes it
 * on, and the rows change once new ones are handed in. Headings, widths, alignment and the cases
 * of data() all go by the same column numbers, so they have to change together.
 */
#include "teacher/ui/results_table.h"

#include "base/ui/theme.h"
#include "teacher/result_dates.h"
#include "teacher/result_views.h"
#include "text/search_key.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Indexed by column number, in the order of the cases in data(). The last entry belongs to
// POSTE_COLUMN and is used only while that column is shown.
const char* const HEADINGS[] = {"ID",    "Élève",   "Classe", "Dictée", "Date",
                                "Score", "Erreurs", "Mode",   "Essai",  "Poste"};

// Centres the ID, Score, Erreurs and Essai cells; the numbers are positions in HEADINGS.
bool is_centred(int column) {
    return column == 0 || column == 5 || column == 6 || column == 8;
}

// Headings keep two pixels of side padding: "Score" in 13-point bold needs nearly all of its
// 60-pixel column.
QString table_style() {
    // The six colours are filled in by one arg() call, in the order of their numbers. They are
    // read from the theme when the view is built, so the sheet keeps the colours of that moment.
    return QStringLiteral(R"(
QTableView {
    background-color: %1; color: %2; border: 1px solid %3;
    selection-background-color: %4; selection-color: %2; outline: 0;
}
QTableView::item { padding: 0 4px; border: none; }
QTableView::item:selected { background-color: %4; color: %2; }
QHeaderView { background-color: %5; border: none; }
QHeaderView::section {
    background-color: %5; color: %2; border: none; border-right: 1px solid %1; padding: 4px 2px;
}
QHeaderView::section:hover { background-color: %6; }
)")
        .arg(theme_hex(ThemeRole::table), theme_hex(ThemeRole::text), theme_hex(ThemeRole::control_border),
             theme_hex(ThemeRole::accent), theme_hex(ThemeRole::control), theme_hex(ThemeRole::control_hover));
}

// Paints the hover colour under every cell of the row under the pointer.
class HoverRowDelegate final : public QStyledItemDelegate {
public:
    // The view is both the parent, which deletes the delegate, and the source of the hovered row.
    // setItemDelegate() takes no ownership, so the parent matters.
    explicit HoverRowDelegate(ResultsTableView* view) : QStyledItemDelegate(view), view_(view) {}

    // The style's own hover state covers one cell only, so it is removed from the copied option
    // and the row colour is filled in by hand. A selected row is left out and keeps its selection
    // colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_MouseOver;
        if (index.row() == view_->hovered_row() && !(option.state & QStyle::State_Selected)) {
            painter->fillRect(option.rect, theme_color(ThemeRole::control_hover));
        }
        // Drawn after the fill, so the text lies on top of the hover colour.
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ResultsTableView* view_;
};

} // namespace

// Gives the number of a text, adding it on first sight. Numbers are positions in texts_: "Anna",
// "Bob", "Anna" give 0, 1, 0.
std::uint32_t ResultsTableModel::Rows::intern(const std::string& text) {
    if (const auto found = index_.find(text); found != index_.end()) {
        return found->second;
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    // The key must view the stored copy, not the argument, which may be gone after this call.
    index_.emplace(texts_.back(), id);
    return id;
}

// Gives the first spelling met. An empty list has no first pupil and gives nullopt.
std::optional<std::string> ResultsTableModel::Rows::single_student() const {
    return first_student_ && one_student_ ? std::optional<std::string>(texts_[*first_student_]) : std::nullopt;
}

// Packs one summary into numbers. Missing values become UNKNOWN rather than 0, so that a stored
// zero stays distinct from nothing stored.
void ResultsTableModel::Rows::add(const ResultSummary& row) {
    const auto count = [](const std::optional<std::int64_t>& value) {
        return value ? *value : UNKNOWN;
    };
    const auto seconds = stored_date_seconds(row.date);
    const std::uint32_t student = intern(row.student);
    // The set lets each other spelling be folded and compared once, however many rows repeat it.
    // With "Zoé", "ZOE", "ZOE" only the second row computes keys. Once one_student_ is false, no
    // later row can set it back.
    if (!first_student_) {
        first_student_ = student;
    } else if (one_student_ && student != *first_student_ && other_students_.insert(student).second) {
        // Another spelling is the same pupil only when it folds to the same key.
        one_student_ = search_key(texts_[student]) == search_key(texts_[*first_student_]);
    }
    // The date's text is kept only when it could not be parsed. Otherwise raw_date is a 0 that
    // data() does not read, since it looks at date_seconds first.
    rows_.push_back(Row{row.id, seconds ? *seconds : UNKNOWN, count(row.score),
                        count(shown_word_count(row.word_count, row.total_words)), count(row.mistakes),
                        count(row.first_score), student, intern(row.cls), intern(row.dictation),
                        seconds ? 0U : intern(row.date), intern(row.poste), intern(row.mode),
                        static_cast<std::uint8_t>(row.attempt)});
}

// An estimate, not a measurement. Reserved but unused row capacity counts too, as it is held all
// the same.
std::size_t ResultsTableModel::Rows::held_bytes() const {
    std::size_t bytes = rows_.capacity() * sizeof(Row) + texts_.size() * sizeof(std::string);
    for (const std::string& text : texts_) {
        // A string of capacity 15 or less is counted as stored inside its own object, already
        // included above. A longer one adds its heap block with the terminator: capacity 30 adds
        // 31 bytes.
        bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
    }
    // The index: a node (key, value, hash, next) per name and the bucket array.
    return bytes + index_.size() * (sizeof(std::string_view) + 24) + index_.bucket_count() * sizeof(void*);
}

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The list is moved, so the strings stay where they are and the views in index_ remain valid. The
// reset makes the view's selection model drop its selection without emitting selectionChanged.
void ResultsTableModel::set_rows(Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Adding or removing the column resets the whole model, which also loses the selection; an
// unchanged setting therefore returns early.
void ResultsTableModel::set_show_poste(bool show) {
    if (show == show_poste_) {
        return;
    }
    beginResetModel();
    show_poste_ = show;
    endResetModel();
}

// An id of -1 means that the row is out of range.
long long ResultsTableModel::row_id(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.rows_.size()
               ? rows_.rows_[static_cast<std::size_t>(row)].id
               : -1;
}

std::string ResultsTableModel::row_student(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.rows_.size()
               ? rows_.texts_[rows_.rows_[static_cast<std::size_t>(row)].student]
               : std::string();
}

// A valid parent would be a cell, and cells have no children in a table, hence 0 here and in
// columnCount().
int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.rows_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(RESULT_COLUMN_COUNT) + (show_poste_ ? 1 : 0);
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.rows_.size()) {
        return {};
    }
    const Rows::Row& row = rows_.rows_[static_cast<std::size_t>(index.row())];
    // Turns UNKNOWN back into an empty optional, the form in which the text functions take a value
    // that was not stored.
    const auto count = [](std::int64_t value) {
        return value == Rows::UNKNOWN ? std::optional<std::int64_t>() : std::optional<std::int64_t>(value);
    };
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return QString::number(row.id);
        case 1:
            return QString::fromStdString(rows_.texts_[row.student]);
        case 2:
            return QString::fromStdString(rows_.texts_[row.cls]);
        case 3:
            return QString::fromStdString(rows_.texts_[row.dictation]);
        case 4:
            return QString::fromStdString(row.date_seconds == Rows::UNKNOWN ? rows_.texts_[row.raw_date]
                                                                            : local_date_time_text(row.date_seconds));
        case 5:
            return QString::fromStdString(score_text(count(row.score)));
        case 6:
            return QString::fromStdString(errors_text(count(row.mistakes), count(row.words)));
        case 7:
            return QString::fromStdString(rows_.texts_[row.mode]);
        case 8:
            return QString::fromStdString(attempt_text(row.attempt, count(row.first_score), count(row.score)));
        case POSTE_COLUMN:
            return QString::fromStdString(rows_.texts_[row.poste]);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // A long dictation name, whole, wherever the column cuts it.
        return index.column() == 3 ? QVariant(QString::fromStdString(rows_.texts_[row.dictation])) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (is_centred(index.column()) ? Qt::AlignHCenter : Qt::AlignLeft));
    // The same id is given for whichever column is asked.
    case ResultIdRole:
        return QVariant::fromValue(row.id);
    default:
        return {};
    }
}

// Sections are checked against columnCount(), so the bound follows the Poste column as it comes
// and goes.
QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(HEADINGS[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

// Emits the wished order and leaves the rows as they are. Poste is handled first because it lies
// outside RESULT_TABLE_COLUMNS. Column -1, meaning no heading, is ignored: the view passes it when
// sorting is switched on before any click.
void ResultsTableModel::sort(int column, Qt::SortOrder order) {
    if (show_poste_ && column == POSTE_COLUMN) {
        Q_EMIT sort_requested(ResultColumn::poste, order == Qt::DescendingOrder);
        return;
    }
    if (column < 0 || column >= static_cast<int>(RESULT_COLUMN_COUNT)) {
        return;
    }
    Q_EMIT sort_requested(RESULT_TABLE_COLUMNS[static_cast<std::size_t>(column)], order == Qt::DescendingOrder);
}

ResultsTableView::ResultsTableView(QWidget* parent) : QTableView(parent) {
    setStyleSheet(table_style());
    setItemDelegate(new HoverRowDelegate(this));
    // Without tracking, move events come only while a button is held, and the hovered row would
    // not follow the pointer.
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
    // A click on a heading sorts by it (again: the other way), with the indicator; it selects
    // nothing, rows being selected whole. Newest first, by no heading, until then.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::DescendingOrder);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(24);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column dragged narrower than its own minimum springs back to it.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
        if (section >= 0 && section < static_cast<int>(std::size(RESULT_COLUMN_WIDTHS)) &&
            size < column_width(section)) {
            header->resizeSection(section, column_width(section));
        }
    });
}

// Room for the heading beside its sort indicator, and for the widest usual cell: a six-digit
// id, a local date and time, "100%".
int ResultsTableView::column_width(int column) const {
    static const char* const WIDEST[] = {"000000",       "", "", "", "00/00/0000 00:00", "100%", "000", "révision",
                                         "2 (100 → 100)"};
    const QFontMetrics heading(horizontalHeader()->font());
    const QFontMetrics cell(font());
    int width = RESULT_COLUMN_WIDTHS[column];
    width = std::max(width, heading.horizontalAdvance(QString::fromUtf8(HEADINGS[column])) + 34);
    width = std::max(width, cell.horizontalAdvance(QString::fromUtf8(WIDEST[column])) + 20);
    return width;
}

void ResultsTableView::mouseMoveEvent(QMouseEvent* event) {
    // Below the last row indexAt() gives an invalid index whose row is -1, so the highlight goes
    // out there too.
    set_hovered_row(indexAt(event->position().toPoint()).row());
    QTableView::mouseMoveEvent(event);
}

void ResultsTableView::leaveEvent(QEvent* event) {
    set_hovered_row(-1);
    QTableView::leaveEvent(event);
}

// Repaints only when the row changes, not at each pointer move. The whole viewport is updated,
// which covers both the row left and the row entered.
void ResultsTableView::set_hovered_row(int row) {
    if (row != hovered_row_) {
        hovered_row_ = row;
        viewport()->update();
    }
}

ResultsTable::ResultsTable(QWidget* parent) : RoundedFrame(parent, 6, theme_color(ThemeRole::table)) {
    setObjectName(QStringLiteral("results_table_frame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    view_ = new ResultsTableView(this);
    view_->setObjectName(QStringLiteral("results_tree"));
    model_ = new ResultsTableModel(view_);
    view_->setModel(model_);
    // Done after setModel(), because the header has no sections to resize before it knows the
    // columns.
    for (int i = 0; i < static_cast<int>(std::size(RESULT_COLUMN_WIDTHS)); ++i) {
        view_->horizontalHeader()->resizeSection(i, view_->column_width(i));
    }
    // At least three rows in view under the headings: what a 650 px window can still keep beside
    // the charts under it (the panel gives the table more whenever it can).
    const int header_height = view_->horizontalHeader()->sizeHint().height();
    // The horizontal scroll bar a narrow window adds counts too.
    view_->setMinimumHeight(header_height + 3 * view_->verticalHeader()->defaultSectionSize() +
                            view_->horizontalScrollBar()->sizeHint().height() + 2 * view_->frameWidth());
    // The selection model is created by setModel(), so this connection has to come after it.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultsTable::selection_changed);
    connect(view_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT student_activated(model_->row_student(index.row())); });
    connect(model_, &ResultsTableModel::sort_requested, this, &ResultsTable::sort_requested);
    // Switching sorting on asks the model at once for a sort by the current indicator. That is
    // still -1 here, so no request goes out.
    view_->setSortingEnabled(true);
    column->addWidget(view_);
}

void ResultsTable::set_rows(ResultsTableModel::Rows rows) {
    model_->set_rows(std::move(rows));
}

void ResultsTable::clear() {
    model_->clear();
}

// The model comes first: the section must exist before it can be given its width.
void ResultsTable::set_show_poste(bool show) {
    model_->set_show_poste(show);
    view_->horizontalHeader()->resizeSection(POSTE_COLUMN, POSTE_COLUMN_WIDTH);
}

void ResultsTable::set_loading(bool loading) {
    if (loading) {
        // Set on the viewport, so only the cells show the busy pointer. The rows stay usable
        // meanwhile.
        view_->viewport()->setCursor(Qt::BusyCursor);
    } else {
        view_->viewport()->unsetCursor();
    }
}

bool ResultsTable::has_selection() const {
    return view_->selectionModel()->hasSelection();
}

// The selection model promises no order, so rows picked as 7, 2, 5 are sorted to 2, 5, 7. Both
// callers rely on this.
QModelIndexList ResultsTable::selected_rows() const {
    QModelIndexList selected = view_->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return selected;
}

std::vector<long long> ResultsTable::selected_ids() const {
    const QModelIndexList selected = selected_rows();
    std::vector<long long> ids;
    ids.reserve(static_cast<std::size_t>(selected.size()));
    for (const QModelIndex& index : selected) {
        ids.push_back(model_->row_id(index.row()));
    }
    return ids;
}

std::optional<std::string> ResultsTable::selected_student() const {
    const QModelIndexList selected = selected_rows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return model_->row_student(selected.front().row());
}

} // namespace velora
