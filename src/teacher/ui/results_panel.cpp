#include "teacher/ui/results_panel.h"

#include "base/french_errors.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "correction/ui/correction_view.h"
#include "dictation/live_settings.h"
#include "teacher/csv_export.h"
#include "teacher/pdf/pupil_report_pdf.h"
#include "teacher/pupil_report.h"
#include "teacher/result_dates.h"
#include "teacher/result_detail.h"
#include "teacher/result_views.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/progress_view.h"
#include "teacher/ui/results_table.h"
#include "text/utf8.h"

#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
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

// The date the period filters show for "no limit".
const QDate NO_DATE(2000, 1, 1);

// Where files for the teacher are offered first: the documents folder, else the home folder.
QString documents_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// The CSV dialog's two file types: what the table shows, or every result.
QString csv_export_filters() {
    return QStringLiteral("CSV – résultats affichés (*.csv);;CSV – tous les résultats (*.csv)");
}

QString no_pupil_text() {
    return QStringLiteral("Double-cliquez sur un résultat, ou tapez un prénom dans le filtre « Élève », pour voir "
                          "la progression de l’élève.");
}

QString no_class_chosen_text() {
    return QStringLiteral("Choisissez une classe dans le filtre pour voir sa synthèse.");
}

QString no_class_text() {
    return QStringLiteral("(sans classe)");
}

QString loading_text() {
    return QStringLiteral("Chargement des résultats…");
}

