#pragma once

#include "base/ui/rounded_frame.h"
#include "store/result_query.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velora {

// The results table's rows, in the order the last query gave them. Each row keeps only what the
// table shows, in a few numbers: names are kept once each in a shared list (a class of 28 pupils
// repeats the same names all term), the date as its UTC second. The pupil's text is read when a
// row is selected, never held here. A cell is formatted only when the view asks for it.
class ResultsTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The result id of a row, for a view that wants it.
    static constexpr int ResultIdRole = Qt::UserRole + 1;

    // New rows are gathered here while the model still shows the old ones; set_rows then swaps
    // them in, so a reload never holds more than the two compact lists.
    class Rows {
    public:
        void add(const ResultSummary& row);
        std::size_t size() const { return rows_.size(); }
        // Bytes held, for the memory benchmark.
        std::size_t held_bytes() const;
        // The pupil's name when every row is the same pupil's (case and accents aside).
        std::optional<std::string> single_student() const;

    private:
        friend class ResultsTableModel;
        static constexpr std::int64_t UNKNOWN = std::numeric_limits<std::int64_t>::min();
        struct Row {
            long long id;
            std::int64_t date_seconds;           // UNKNOWN: the stored text is shown as it is
            std::int64_t score, words, mistakes; // UNKNOWN when not stored; words: shown_word_count
            std::int64_t first_score;            // a second try's first; UNKNOWN otherwise
            std::uint32_t student, cls, dictation, raw_date, poste, mode;
            std::uint8_t attempt;
        };
        std::uint32_t intern(const std::string& text);
        std::vector<Row> rows_;
        std::deque<std::string> texts_; // a deque never moves its strings: index_ points into them
        std::optional<std::uint32_t> first_student_;
        std::unordered_set<std::uint32_t> other_students_; // spellings met beside the first one's
        bool one_student_ = true;
        std::unordered_map<std::string_view, std::uint32_t> index_;
    };

    explicit ResultsTableModel(QObject* parent = nullptr);

    void set_rows(Rows rows);
    void clear() { set_rows(Rows()); }
    // The results server's rows come from every PC: a last column, "Poste", names each one's.
    void set_show_poste(bool show);
    bool shows_poste() const { return show_poste_; }
    long long row_id(int row) const;
    // The pupil's name shown in a row ("" out of range).
    std::string row_student(int row) const;
    std::size_t held_bytes() const { return rows_.held_bytes(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A click on a heading: asks for the rows in that order (the panel queries them again).
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    void sort_requested(ResultColumn column, bool descending);

private:
    Rows rows_;
    bool show_poste_ = false;
};

// The table in the dark look: the whole row under the pointer is lit, not only its cell.
class ResultsTableView final : public QTableView {
    Q_OBJECT

public:
    explicit ResultsTableView(QWidget* parent = nullptr);
    int hovered_row() const { return hovered_row_; }

    // A column's width, also its minimum: sized to its heading and its usual content.
    int column_width(int column) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_hovered_row(int row);
    int hovered_row_ = -1;
};

// The least widths of the nine columns; the view widens them to their headings and content. The
// dictation gives room to the mode and the try at the window's usual width (a long name shows
// whole in its tooltip).
inline constexpr int RESULT_COLUMN_WIDTHS[] = {52, 120, 88, 240, 140, 78, 96, 80, 110};

// The "Poste" column, after the nine, while the results server's rows are shown.
inline constexpr int POSTE_COLUMN = 9;
inline constexpr int POSTE_COLUMN_WIDTH = 110;

// The results table as the panel shows it: the view over its model in a rounded frame. It tells
// a selection, a double-click on a row (that row's pupil) and a click on a heading (the order
// asked); the panel queries the rows and hands them over.
class ResultsTable final : public RoundedFrame {
    Q_OBJECT

public:
    explicit ResultsTable(QWidget* parent);

    const ResultsTableModel& model() const { return *model_; }
    void set_rows(ResultsTableModel::Rows rows);
    void clear();
    // The Poste column, at its width, with the server's rows.
    void set_show_poste(bool show);
    // The busy pointer over the rows while they are read again.
    void set_loading(bool loading);

    bool has_selection() const;
    // The ids of the selected rows, in table order.
    std::vector<long long> selected_ids() const;
    // The pupil of the first selected row in table order; nullopt when no row is selected.
    std::optional<std::string> selected_student() const;

Q_SIGNALS:
    void selection_changed();
    void student_activated(const std::string& student);
    void sort_requested(ResultColumn column, bool descending);

private:
    QModelIndexList selected_rows() const;

    ResultsTableView* view_ = nullptr;
    ResultsTableModel* model_ = nullptr;
};

} // namespace velora
