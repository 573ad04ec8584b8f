#include "teacher/ui/results_panel.h"

#include "app/french_errors.h"
#include "app/paths.h"
#include "app/ui/dialogs.h"
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "teacher/csv_export.h"
#include "teacher/result_views.h"
#include "teacher/ui/results_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace velora {

namespace {

// Inner panels stand out a shade from the tab's container.
const char* const PANEL_COLOR = "#333333";

QString initial_detail_text() {
    return QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le texte de l'élève et la correction.");
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

ResultsPanel::ResultsPanel(std::shared_ptr<const SharedContext> context, QWidget* parent)
    : RoundedFrame(parent, 8, QColor(QString::fromLatin1(PANEL_COLOR))), context_(std::move(context)) {
    setObjectName(QStringLiteral("results_panel"));
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(14, 12, 14, 12);
    panel->setSpacing(8);
    panel->addWidget(make_label(this, QStringLiteral("\U0001F4CA Tableau des Résultats Récents"), verdana(14, true)), 0,
                     Qt::AlignLeft);
    build_table();
    panel->addWidget(
        make_label(this, QStringLiteral("Détail de la Correction (Sélectionnez une ligne)"), verdana(12, true)), 0,
        Qt::AlignLeft);
    detail_text_ = new QTextEdit(this);
    detail_text_->setObjectName(QStringLiteral("detail_text"));
    detail_text_->setAcceptRichText(false);
    detail_text_->setReadOnly(true);
    detail_text_->setFixedHeight(140);
    detail_text_->setFont(verdana(16));
    detail_text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setPlainText(initial_detail_text());
    panel->addWidget(detail_text_);
    build_buttons();
    panel->addStretch(1);
}

void ResultsPanel::build_table() {
    QFrame* table_frame = make_rounded_frame(this, 6, QStringLiteral("#2a2d2e"));
    table_frame->setObjectName(QStringLiteral("results_table_frame"));
    auto* table_layout = new QVBoxLayout(table_frame);
    table_layout->setContentsMargins(4, 4, 4, 4);
    results_tree_ = new ResultsTableView(table_frame);
    results_tree_->setObjectName(QStringLiteral("results_tree"));
    results_model_ = new ResultsTableModel(results_tree_);
    results_tree_->setModel(results_model_);
    for (int i = 0; i < static_cast<int>(std::size(RESULT_COLUMN_WIDTHS)); ++i) {
        results_tree_->horizontalHeader()->resizeSection(i, RESULT_COLUMN_WIDTHS[i]);
    }
    // Five rows in view under the headings.
    const int header_height = results_tree_->horizontalHeader()->sizeHint().height();
    results_tree_->setFixedHeight(header_height + 5 * results_tree_->verticalHeader()->defaultSectionSize() +
                                  2 * results_tree_->frameWidth());
    connect(results_tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { display_detailed_result(); });
    table_layout->addWidget(results_tree_);
    layout()->addWidget(table_frame);
}

void ResultsPanel::build_buttons() {
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    reload_btn_ = new QPushButton(QStringLiteral("\U0001F504 Recharger"), this);
    reload_btn_->setObjectName(QStringLiteral("reload_btn"));
    connect(reload_btn_, &QPushButton::clicked, this, [this] { load_results(); });
    export_btn_ = new QPushButton(QStringLiteral("\U0001F4E5 Export CSV"), this);
    export_btn_->setObjectName(QStringLiteral("export_btn"));
    connect(export_btn_, &QPushButton::clicked, this, [this] { export_csv(); });
    export_errors_btn_ = new QPushButton(QStringLiteral("Exporter le détail des erreurs"), this);
    export_errors_btn_->setObjectName(QStringLiteral("export_errors_btn"));
    connect(export_errors_btn_, &QPushButton::clicked, this, [this] { export_error_details(); });
    logout_btn_ = new QPushButton(QStringLiteral("\U0001F6AA Déconnexion"), this);
    logout_btn_->setObjectName(QStringLiteral("logout_btn"));
    logout_btn_->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0392B; color: white; }"
                                              "QPushButton:hover { background-color: #922B21; }"
                                              "QPushButton:disabled { background-color: #6E3B36; color: #B0B0B0; }"));
    connect(logout_btn_, &QPushButton::clicked, this, [this] { Q_EMIT logout_requested(); });
    for (QPushButton* button : {reload_btn_, export_btn_, export_errors_btn_, logout_btn_}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

void ResultsPanel::clear() {
    // The model lets go of the rows before the map drops them.
    results_model_->clear();
    all_results_data_.clear();
}

void ResultsPanel::set_buttons_enabled(bool enabled) {
    for (QPushButton* button : {reload_btn_, export_btn_, export_errors_btn_, logout_btn_}) {
        button->setEnabled(enabled);
    }
}

void ResultsPanel::load_results() {
    Q_EMIT status_changed(QStringLiteral("Chargement des résultats de la base de données..."), false);
    std::vector<ResultRow> rows;
    try {
        rows = query_results(context_->database);
    } catch (const std::exception& e) {
        // The table and the map keep what the last load gave.
        std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
        Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats: ") + qs(french_failure(e)),
                              true);
        return;
    }
    // The model lets go of the old rows before the map drops them.
    results_model_->clear();
    all_results_data_.clear();
    std::vector<const ResultRow*> shown;
    shown.reserve(rows.size());
    for (ResultRow& row : rows) {
        const long long id = row.id;
        // Rows come newest first, so each one goes in front of the map: the hint makes it cheap.
        const auto it = all_results_data_.emplace_hint(all_results_data_.begin(), id, std::move(row));
        shown.push_back(&it->second);
    }
    const std::size_t count = shown.size();
    results_model_->set_rows(std::move(shown));
    Q_EMIT status_changed(QStringLiteral("Affichage de %1 résultats dans le tableau.").arg(count), false);
    detail_text_->setPlainText(initial_detail_text());
}