QString loading_detail_text() {
    return QStringLiteral("Chargement du résultat…");
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

ResultsPanel::ResultsPanel(std::shared_ptr<const SharedContext> context, QWidget* parent)
    : RoundedFrame(parent, 8, QColor(QString::fromLatin1(PANEL_COLOR))), context_(std::move(context)),
      source_(local_results_source(context_->database, context_->config.results.poste)), requests_(context_->poster) {
    setObjectName(QStringLiteral("results_panel"));
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(14, 12, 14, 12);
    panel->setSpacing(8);
    panel->addWidget(make_label(this, QStringLiteral("\U0001F4CA Tableau des Résultats Récents"), verdana(14, true)), 0,
                     Qt::AlignLeft);
    build_filter_bar();
    // The detail is at least as tall as the table to begin with; the teacher moves the line.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("results_splitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(build_table());
    // Under the table: the selected result, a pupil's progress, the class's view.
    detail_tabs_ = new QTabWidget(this);
    detail_tabs_->setObjectName(QStringLiteral("detail_tabs"));
    detail_tabs_->addTab(build_detail(), QStringLiteral("Détail"));
    connect(detail_tabs_, &QTabWidget::currentChanged, this, [this] {
        if (class_view_ != nullptr && detail_tabs_->currentWidget() == class_view_) {
            show_class_view();
        }
    });
    splitter_->addWidget(detail_tabs_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({1000, 1500});
    panel->addWidget(splitter_, 1);
    build_buttons();
}

void ResultsPanel::build_filter_bar() {
    auto* bar = new QHBoxLayout();
    bar->setSpacing(4);
    class_filter_ = new QComboBox(this);
    class_filter_->setObjectName(QStringLiteral("class_filter"));
    class_filter_->setMinimumWidth(150);
    class_filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dictation_filter_ = new QComboBox(this);
    dictation_filter_->setObjectName(QStringLiteral("dictation_filter"));
    dictation_filter_->setMinimumWidth(130);
    dictation_filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Offered while the results server's rows are shown; the bar then still fits the window's
    // width, its menus narrower rather than drawn over each other.
    poste_filter_ = new QComboBox(this);
    poste_filter_->setObjectName(QStringLiteral("poste_filter"));
    poste_filter_->setMinimumWidth(120);
    poste_filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    poste_filter_->hide();
    pupil_filter_ = new QLineEdit(this);
    pupil_filter_->setObjectName(QStringLiteral("pupil_filter"));
    pupil_filter_->setPlaceholderText(QStringLiteral("Élève"));
    pupil_filter_->setClearButtonEnabled(true);
    pupil_filter_->setFixedWidth(120);
    const auto make_date = [this](const char* name) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setMinimumDate(NO_DATE);
        edit->setSpecialValueText(QStringLiteral("—"));
        edit->setDate(NO_DATE);
        edit->setFixedWidth(104);
        return edit;
    };
    from_filter_ = make_date("from_filter");
    to_filter_ = make_date("to_filter");
    score_filter_ = new QSpinBox(this);
    score_filter_->setObjectName(QStringLiteral("score_filter"));
    score_filter_->setRange(0, 101);
    score_filter_->setSpecialValueText(QStringLiteral("—"));
    score_filter_->setSuffix(QStringLiteral(" %"));
    score_filter_->setFixedWidth(80);
    clear_filters_btn_ = new QPushButton(QStringLiteral("Effacer les filtres"), this);
    clear_filters_btn_->setObjectName(QStringLiteral("clear_filters_btn"));

    bar->addWidget(class_filter_);
    bar->addWidget(dictation_filter_, 1);
    bar->addWidget(poste_filter_);
    bar->addWidget(pupil_filter_);
    bar->addWidget(make_label(this, QStringLiteral("du"), verdana(10)));
    bar->addWidget(from_filter_);
    bar->addWidget(make_label(this, QStringLiteral("au"), verdana(10)));
    bar->addWidget(to_filter_);
    bar->addWidget(make_label(this, QStringLiteral("score sous"), verdana(10)));
    bar->addWidget(score_filter_);
    bar->addWidget(clear_filters_btn_);
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);

    count_label_ = make_label(this, QString(), verdana(10));
    count_label_->setObjectName(QStringLiteral("results_count_label"));
    static_cast<QVBoxLayout*>(layout())->addWidget(count_label_);
    server_notice_ = make_label(this, qs(std::string(SERVER_UNREACHABLE_NOTICE)), verdana(10, true));
    server_notice_->setObjectName(QStringLiteral("server_notice"));
    set_text_color(server_notice_, tone_color(StatusTone::error).name());
    server_notice_->hide();
    static_cast<QVBoxLayout*>(layout())->addWidget(server_notice_);

    // Typing a name waits for a pause, so each key does not query again.
    pupil_typing_ = new QTimer(this);
    pupil_typing_->setSingleShot(true);
    pupil_typing_->setInterval(250);
    connect(pupil_typing_, &QTimer::timeout, this, [this] { apply_filters(); });
    connect(pupil_filter_, &QLineEdit::textEdited, this, [this] { pupil_typing_->start(); });
    connect(pupil_filter_, &QLineEdit::returnPressed, this, [this] { apply_filters(); });
    connect(class_filter_, &QComboBox::activated, this, [this] { apply_filters(); });
    connect(dictation_filter_, &QComboBox::activated, this, [this] { apply_filters(); });
    connect(poste_filter_, &QComboBox::activated, this, [this] { apply_filters(); });
    connect(from_filter_, &QDateEdit::dateChanged, this, [this] { apply_filters(); });
    connect(to_filter_, &QDateEdit::dateChanged, this, [this] { apply_filters(); });
    connect(score_filter_, &QSpinBox::valueChanged, this, [this] { apply_filters(); });
    connect(clear_filters_btn_, &QPushButton::clicked, this, [this] { clear_filters(); });
    reload_menus();
}

QWidget* ResultsPanel::build_table() {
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
    // At least five rows in view under the headings.
    const int header_height = results_tree_->horizontalHeader()->sizeHint().height();
    results_tree_->setMinimumHeight(header_height + 5 * results_tree_->verticalHeader()->defaultSectionSize() +
                                    2 * results_tree_->frameWidth());
    connect(results_tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        display_detailed_result();
        update_delete_button();
    });
    connect(results_tree_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { show_progress(results_model_->row_student(index.row())); });
    connect(results_model_, &ResultsTableModel::sort_requested, this, [this](ResultColumn column, bool descending) {
        if (column == query_.sort && descending == query_.descending) {
            return;
        }
        query_.sort = column;
        query_.descending = descending;
        if (buttons_enabled_) {
            show_rows();
        }
    });
    results_tree_->setSortingEnabled(true);
    table_layout->addWidget(results_tree_);
    return table_frame;
}

