// The student tab's "Ma révision": a short dictation built from the pupil's own past mistakes,
// read and corrected like any other, its result stored as a review.
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "correction/review_schedule.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_tab.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <iostream>

namespace velora {

// The name of the review as the status line, the readings and the stored result show it.
constexpr std::string_view REVIEW_NAME = "Ma révision";

QPushButton* StudentTab::build_review_button(QWidget* panel) {
    auto* button = new QPushButton(QStringLiteral("🔁 Ma révision"), panel);
    button->setObjectName(QStringLiteral("review_btn"));
    button->setToolTip(QStringLiteral("Une petite dictée avec les mots que tu as manqués"));
    button->setMinimumHeight(40);
    button->setFont(verdana(11, true));
    connect(button, &QPushButton::clicked, this, [this] { start_review(); });
    return button;
}

void StudentTab::start_review() {
    const std::string name = trim_white_space(student_name_entry_->text().toStdString());
    if (name.empty()) {
        set_status(QStringLiteral("Écris ton prénom pour faire ta révision."), true);
        return;
    }
    ReviewPlan plan;
    try {
        plan = plan_review(context().database, name, review_today(context().result_clock));
    } catch (const std::exception& e) {
        std::cerr << "[RÉVISION] " << e.what() << std::endl;
        set_status(QStringLiteral("Erreur : révision impossible (%1)").arg(qs(e.what())), true);
        return;
    }
    const ReviewDictation& review = plan.dictation;
    if (review.empty()) {
        if (plan.next_due) {
            set_status(QStringLiteral("Bravo %1 : rien à revoir aujourd'hui ! Tes mots reviennent le %2.")
                           .arg(qs(name), qs(review_day_text(*plan.next_due))));
        } else {
            set_status(QStringLiteral("Bravo %1 : tu n'as aucun mot à revoir pour l'instant !").arg(qs(name)));
        }
        return;
    }
    if (!_confirm_clear_typed_text()) {
        return;
    }
    stop_reading_for_new_text();
    std::string file_name(REVIEW_NAME);
    file_name += DICTATION_EXTENSION;
    current_dictation_name_ = std::move(file_name);
    current_text_ = review.text;
    prepare_correction_of_text();
    sentences_ = review.sentences;
    gap_dictation_ = {};
    is_review_ = true;
    review_words_ = review.words;
    // The menu no longer names what is on view; a pick in it brings a dictation back.
    dict_combo_->setCurrentIndex(0);
    clear_for_typing();
    result_label_->clear();
    std::string words;
    for (const std::string& word : review.words) {
        if (!words.empty()) {
            words += ", ";
        }
        words += word;
    }
    const std::size_t count = review.sentences.size();
    set_status(
        QStringLiteral("Ma révision : %1 %2 pour revoir %3.")
            .arg(QString::number(count), count >= 2 ? QStringLiteral("phrases") : QStringLiteral("phrase"), qs(words)));
    update_controls();
    focus_for_typing();
}

} // namespace velora