void ResultsPanel::display_detailed_result() {
    const QModelIndexList selected = results_tree_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    // The first selected row in table order, whichever was clicked first.
    const auto first = std::min_element(selected.begin(), selected.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const auto found = all_results_data_.find(results_model_->row_id(first->row()));
    if (found == all_results_data_.end()) {
        return;
    }
    detail_text_->setPlainText(QString::fromStdString(format_result_detail(found->second)));
}

void ResultsPanel::export_csv() {
    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (!chosen) {
        return;
    }
    try {
        // Rows go from the query to the file one at a time.
        export_results_csv(path_from_utf8(chosen->toStdString()), context_->database);
    } catch (const CsvExportError& e) {
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"), QString::fromUtf8(e.what()));
        Q_EMIT status_changed(QStringLiteral("Erreur export CSV."), true);
        return;
    } catch (const std::exception& e) {
        // The database could not be read: the chosen file is as it was, and the teacher is told why.
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"),
                                      QStringLiteral("Lecture des résultats impossible : ") + qs(french_failure(e)));
        return;
    }
    context_->dialogs->show_info(window(), QStringLiteral("Export"), QStringLiteral("Exporté: ") + *chosen);
    Q_EMIT status_changed(QStringLiteral("Export CSV réussi."), false);
}

void ResultsPanel::export_error_details() {
    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (!chosen) {
        return;
    }
    std::size_t count = 0;
    try {
        count = export_error_details_csv(path_from_utf8(chosen->toStdString()), context_->database);
    } catch (const CsvExportError& e) {
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"), QString::fromUtf8(e.what()));
        Q_EMIT status_changed(QStringLiteral("Erreur export CSV."), true);
        return;
    } catch (const std::exception& e) {
        // The database could not be read: the chosen file is as it was.
        std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"),
                                      QStringLiteral("Lecture des résultats impossible : ") + qs(french_failure(e)));
        return;
    }
    context_->dialogs->show_info(window(), QStringLiteral("Export"), QStringLiteral("Exporté: ") + *chosen);
    Q_EMIT status_changed(QStringLiteral("Export du détail des erreurs réussi (%1 %2).")
                              .arg(count)
                              .arg(count >= 2 ? QStringLiteral("erreurs") : QStringLiteral("erreur")),
                          false);
}

} // namespace velora