QWidget* ResultsPanel::build_detail() {
    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("results_detail"));
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        make_label(detail, QStringLiteral("Détail de la Correction (Sélectionnez une ligne)"), verdana(12, true)), 0,
        Qt::AlignLeft);
    // The pupil's text alone (or the invitation to select a row), or the coloured correction.
    detail_stack_ = new QStackedWidget(detail);
    detail_stack_->setObjectName(QStringLiteral("detail_stack"));
    detail_text_ = new QTextEdit(detail_stack_);
    detail_text_->setObjectName(QStringLiteral("detail_text"));
    detail_text_->setAcceptRichText(false);
    detail_text_->setReadOnly(true);
    detail_text_->setMinimumHeight(140);
    detail_text_->setFont(verdana(16));
    detail_text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setPlainText(initial_detail_text());
    detail_stack_->addWidget(detail_text_);

    // The correction keeps its own height and scrolls as a whole when the panel is short.
    detail_correction_page_ = new QScrollArea(detail_stack_);
    detail_correction_page_->setObjectName(QStringLiteral("detail_correction_page"));
    detail_correction_page_->setWidgetResizable(true);
    detail_correction_page_->setFrameShape(QFrame::NoFrame);
    auto* corrected = new QWidget(detail_correction_page_);
    auto* corrected_column = new QVBoxLayout(corrected);
    corrected_column->setContentsMargins(0, 0, 0, 0);
    corrected_column->setSpacing(4);
    detail_header_ = make_label(corrected, QString(), verdana(11, true));
    detail_header_->setObjectName(QStringLiteral("detail_header"));
    detail_header_->setTextFormat(Qt::PlainText);
    detail_header_->setWordWrap(true);
    corrected_column->addWidget(detail_header_);
    detail_correction_ = new CorrectionView(corrected);
    detail_correction_->setObjectName(QStringLiteral("detail_correction"));
    detail_correction_->setMinimumHeight(420);
    corrected_column->addWidget(detail_correction_, 1);
    detail_correction_page_->setWidget(corrected);
    detail_stack_->addWidget(detail_correction_page_);
    column->addWidget(detail_stack_, 1);
    return detail;
}

