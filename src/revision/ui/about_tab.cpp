/*
 * Builds a page of fixed labels in the constructor and centres it in the frame supplied by the
 * base class. Each label goes through add_label for its name, font and default colour, and is then
 * placed in a layout. The texts come from constants, the shared configuration and the clock, and
 * are not refreshed later. Qt parents own the widgets, so the class keeps no pointers to them.
 */
#include "revision/ui/about_tab.h"

#include "base/constants.h"
#include "base/ui/qt_text.h"
#include "base/ui/separator_bar.h"
#include "base/ui/theme.h"
#include "revision/about_info.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace velora {

namespace {

QLabel* add_label(QWidget* parent, const QString& object_name, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    // Without this, QLabel guesses the format, and a configured value containing markup would be
    // shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    set_text_color(label, ThemeRole::text);
    return label;
}

} // namespace

// `shared` is moved into the base class, so the body reads the configuration through context()
// instead.
AboutTab::AboutTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("about_container"), parent) {
    setObjectName(QStringLiteral("about_tab"));
    QFrame* main_frame = container();
    auto* centre = new QGridLayout(main_frame);

    auto* center_frame = new QWidget(main_frame); // transparent
    center_frame->setObjectName(QStringLiteral("about_center_frame"));
    // The alignment keeps the block at its preferred size in the middle of the single cell;
    // without it the block would stretch to fill the frame.
    centre->addWidget(center_frame, 0, 0, Qt::AlignCenter);
    auto* column = new QVBoxLayout(center_frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    QLabel* title = add_label(center_frame, QStringLiteral("about_title_label"),
                              QStringLiteral("À Propos de ") + qs(APP_NAME), verdana(24, true));
    // Replaces the text colour that add_label has just set, so it must come after that call.
    set_text_color(title, ThemeRole::heading);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(add_label(center_frame, QStringLiteral("about_subtitle_label"),
                                QStringLiteral("Application de dictée optimisée pour une pratique scolaire efficace."),
                                verdana(12)),
                      0, Qt::AlignHCenter);

    QFrame* info = make_rounded_frame(center_frame, 8);
    info->setObjectName(QStringLiteral("about_info_frame"));
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(20, 14, 20, 14);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The value column gets about three times the width of the key column, as far as the texts'
    // own sizes allow.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    // The order here is the order on screen, and a row added here needs no other change.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Version :"), qs(VERSION)},
        {QStringLiteral("Dernière Mise à Jour :"), qs(LAST_UPDATE)},
        {QStringLiteral("Développé par :"), QString::fromStdString(context().config.developer)},
    };
    // `r` is both the grid row and the suffix of the object names, which run from about_key_0 to
    // about_key_2.
    int r = 0;
    for (const auto& [key, value] : rows) {
        grid->addWidget(add_label(info, QStringLiteral("about_key_%1").arg(r), key, verdana(12, true)), r, 0,
                        Qt::AlignLeft);
        grid->addWidget(add_label(info, QStringLiteral("about_value_%1").arg(r), value, verdana(12)), r, 1,
                        Qt::AlignLeft);
        ++r;
    }
    // Added without an alignment, so the frame takes the full width of the column, unlike the
    // centred labels; the separator below does the same.
    column->addWidget(info);

    auto* rule = new SeparatorBar(center_frame, QStringLiteral("horizontal"), theme_color(ThemeRole::frame), 1);
    rule->setObjectName(QStringLiteral("about_separator"));
    column->addWidget(rule);

    column->addWidget(add_label(center_frame, QStringLiteral("about_support_title_label"),
                                QStringLiteral("\U0001F4AC Support & Questions"), verdana(16, true)),
                      0, Qt::AlignHCenter);
    column->addWidget(
        add_label(center_frame, QStringLiteral("about_email_label"),
                  QStringLiteral("E-mail de Support : ") + QString::fromStdString(context().config.support_email),
                  verdana(12)),
        0, Qt::AlignHCenter);
    // U+FE0F after the scales asks for the colour emoji form rather than the plain text glyph.
    column->addWidget(add_label(center_frame, QStringLiteral("about_legal_title_label"),
                                QStringLiteral("\u2696\uFE0F Informations Légales"), verdana(16, true)),
                      0, Qt::AlignHCenter);

    // A plain label that looks like a link and does nothing when clicked.
    QFont underlined = verdana(12);
    // Set before the call, because the label takes its own copy of the font and would not see a
    // later change.
    underlined.setUnderline(true);
    QLabel* privacy =
        add_label(center_frame, QStringLiteral("about_privacy_label"),
                  QStringLiteral("Politique de Confidentialité : ") + QString::fromStdString(context().config.conf_url),
                  underlined);
    set_text_color(privacy, ThemeRole::link);
    // This also rules out selecting the address with the mouse or the keyboard.
    privacy->setTextInteractionFlags(Qt::NoTextInteraction);
    privacy->setOpenExternalLinks(false);
    column->addWidget(privacy, 0, Qt::AlignHCenter);

    // Read once: the tab never changes while the program runs, the year included.
    column->addWidget(add_label(center_frame, QStringLiteral("about_copyright_label"),
                                QString::fromStdString(copyright_line(local_year_now(), context().config.developer)),
                                verdana(10)),
                      0, Qt::AlignHCenter);
}

} // namespace velora
