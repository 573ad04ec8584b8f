#include "app/ui/dictee_app.h"

#include "app/french_errors.h"
#include "teacher/csv_export.h"
#include "teacher/result_views.h"
#include "teacher/ui/results_table.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>
#include <iostream>

namespace velora {

namespace {

QString initial_detail_text() {
    return QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le texte de l'élève et la correction.");
}

} // namespace

void DicteeApp::load_results() {
    set_status(QStringLiteral("Chargement des résultats de la base de données..."));
    std::vector<ResultRow> rows;
    try {
        rows = query_results(paths().db_path);
    } catch (const std::exception& e) {
        // The table and the map keep what the last load gave.
        std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
        set_status(QStringLiteral("Erreur lors du chargement des résultats: ") +
                       QString::fromStdString(french_failure(e)),
                   true);
        return;
    }
    // The model lets go of the old rows before the map drops them.
    results_model->clear();
    all_results_data.clear();
    std::vector<const ResultRow*> shown;
    shown.reserve(rows.size());
    for (ResultRow& row : rows) {
        const long long id = row.id;
        // Rows come newest first, so each one goes in front of the map: the hint makes it cheap.
        const auto it = all_results_data.emplace_hint(all_results_data.begin(), id, std::move(row));
        shown.push_back(&it->second);
    }
    const std::size_t count = shown.size();
    results_model->set_rows(std::move(shown));
    set_status(QStringLiteral("Affichage de %1 résultats dans le tableau.").arg(count));
    detail_text->setPlainText(initial_detail_text());
}

void DicteeApp::display_detailed_result() {
    const QModelIndexList selected = results_tree->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    // The first selected row in table order, whichever was clicked first.
    const auto first = std::min_element(selected.begin(), selected.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const auto found = all_results_data.find(results_model->row_id(first->row()));
    if (found == all_results_data.end()) {
        return;
    }
    detail_text->setPlainText(QString::fromStdString(format_result_detail(found->second)));
}

void DicteeApp::export_csv() {
    const std::optional<QString> chosen =
        dialogs().ask_save_file(this, SaveFileRequest{QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (!chosen) {
        return;
    }
    std::vector<ResultRow> rows;
    try {
        rows = query_results(paths().db_path);
    } catch (const std::exception& e) {
        // Nothing written, nothing changed: the teacher is told why.
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        dialogs().show_error(this, QStringLiteral("Erreur export"),
                             QStringLiteral("Lecture des résultats impossible : ") +
                                 QString::fromStdString(french_failure(e)));
        return;
    }
    try {
        export_results_csv(path_from_utf8(chosen->toStdString()), rows);
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        dialogs().show_error(this, QStringLiteral("Erreur export"), QString::fromUtf8(e.what()));
        set_status(QStringLiteral("Erreur export CSV."), true);
        return;
    }
    dialogs().show_info(this, QStringLiteral("Export"), QStringLiteral("Exporté: ") + *chosen);
    set_status(QStringLiteral("Export CSV réussi."));
}

} // namespace velora