void ResultsPanel::show_initial_detail() {
    requests_.drop(Channel::detail); // for a row the table may no longer show
    detail_text_->setPlainText(initial_detail_text());
    detail_correction_->clear();
    detail_stack_->setCurrentWidget(detail_text_);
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
    report_btn_ = new QPushButton(QStringLiteral("\U0001F4C4 Bilan PDF"), this);
    report_btn_->setObjectName(QStringLiteral("report_btn"));
    report_btn_->setToolTip(QStringLiteral("Bilan de l’élève de la ligne choisie (ou du prénom filtré)"));
    connect(report_btn_, &QPushButton::clicked, this, [this] { export_report(); });
    delete_btn_ = new QPushButton(QStringLiteral("\U0001F5D1 Supprimer"), this);
    delete_btn_->setObjectName(QStringLiteral("delete_btn"));
    connect(delete_btn_, &QPushButton::clicked, this, [this] { delete_selected(); });
    logout_btn_ = new QPushButton(QStringLiteral("\U0001F6AA Déconnexion"), this);
    logout_btn_->setObjectName(QStringLiteral("logout_btn"));
    logout_btn_->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0392B; color: white; }"
                                              "QPushButton:hover { background-color: #922B21; }"
                                              "QPushButton:disabled { background-color: #6E3B36; color: #B0B0B0; }"));
    connect(logout_btn_, &QPushButton::clicked, this, [this] { Q_EMIT logout_requested(); });
    for (QPushButton* button : {reload_btn_, export_btn_, export_errors_btn_, report_btn_, delete_btn_, logout_btn_}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

void ResultsPanel::clear() {
    results_model_->clear();
}

void ResultsPanel::set_buttons_enabled(bool enabled) {
    buttons_enabled_ = enabled;
    if (!enabled) {
        // Logged out: what the server still sends is for nobody.
        requests_.drop_all();
        show_table_loading(false);
    }
    update_buttons();
}

void ResultsPanel::update_buttons() {
    for (QPushButton* button : {reload_btn_, logout_btn_}) {
        button->setEnabled(buttons_enabled_);
    }
    // One export of each kind at a time: a second would race the first for the same file.
    export_btn_->setEnabled(buttons_enabled_ && !requests_.waiting(Channel::results_csv));
    export_errors_btn_->setEnabled(buttons_enabled_ && !requests_.waiting(Channel::errors_csv));
    report_btn_->setEnabled(buttons_enabled_ && !requests_.waiting(Channel::report));
    update_delete_button();
}

void ResultsPanel::update_delete_button() {
    // The server's results are not deleted from a PC: its account may only add and read.
    delete_btn_->setEnabled(buttons_enabled_ && !source_->is_server() &&
                            results_tree_->selectionModel()->hasSelection());
}

// This PC's choices, before any login.
void ResultsPanel::reload_menus() {
    ResultChoices choices;
    try {
        choices = source_->choices();
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
    }
    refill_menus(choices);
}

// The menus offer what is stored; a choice made before stays chosen while it is still offered.
void ResultsPanel::refill_menus(const ResultChoices& choices) {
    const auto refill = [](QComboBox* menu, const QString& all, const std::vector<std::string>& values,
                           bool name_empty) {
        const QVariant chosen = menu->currentData();
        const QSignalBlocker quiet(menu);
        menu->clear();
        menu->addItem(all);
        for (const std::string& value : values) {
            menu->addItem(value.empty() && name_empty ? no_class_text() : qs(value), qs(value));
            menu->setItemData(menu->count() - 1, qs(value), Qt::ToolTipRole);
        }
        const int index = chosen.isValid() ? menu->findData(chosen) : 0;
        menu->setCurrentIndex(index < 0 ? 0 : index);
    };
    refill(class_filter_, QStringLiteral("Toutes les classes"), choices.classes, true);
    refill(dictation_filter_, QStringLiteral("Toutes les dictées"), choices.dictations, false);
    refill(poste_filter_, QStringLiteral("Tous les postes"), choices.postes, false);
}

ResultFilter ResultsPanel::filter_from_bar() const {
    ResultFilter filter;
    if (class_filter_->currentIndex() > 0) {
        filter.cls = class_filter_->currentData().toString().toStdString();
    }
    if (dictation_filter_->currentIndex() > 0) {
        filter.dictation = dictation_filter_->currentData().toString().toStdString();
    }
    if (source_->is_server() && poste_filter_->currentIndex() > 0) {
        filter.poste = poste_filter_->currentData().toString().toStdString();
    }
    filter.pupil = pupil_filter_->text().trimmed().toStdString();
    const auto day_of = [](const QDateEdit* edit) {
        return edit->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    };
    if (from_filter_->date() > NO_DATE) {
        filter.since_utc = local_day_start_utc(day_of(from_filter_));
    }
    if (to_filter_->date() > NO_DATE) {
        filter.before_utc = local_day_start_utc(day_of(to_filter_), 1);
    }
    if (score_filter_->value() > 0) {
        filter.score_below = score_filter_->value();
    }
    return filter;
}

void ResultsPanel::show_count(std::size_t shown) {
    const QString text = shown == 0 && query_.filter != ResultFilter{}
                             ? QStringLiteral("Aucun résultat pour ces filtres.")
                             : QStringLiteral("Affichage de %1/%2 résultats.").arg(shown).arg(stored_count_);
    count_label_->setText(text);
    Q_EMIT status_changed(text, false);
}

void ResultsPanel::show_rows(bool with_menus, std::function<void()> shown) {
    struct Read {
        std::optional<ResultChoices> choices;
        std::int64_t count = 0;
        ResultsTableModel::Rows rows;
    };
    if (source_->is_server()) {
        show_table_loading(true);
    }
    // The new rows are gathered beside the old ones, which the table shows until the swap.
    read_source(
        Channel::table,
        [this, with_menus, asked = query_, shown = std::move(shown)](const ResultsSource& source) {
            auto read = std::make_shared<Read>();
            if (with_menus) {
                read->choices = source.choices();
            }
            read->count = source.count();
            source.for_each_summary(asked, [&read](const ResultSummary& row) { read->rows.add(row); });
            return [this, with_menus, asked, shown, read] {
                show_table_loading(false);
                if (with_menus) {
                    refill_menus(*read->choices);
                    // A choice the menus no longer offer is no longer asked.
                    const ResultFilter filter = filter_from_bar();
                    if (filter != asked.filter) {
                        query_.filter = filter;
                        show_rows(false, shown);
                        return;
                    }
                }
                stored_count_ = read->count;
                const std::size_t count = read->rows.size();
                const std::optional<std::string> one_pupil =
                    !asked.filter.pupil.empty() && count > 0 ? read->rows.single_student() : std::nullopt;
                results_model_->set_rows(std::move(read->rows));
                show_count(count);
                show_initial_detail();
                update_delete_button();
                // A pupil filter that names one pupil shows that pupil's progress.
                if (one_pupil) {
                    show_progress(*one_pupil);
                }
                if (class_view_ != nullptr && detail_tabs_->currentWidget() == class_view_) {
                    show_class_view();
                }
                if (shown) {
                    shown();
                }
            };
        },
        [this](const std::exception& e) {
            // The table keeps what the last load gave.
            show_table_loading(false);
            std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
            Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats: ") + qs(french_failure(e)),
                                  true);
        });
}

