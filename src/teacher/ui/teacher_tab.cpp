#include "app/ui/dictee_app.h"

#include "app/ui/theme.h"
#include "teacher/ui/results_table.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextEdit>
#include <QVBoxLayout>

namespace velora {

namespace {

// Inner panels stand out a shade from the tab's container.
const char* const PANEL_COLOR = "#333333";

// Shows each typed character as "*", whatever the platform's own mask; the style sheet's
// lineedit-password-character is not honoured by this Qt, a style hint is.
class StarMaskStyle final : public QProxyStyle {
public:
    StarMaskStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QLineEdit* make_masked_entry(QWidget* parent, const QString& name) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(name);
    auto* style = new StarMaskStyle();
    style->setParent(entry); // the entry does not own its style
    entry->setStyle(style);
    entry->setEchoMode(QLineEdit::Password);
    return entry;
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

void DicteeApp::_build_teacher_tab(QWidget* tab_frame) {
    QFrame* container = make_rounded_frame(tab_frame, 12);
    container->setObjectName(QStringLiteral("teacher_container"));
    tab_frame->layout()->addWidget(container);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);

    // Login panel: left side, as tall as the tab.
    login_panel = make_rounded_frame(container, 8, QString::fromLatin1(PANEL_COLOR));
    login_panel->setObjectName(QStringLiteral("login_panel"));
    login_panel->setFixedWidth(360);
    auto* login = new QVBoxLayout(login_panel);
    login->setContentsMargins(30, 24, 30, 24);
    login->setSpacing(10);
    login->addWidget(make_label(login_panel, QStringLiteral("Accès Professeur"), verdana(16, true)));
    login->addWidget(make_label(login_panel, QStringLiteral("Mot de passe :"), verdana(11)));
    teacher_password_entry = make_masked_entry(login_panel, QStringLiteral("teacher_password_entry"));
    teacher_password_entry->setFixedWidth(300);
    login->addWidget(teacher_password_entry);
    teacher_login_btn = new QPushButton(QStringLiteral("Connexion \U0001F511"), login_panel);
    teacher_login_btn->setObjectName(QStringLiteral("teacher_login_btn"));
    teacher_login_btn->setFixedWidth(300);
    connect(teacher_login_btn, &QPushButton::clicked, this, [this] { teacher_login(); });
    login->addWidget(teacher_login_btn);
    teacher_error_label = make_label(login_panel, QString(), verdana(11));
    teacher_error_label->setObjectName(QStringLiteral("teacher_error_label"));
    teacher_error_label->setWordWrap(true);
    set_tone(teacher_error_label, StatusTone::error);
    login->addWidget(teacher_error_label);
    login->addStretch(1);
    row->addWidget(login_panel, 0, Qt::AlignLeft);

    // Results panel: hidden until a login, then it fills the tab.
    results_panel = make_rounded_frame(container, 8, QString::fromLatin1(PANEL_COLOR));
    results_panel->setObjectName(QStringLiteral("results_panel"));
    auto* panel = new QVBoxLayout(results_panel);
    panel->setContentsMargins(14, 12, 14, 12);
    panel->setSpacing(8);
    panel->addWidget(
        make_label(results_panel, QStringLiteral("\U0001F4CA Tableau des Résultats Récents"), verdana(14, true)), 0,
        Qt::AlignLeft);

    QFrame* table_frame = make_rounded_frame(results_panel, 6, QStringLiteral("#2a2d2e"));
    table_frame->setObjectName(QStringLiteral("results_table_frame"));
    auto* table_layout = new QVBoxLayout(table_frame);
    table_layout->setContentsMargins(4, 4, 4, 4);
    auto* table = new ResultsTableView(table_frame);
    results_tree = table;
    results_tree->setObjectName(QStringLiteral("results_tree"));
    results_model = new ResultsTableModel(results_tree);
    results_tree->setModel(results_model);
    for (int i = 0; i < static_cast<int>(std::size(RESULT_COLUMN_WIDTHS)); ++i) {
        results_tree->horizontalHeader()->resizeSection(i, RESULT_COLUMN_WIDTHS[i]);
    }
    // Five rows in view under the headings.
    const int header_height = results_tree->horizontalHeader()->sizeHint().height();
    results_tree->setFixedHeight(header_height + 5 * results_tree->verticalHeader()->defaultSectionSize() +
                                 2 * results_tree->frameWidth());
    connect(results_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { display_detailed_result(); });
    table_layout->addWidget(results_tree);
    panel->addWidget(table_frame);

    panel->addWidget(make_label(results_panel, QStringLiteral("Détail de la Correction (Sélectionnez une ligne)"),
                                verdana(12, true)),
                     0, Qt::AlignLeft);
    detail_text = new QTextEdit(results_panel);
    detail_text->setObjectName(QStringLiteral("detail_text"));
    detail_text->setAcceptRichText(false);
    detail_text->setReadOnly(true);
    detail_text->setFixedHeight(140);
    detail_text->setFont(verdana(16));
    detail_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text->setPlainText(
        QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le texte de l'élève et la correction."));
    panel->addWidget(detail_text);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    reload_btn = new QPushButton(QStringLiteral("\U0001F504 Recharger"), results_panel);
    reload_btn->setObjectName(QStringLiteral("reload_btn"));
    connect(reload_btn, &QPushButton::clicked, this, [this] { load_results(); });
    export_btn = new QPushButton(QStringLiteral("\U0001F4E5 Export CSV"), results_panel);
    export_btn->setObjectName(QStringLiteral("export_btn"));
    connect(export_btn, &QPushButton::clicked, this, [this] { export_csv(); });
    logout_btn = new QPushButton(QStringLiteral("\U0001F6AA Déconnexion"), results_panel);
    logout_btn->setObjectName(QStringLiteral("logout_btn"));
    logout_btn->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0392B; color: white; }"
                                             "QPushButton:hover { background-color: #922B21; }"
                                             "QPushButton:disabled { background-color: #6E3B36; color: #B0B0B0; }"));
    connect(logout_btn, &QPushButton::clicked, this, [this] { teacher_logout(); });
    for (QPushButton* button : {reload_btn, export_btn, logout_btn}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    panel->addLayout(buttons);
    panel->addStretch(1);
    results_panel->hide();
    row->addWidget(results_panel, 1);

    // The settings tab moves these into its own form; until then they wait here, hidden.
    new_pass_entry = make_masked_entry(tab_frame, QStringLiteral("new_pass_entry"));
    confirm_pass_entry = make_masked_entry(tab_frame, QStringLiteral("confirm_pass_entry"));
    // Hidden, but not "explicitly" so: a layout that adopts them later shows them as it would any
    // new child, without having to know they were hidden here.
    for (QLineEdit* entry : {new_pass_entry, confirm_pass_entry}) {
        entry->hide();
        entry->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

} // namespace velora
