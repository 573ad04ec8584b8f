#pragma once

#include "store/results_store.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

namespace velora {

// The results table's rows, newest first. It shows rows owned elsewhere (the results panel's
// all_results_data) and formats a cell only when the view asks for it, so any number of results
// costs one pointer a row here.
class ResultsTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The result id of a row, for a view that wants it.
    static constexpr int ResultIdRole = Qt::UserRole + 1;

    explicit ResultsTableModel(QObject* parent = nullptr);

    // Replaces every row; the rows must outlive the next set_rows or clear.
    void set_rows(std::vector<const ResultRow*> rows);
    void clear() { set_rows({}); }
    long long row_id(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<const ResultRow*> rows_;
};

// The table in the dark look: the whole row under the pointer is lit, not only its cell.
class ResultsTableView final : public QTableView {
    Q_OBJECT

public:
    explicit ResultsTableView(QWidget* parent = nullptr);
    int hovered_row() const { return hovered_row_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_hovered_row(int row);
    int hovered_row_ = -1;
};

// Widths of the seven columns, each also the column's minimum.
inline constexpr int RESULT_COLUMN_WIDTHS[] = {30, 100, 70, 300, 120, 60, 80};

} // namespace velora