void ResultsPanel::show_table_loading(bool loading) {
    if (loading == table_loading_) {
        return;
    }
    table_loading_ = loading;
    if (loading) {
        count_before_loading_ = count_label_->text();
        count_label_->setText(loading_text());
        results_tree_->viewport()->setCursor(Qt::BusyCursor);
    } else {
        // The rows that come next say their own count; until then, the one of the rows shown.
        count_label_->setText(count_before_loading_);
        results_tree_->viewport()->unsetCursor();
    }
}

void ResultsPanel::read_source(Channel channel, std::function<SourceRequests::Answer(const ResultsSource&)> read,
                               std::function<void(const std::exception&)> failed, AfterFallback after) {
    const std::shared_ptr<const ResultsSource> source = source_;
    requests_.ask(
        channel, source->is_server(),
        [this, source, read]() -> SourceRequests::Answer {
            SourceRequests::Answer answer = read(*source);
            return [this, answer = std::move(answer)] {
                update_buttons();
                answer();
            };
        },
        [this, channel, source, read, failed, after](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const ResultsServerError& e) {
                if (!source->is_server()) {
                    failed(e);
                    return;
                }
                // An export's failure may come after this PC's results already stand in.
                if (source == source_) {
                    fall_back_to_this_pc(e);
                }
                if (after == AfterFallback::tell) {
                    failed(e);
                } else if (after == AfterFallback::ask_again) {
                    read_source(channel, read, failed, AfterFallback::nothing);
                }
            } catch (const std::exception& e) {
                failed(e);
            }
            update_buttons();
        });
    update_buttons();
}

void ResultsPanel::fall_back_to_this_pc(const ResultsServerError& e) {
    use_source(
        {local_results_source(context_->database, context_->config.results.poste), true, e.what(), e.diagnostic()});
    load_from_source();
}

// The charts are made at the first load, not with the window: a pupil's start never waits for them.
void ResultsPanel::ensure_chart_views() {
    if (progress_view_ != nullptr) {
        return;
    }
    progress_view_ = new ProgressView(detail_tabs_);
    progress_view_->show_message(no_pupil_text());
    detail_tabs_->addTab(progress_view_, QStringLiteral("Progression"));
    class_view_ = new ClassView(detail_tabs_);
    class_view_->show_message(no_class_chosen_text());
    detail_tabs_->addTab(class_view_, QStringLiteral("Classe"));
}

void ResultsPanel::show_progress(const std::string& pupil) {
    if (pupil.empty()) {
        return;
    }
    ensure_chart_views();
    if (source_->is_server()) {
        progress_view_->show_message(loading_text());
        detail_tabs_->setCurrentWidget(progress_view_);
    }
    read_source(
        Channel::progress,
        [this, pupil](const ResultsSource& source) {
            auto report = std::make_shared<std::optional<PupilReport>>(build_pupil_report(source, pupil));
            return [this, pupil, report] {
                if (*report) {
                    progress_view_->show_pupil(**report);
                } else {
                    progress_view_->show_message(qs(no_results_for_pupil(pupil)));
                }
                detail_tabs_->setCurrentWidget(progress_view_);
            };
        },
        [this](const std::exception& e) {
            progress_view_->show_message(no_pupil_text());
            std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
            Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats: ") + qs(french_failure(e)),
                                  true);
        },
        AfterFallback::ask_again);
}

void ResultsPanel::show_class_view() {
    ensure_chart_views();
    if (!query_.filter.cls) {
        class_view_->show_message(no_class_chosen_text());
        return;
    }
    // The class's results as the other filters narrow them, whichever pupil is typed.
    ResultFilter filter = query_.filter;
    filter.pupil.clear();
    filter.pupil_whole = false;
    const QString name = query_.filter.cls->empty() ? no_class_text() : qs(*query_.filter.cls);
    if (source_->is_server()) {
        class_view_->show_message(loading_text());
    }
    read_source(
        Channel::class_view,
        [this, filter, name](const ResultsSource& source) {
            auto summary = std::make_shared<const ClassSummary>(build_class_summary(source, filter));
            return [this, name, summary] {
                if (summary->result_count == 0) {
                    class_view_->show_message(QStringLiteral("Classe %1 : aucun résultat pour ces filtres.").arg(name));
                    return;
                }
                class_view_->show_summary(*summary,
                                          QStringLiteral("Classe %1 : %2 résultat%3")
                                              .arg(name)
                                              .arg(summary->result_count)
                                              .arg(summary->result_count >= 2 ? QStringLiteral("s") : QString()));
            };
        },
        [this](const std::exception& e) {
            class_view_->show_message(no_class_chosen_text());
            std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
            Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats: ") + qs(french_failure(e)),
                                  true);
        });
}

void ResultsPanel::load_results() {
    ensure_chart_views();
    Q_EMIT status_changed(QStringLiteral("Chargement des résultats de la base de données..."), false);
    if (context_->config.results.server.empty()) {
        load_from_source();
        return;
    }
    open_source_then_load();
}

void ResultsPanel::open_source_then_load() {
    show_table_loading(true);
    requests_.ask(
        Channel::table, true,
        [this, config = context_->config.results, database = context_->database,
         timeout = context_->results_server_timeout]() -> SourceRequests::Answer {
            auto opened = std::make_shared<const TeacherSource>(open_teacher_source(config, database, timeout));
            return [this, opened] {
                use_source(*opened);
                load_from_source();
            };
        },
        [this](std::exception_ptr) {
            // open_teacher_source never throws; only a thread that could not start comes here.
            show_table_loading(false);
            Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats."), true);
        });
}

// The Poste column and filter with the server's rows; the notice when this PC's stand in.
void ResultsPanel::use_source(const TeacherSource& opened) {
    // What the other source still sends is not for this one's views; an export, a report still
    // end as asked.
    for (const Channel view : {Channel::table, Channel::detail, Channel::progress, Channel::class_view}) {
        requests_.drop(view);
    }
    show_table_loading(false);
    source_ = opened.source;
    if (opened.server_unreachable) {
        std::cerr << opened.diagnostic << std::endl;
    }
    server_notice_->setToolTip(qs(opened.failure));
    server_notice_->setVisible(opened.server_unreachable);
    poste_filter_->setVisible(source_->is_server());
    // The Poste menu's room comes from the class menu's.
    class_filter_->setMinimumWidth(source_->is_server() ? 130 : 150);
    results_model_->set_show_poste(source_->is_server());
    results_tree_->horizontalHeader()->resizeSection(POSTE_COLUMN, POSTE_COLUMN_WIDTH);
}

void ResultsPanel::load_from_source() {
    query_.filter = filter_from_bar();
    show_rows(true, [this] {
        if (!server_notice_->isHidden()) {
            Q_EMIT status_changed(qs(std::string(SERVER_UNREACHABLE_NOTICE)), true);
        }
    });
}

void ResultsPanel::apply_filters() {
    pupil_typing_->stop();
    const ResultFilter filter = filter_from_bar();
    if (filter == query_.filter) {
        return;
    }
    query_.filter = filter;
    show_rows();
}

void ResultsPanel::clear_filters() {
    {
        const QSignalBlocker a(class_filter_), b(dictation_filter_), c(pupil_filter_), d(from_filter_), e(to_filter_),
            f(score_filter_), g(poste_filter_);
        class_filter_->setCurrentIndex(0);
        dictation_filter_->setCurrentIndex(0);
        poste_filter_->setCurrentIndex(0);
        pupil_filter_->clear();
        from_filter_->setDate(NO_DATE);
        to_filter_->setDate(NO_DATE);
        score_filter_->setValue(0);
    }
    apply_filters();
}

std::vector<long long> ResultsPanel::selected_ids() const {
    QModelIndexList selected = results_tree_->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<long long> ids;
    ids.reserve(static_cast<std::size_t>(selected.size()));
    for (const QModelIndex& index : selected) {
        ids.push_back(results_model_->row_id(index.row()));
    }
    return ids;
}

void ResultsPanel::display_detailed_result() {
    const std::vector<long long> ids = selected_ids();
    if (ids.empty()) {
        requests_.drop(Channel::detail);
        return;
    }
    if (source_->is_server()) {
        detail_text_->setPlainText(loading_detail_text());
        detail_stack_->setCurrentWidget(detail_text_);
    }
    // The first selected row in table order, whichever was clicked first; its texts are read now.
    read_source(
        Channel::detail,
        [this, id = ids.front()](const ResultsSource& source) {
            auto detail = std::make_shared<const std::optional<ResultDetail>>(source.find(id));
            return [this, detail] {
                if (*detail) {
                    show_detail(**detail);
                } else if (detail_text_->toPlainText() == loading_detail_text()) {
                    show_initial_detail(); // gone from the server meanwhile
                }
            };
        },
        [this](const std::exception& e) {
            if (detail_text_->toPlainText() == loading_detail_text()) {
                show_initial_detail();
            }
            std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
            Q_EMIT status_changed(QStringLiteral("Erreur lors de la lecture du résultat : ") + qs(french_failure(e)),
                                  true);
        });
}

void ResultsPanel::show_detail(const ResultDetail& detail) {
    // As the pupil saw it, when the text it was corrected against is known; else the text alone.
    std::optional<CorrectionReport> report;
    try {
        report = stored_correction(detail, context_->paths.dictees_dir, context_->live_settings->lang_code());
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR CORRECTION] " << e.what() << std::endl;
    }
    if (!report) {
        detail_text_->setPlainText(QString::fromStdString(format_result_detail(detail.row)));
        detail_stack_->setCurrentWidget(detail_text_);
        return;
    }
    std::string header = format_result_header(detail.row);
    if (!detail.errors.empty()) {
        header += "Erreurs enregistrées : " + categories_line(count_categories(detail.errors));
    }
    detail_header_->setText(qs(trim_white_space(header)));
    detail_correction_->show_report(*report, *reference_of(detail, context_->paths.dictees_dir));
    detail_stack_->setCurrentWidget(detail_correction_page_);
}

void ResultsPanel::delete_selected() {
    const std::vector<long long> ids = selected_ids();
    if (ids.empty() || !context_->teacher_access->is_open()) {
        return;
    }
    const QString question = ids.size() == 1 ? QStringLiteral("Supprimer 1 résultat ?")
                                             : QStringLiteral("Supprimer %1 résultats ?").arg(ids.size());
    if (!context_->dialogs->ask_yes_no(window(), QStringLiteral("Supprimer"), question)) {
        return;
    }
    std::size_t deleted = 0;
    try {
        deleted = source_->delete_results(ids);
    } catch (const std::exception& e) {
        // Nothing was deleted: the deletion is one transaction.
        std::cerr << "[ERREUR SUPPRESSION] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur suppression"),
                                      QStringLiteral("Aucun résultat supprimé : ") + qs(french_failure(e)));
        return;
    }
    show_rows(true, [this, deleted] {
        Q_EMIT status_changed(deleted == 1 ? QStringLiteral("1 résultat supprimé.")
                                           : QStringLiteral("%1 résultats supprimés.").arg(deleted),
                              false);
    });
}

std::string ResultsPanel::chosen_pupil() const {
    const std::vector<long long> ids = selected_ids();
    if (!ids.empty()) {
        QModelIndexList rows = results_tree_->selectionModel()->selectedRows();
        const auto first = std::min_element(
            rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        return results_model_->row_student(first->row());
    }
    return trim_white_space(pupil_filter_->text().toStdString());
}

void ResultsPanel::export_report() {
    const std::string pupil = chosen_pupil();
    if (pupil.empty()) {
        context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"),
                                     QStringLiteral("Sélectionnez un résultat de l’élève, ou tapez son prénom dans "
                                                    "le filtre « Élève »."));
        return;
    }
    if (source_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Lecture des résultats de %1 pour le bilan…").arg(qs(pupil)), false);
    }
    read_source(
        Channel::report,
        [this, pupil](const ResultsSource& source) {
            auto report = std::make_shared<const std::optional<PupilReport>>(build_pupil_report(source, pupil));
            return [this, pupil, report] {
                if (!*report) {
                    context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"),
                                                 qs(no_results_for_pupil(pupil)));
                    return;
                }
                write_report(**report);
            };
        },
        [this](const std::exception& e) {
            std::cerr << "[ERREUR BILAN] " << e.what() << std::endl;
            context_->dialogs->show_error(window(), QStringLiteral("Erreur bilan"),
                                          QStringLiteral("Lecture des résultats impossible : ") +
                                              qs(french_failure(e)));
        },
        AfterFallback::tell);
}

void ResultsPanel::write_report(const PupilReport& report) {
    const QString proposed =
        QDir(documents_folder())
            .filePath(QStringLiteral("bilan_%1_%2.pdf")
                          .arg(qs(report.name)
                                   .replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_")),
                               qs(local_today())));
    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"), proposed});
    if (!chosen) {
        return;
    }
    try {
        write_pupil_report_pdf(report, path_from_utf8(chosen->toStdString()));
    } catch (const ReportWriteError& e) {
        std::cerr << "[ERREUR BILAN] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur bilan"), QString::fromUtf8(e.what()));
        Q_EMIT status_changed(QStringLiteral("Erreur bilan PDF."), true);
        return;
    }
    context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"), QStringLiteral("Bilan écrit : ") + *chosen);
    Q_EMIT status_changed(QStringLiteral("Bilan PDF de %1 enregistré.").arg(qs(report.name)), false);
}

void ResultsPanel::export_csv() {
    // The teacher chooses in the dialog: the rows the table shows (filtered, in its order) or all.
    const std::optional<SaveFileChoice> chosen = context_->dialogs->ask_save_file_choice(
        window(),
        SaveFileRequest{QStringLiteral("csv"), csv_export_filters(),
                        QDir(documents_folder()).filePath(QStringLiteral("resultats_%1.csv").arg(qs(local_today())))});
    if (!chosen) {
        return;
    }
    const bool shown_only = chosen->filter_index == 0;
    if (source_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Export CSV en cours…"), false);
    }
    // Rows go from the query to the file one at a time; the file is whole or left as it was.
    read_source(
        Channel::results_csv,
        [this, shown_only, shown = query_, path = chosen->path.toStdString()](const ResultsSource& source) {
            export_results_csv(path_from_utf8(path), [&](const std::function<void(const ResultRow&)>& row) {
                if (shown_only) {
                    source.for_each_detail(shown, [&row](const ResultDetail& d) { row(d.row); });
                } else {
                    source.for_each_row(row);
                }
            });
            return [this, path] {
                context_->dialogs->show_info(window(), QStringLiteral("Export"),
                                             QStringLiteral("Exporté: ") + qs(path));
                Q_EMIT status_changed(QStringLiteral("Export CSV réussi."), false);
            };
        },
        [this](const std::exception& e) { tell_export_failure(e); }, AfterFallback::tell);
}

void ResultsPanel::tell_export_failure(const std::exception& e) {
    std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
    if (dynamic_cast<const CsvExportError*>(&e) != nullptr) {
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"), QString::fromUtf8(e.what()));
        Q_EMIT status_changed(QStringLiteral("Erreur export CSV."), true);
        return;
    }
    // The results could not be read: the chosen file is as it was, and the teacher is told why.
    context_->dialogs->show_error(window(), QStringLiteral("Erreur export"),
                                  QStringLiteral("Lecture des résultats impossible : ") + qs(french_failure(e)));
}

void ResultsPanel::export_error_details() {
    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (!chosen) {
        return;
    }
    if (source_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Export du détail des erreurs en cours…"), false);
    }
    read_source(
        Channel::errors_csv,
        [this, path = chosen->toStdString()](const ResultsSource& source) {
            const std::size_t count = export_error_details_csv(
                path_from_utf8(path),
                [&source](const std::function<void(const ResultErrorRow&)>& row) { source.for_each_error(row); });
            return [this, path, count] {
                context_->dialogs->show_info(window(), QStringLiteral("Export"),
                                             QStringLiteral("Exporté: ") + qs(path));
                Q_EMIT status_changed(QStringLiteral("Export du détail des erreurs réussi (%1 %2).")
                                          .arg(count)
                                          .arg(count >= 2 ? QStringLiteral("erreurs") : QStringLiteral("erreur")),
                                      false);
            };
        },
        [this](const std::exception& e) { tell_export_failure(e); }, AfterFallback::tell);
}

} // namespace velora
