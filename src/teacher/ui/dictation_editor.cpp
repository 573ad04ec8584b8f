/*
 * Manages the classes and dictations kept in the dictation folder and edits the text of one
 * dictation, with its markup and a delayed view of its sentences. Control runs downwards:
 * show_classes fills the class list and calls show_dictations, which fills the second list and
 * calls open_dictation, which loads the text and refreshes the voice panel and the buttons.
 * open_class_, open_title_ and saved_text_ describe the dictation in the editor, not the rows
 * selected in the lists, and the two differ for a moment during a switch. Unsaved changes are
 * found by comparing the editor's text with saved_text_. Errors thrown by the file functions
 * called here are shown through tell.
 */
#include "teacher/ui/dictation_editor.h"

#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "dictation/gap_text.h"
#include "dictation/sentences.h"
#include "dictation/teacher_voice.h"
#include "teacher/ui/panel_label.h"
#include "teacher/ui/teacher_voice_panel.h"
#include "text/variant_markup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Long enough that typing is not slowed by a long text, short enough to feel live.
constexpr int PREVIEW_DELAY_MS = 150;

QPushButton* small_button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    return button;
}

// The row's text is also the name used to find the class or dictation on disk. nullopt means that
// no row is current.
std::optional<std::string> selected(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->text().toStdString();
}

// Falls back to the first row when no name is given or the name is gone, so a filled list ends up
// with a current row. An empty list is left without one.
void select_named(QListWidget* list, const std::optional<std::string>& name) {
    if (name) {
        const QList<QListWidgetItem*> found = list->findItems(qs(*name), Qt::MatchExactly);
        if (!found.isEmpty()) {
            list->setCurrentItem(found.front());
            return;
        }
    }
    if (list->count() > 0) {
        list->setCurrentRow(0);
    }
}

} // namespace

// Builds three columns: the lists, the text and the voice panel. The signals are connected once
// all the widgets exist, since their handlers use widgets from several columns. The lists stay
// empty until reload() runs.
DictationEditor::DictationEditor(std::shared_ptr<const SharedContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("dictation_editor"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    // The classes and dictations.
    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    left->addWidget(make_panel_label(this, QStringLiteral("Mes dictées"), verdana(14, true)));
    QLabel* name_label =
        make_panel_label(this, QStringLiteral("Nom (nouvelle classe, nouvelle dictée, renommer) :"), verdana(10));
    name_label->setWordWrap(true);
    left->addWidget(name_label);
    name_entry_ = new QLineEdit(this);
    name_entry_->setObjectName(QStringLiteral("editor_name_entry"));
    name_entry_->setPlaceholderText(QStringLiteral("ex. : CM1 ou La chèvre de M. Seguin"));
    left->addWidget(name_entry_);
    left->addWidget(make_panel_label(this, QStringLiteral("Classes"), verdana(11, true)));
    class_list_ = new QListWidget(this);
    class_list_->setObjectName(QStringLiteral("editor_class_list"));
    left->addWidget(class_list_, 1);
    auto* class_buttons = new QHBoxLayout();
    // Kept in a local variable because it is never disabled: a new class needs no selection. The
    // other buttons are members so that update_buttons can switch them.
    auto* new_class_btn = small_button(this, "editor_new_class_btn", QStringLiteral("Nouvelle"),
                                       QStringLiteral("Nouvelle classe, du nom tapé au-dessus"));
    rename_class_btn_ = small_button(this, "editor_rename_class_btn", QStringLiteral("Renommer"),
                                     QStringLiteral("Donne à la classe choisie le nom tapé au-dessus"));
    delete_class_btn_ = small_button(this, "editor_delete_class_btn", QStringLiteral("Supprimer"),
                                     QStringLiteral("Met la classe choisie dans la corbeille"));
    for (QPushButton* b : {new_class_btn, rename_class_btn_, delete_class_btn_}) {
        class_buttons->addWidget(b);
    }
    left->addLayout(class_buttons);
    left->addWidget(make_panel_label(this, QStringLiteral("Dictées de la classe"), verdana(11, true)));
    dictation_list_ = new QListWidget(this);
    dictation_list_->setObjectName(QStringLiteral("editor_dictation_list"));
    left->addWidget(dictation_list_, 2);
    auto* dictation_buttons = new QHBoxLayout();
    new_dictation_btn_ = small_button(this, "editor_new_dictation_btn", QStringLiteral("Nouvelle"),
                                      QStringLiteral("Nouvelle dictée de la classe, du nom tapé au-dessus"));
    rename_dictation_btn_ = small_button(this, "editor_rename_dictation_btn", QStringLiteral("Renommer"),
                                         QStringLiteral("Donne à la dictée choisie le nom tapé au-dessus"));
    delete_dictation_btn_ = small_button(this, "editor_delete_dictation_btn", QStringLiteral("Supprimer"),
                                         QStringLiteral("Met la dictée choisie dans la corbeille"));
    for (QPushButton* b : {new_dictation_btn_, rename_dictation_btn_, delete_dictation_btn_}) {
        dictation_buttons->addWidget(b);
    }
    left->addLayout(dictation_buttons);
    auto* left_panel = new QWidget(this);
    // Setting the layout moves its widgets from the editor to this panel, so the fixed width holds
    // for the whole column. The text and the voice panel share the remaining width 2 to 3.
    left_panel->setLayout(left);
    left_panel->setFixedWidth(340);
    row->addWidget(left_panel);

    // The text.
    auto* middle = new QVBoxLayout();
    middle->setSpacing(6);
    title_label_ = make_panel_label(this, QString(), verdana(12, true));
    title_label_->setObjectName(QStringLiteral("editor_title"));
    middle->addWidget(title_label_);
    text_area_ = new QPlainTextEdit(this);
    text_area_->setObjectName(QStringLiteral("editor_text"));
    text_area_->setFont(verdana(12));
    text_area_->setPlaceholderText(
        QStringLiteral("Le texte de la dictée. Plusieurs graphies acceptées : {clé|clef} ; une accolade seule : {{"));
    middle->addWidget(text_area_, 1);
    auto* actions = new QHBoxLayout();
    variants_btn_ = small_button(this, "editor_variants_btn", QStringLiteral("Graphies {…|…}"),
                                 QStringLiteral("Marque les mots choisis comme pouvant s’écrire de plusieurs façons "
                                                "(« clé/clef » donne {clé|clef})"));
    save_btn_ = small_button(this, "editor_save_btn", QStringLiteral("Enregistrer"),
                             QStringLiteral("Enregistre la dictée : les élèves la voient aussitôt"));
    gap_btn_ = small_button(this, "editor_gap_btn", QStringLiteral("Faire un trou"),
                            QStringLiteral("Le mot choisi devient un trou que l’élève remplit"));
    choices_btn_ = small_button(this, "editor_choices_btn", QStringLiteral("Ajouter des choix"),
                                QStringLiteral("Le mot choisi devient un trou avec des graphies à choisir "
                                               "(la bonne d’abord)"));
    // The markup on a selection on one line, the save on its own below.
    actions->addWidget(variants_btn_);
    actions->addWidget(gap_btn_);
    actions->addWidget(choices_btn_);
    middle->addLayout(actions);
    auto* save_row = new QHBoxLayout();
    save_row->addStretch(1);
    save_row->addWidget(save_btn_);
    middle->addLayout(save_row);
    message_label_ = make_panel_label(this, QString(), verdana(10));
    message_label_->setObjectName(QStringLiteral("editor_message"));
    message_label_->setWordWrap(true);
    middle->addWidget(message_label_);
    row->addLayout(middle, 2);

    // The sentences as the reading cuts them, and the teacher's voice for each.
    voice_panel_ = new TeacherVoicePanel(context_, this);
    row->addWidget(voice_panel_, 3);

    preview_timer_ = new QTimer(this);
    // Each change of the text restarts the single-shot timer, so a burst of typing gives one
    // refresh after the last key: keys at 0, 100 and 200 ms refresh the preview once, at about 350
    // ms. The buttons follow at once.
    preview_timer_->setSingleShot(true);
    preview_timer_->setInterval(PREVIEW_DELAY_MS);
    connect(preview_timer_, &QTimer::timeout, this, &DictationEditor::refresh_preview);
    connect(text_area_, &QPlainTextEdit::textChanged, this, [this] {
        preview_timer_->start();
        update_buttons();
    });
    // Another class opens with its first dictation, as no title is asked for. loading_ keeps the
    // handler quiet while show_classes refills the list.
    connect(class_list_, &QListWidget::currentItemChanged, this, [this] {
        if (!loading_) {
            show_dictations(std::nullopt);
        }
    });
    connect(dictation_list_, &QListWidget::currentItemChanged, this, [this] {
        if (!loading_) {
            open_dictation(current_dictation());
        }
    });
    connect(new_class_btn, &QPushButton::clicked, this, [this] { new_class(); });
    connect(rename_class_btn_, &QPushButton::clicked, this, [this] { rename_class(); });
    connect(delete_class_btn_, &QPushButton::clicked, this, [this] { delete_class(); });
    connect(new_dictation_btn_, &QPushButton::clicked, this, [this] { new_dictation(); });
    connect(rename_dictation_btn_, &QPushButton::clicked, this, [this] { rename_dictation(); });
    connect(delete_dictation_btn_, &QPushButton::clicked, this, [this] { delete_dictation(); });
    connect(variants_btn_, &QPushButton::clicked, this, [this] { mark_selection_as_variants(); });
    connect(gap_btn_, &QPushButton::clicked, this, [this] { make_gap(); });
    connect(choices_btn_, &QPushButton::clicked, this, [this] { add_choices(); });
    // The voice panel reports in the same message line as the editor.
    connect(voice_panel_, &TeacherVoicePanel::message, this, &DictationEditor::tell);
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });
    update_buttons();
}

// Reads the folders again and keeps the selected class. If the open dictation is still listed,
// open_dictation returns early and unsaved typing stays in the editor.
void DictationEditor::reload() {
    show_classes(current_class());
}

std::optional<std::string> DictationEditor::current_class() const {
    return selected(class_list_);
}

std::optional<std::string> DictationEditor::current_dictation() const {
    const std::optional<std::string> name = selected(dictation_list_);
    return name;
}

// Refills the class list, selects `keep` or else the first class, then passes on to the
// dictations. If the folder cannot be listed, the error is shown and the list ends up empty.
void DictationEditor::show_classes(const std::optional<std::string>& keep) {
    std::vector<std::string> classes;
    try {
        classes = list_classes(context_->paths.dictees_dir);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
    }
    {
        // Clearing and filling change the current row several times. None of these steps may open
        // a dictation; the single call after the block does it for the final selection.
        loading_ = true;
        const QSignalBlocker blocker(class_list_);
        class_list_->clear();
        for (const std::string& name : classes) {
            class_list_->addItem(qs(name));
        }
        select_named(class_list_, keep);
        loading_ = false;
    }
    // The open title is kept only when the selected class is the one it belongs to. In another
    // class the same title would be a different dictation, so the first one is taken.
    show_dictations(open_class_ == current_class() ? open_title_ : std::nullopt);
}

// Refills the list for the selected class, then opens whichever row ends up current. Without a
// class, or when the folder cannot be read at all, the list is empty and open_dictation gets
// nullopt.
void DictationEditor::show_dictations(const std::optional<std::string>& keep) {
    std::vector<std::string> titles;
    if (const std::optional<std::string> cls = current_class()) {
        try {
            for (const std::string& file : list_dictations(context_->paths.dictees_dir / path_from_utf8(*cls))) {
                // The list shows the display name, not the file name, and that display name is
                // what later goes to dictation_path and the other file functions as the title.
                titles.push_back(dictation_shown_name(file));
            }
        } catch (const std::exception& e) {
            tell(qs(e.what()), true);
        }
    }
    {
        loading_ = true;
        const QSignalBlocker blocker(dictation_list_);
        dictation_list_->clear();
        for (const std::string& title : titles) {
            dictation_list_->addItem(qs(title));
        }
        select_named(dictation_list_, keep);
        loading_ = false;
    }
    open_dictation(current_dictation());
}

// Asks about unsaved changes before an action that could lose or misplace them. Returns false only
// when the teacher wanted to save and the save failed; callers that test the result then give up
// their action.
bool DictationEditor::keep_or_drop_changes() {
    if (!open_title_ || text_area_->toPlainText().toStdString() == saved_text_) {
        return true;
    }
    if (context_->dialogs->ask_yes_no(window(), QStringLiteral("Modifications"),
                                      QStringLiteral("Enregistrer les modifications de « ") + qs(*open_title_) +
                                          QStringLiteral(" » ?"))) {
        return save();
    }
    // Answering no leaves the typed text where it is; it is lost only when another text is loaded
    // over it.
    return true;
}

// Loads the given dictation of the selected class into the editor, or empties the editor when
// title is nullopt.
void DictationEditor::open_dictation(const std::optional<std::string>& title) {
    const std::optional<std::string> cls = current_class();
    // The same dictation again, for instance after a reload: the text, the cursor and unsaved
    // typing are left untouched.
    if (cls == open_class_ && title == open_title_) {
        return;
    }
    // Must come before open_class_ and open_title_ change. The lists already show the new
    // selection, but save() writes under these two, so the old text still goes to the old
    // dictation.
    keep_or_drop_changes();
    std::string text;
    if (cls && title) {
        try {
            // As written: the gaps' markup is the teacher's to see and keep.
            text = read_marked_dictation_file(dictation_path(context_->paths.dictees_dir, *cls, *title));
        } catch (const std::exception& e) {
            tell(qs(e.what()), true);
        }
    }
    // Without a title the class is dropped too, so the pair is either complete or empty.
    open_class_ = title ? cls : std::nullopt;
    open_title_ = title;
    // Set before update_buttons runs, so that a freshly loaded text does not count as changed.
    saved_text_ = text;
    title_label_->setText(title ? qs(*cls) + QStringLiteral(" — ") + qs(*title)
                                : QStringLiteral("Choisissez ou créez une dictée"));
    {
        // Loading is not typing: with textChanged blocked, the preview timer does not start, and
        // the two calls below do the work at once.
        const QSignalBlocker blocker(text_area_);
        text_area_->setPlainText(qs(text));
    }
    refresh_preview();
    update_buttons();
}

// Works on the text in the editor, saved or not. The voice panel also gets the folder of the open
// dictation's voice, or an empty path when nothing is open.
void DictationEditor::refresh_preview() {
    // When called directly, this cancels a refresh that is still waiting, which would only repeat
    // the same work.
    preview_timer_->stop();
    // The sentences as the reading cuts them: the gaps' answers in their place.
    voice_panel_->show_sentences(dictation_sentences(parse_gap_dictation(text_area_->toPlainText().toStdString()).text),
                                 open_class_ && open_title_
                                     ? voice_folder(context_->paths.dictees_dir, *open_class_, *open_title_)
                                     : std::filesystem::path());
}

// Writes to the open dictation, whatever the lists have selected by now. Returns false when
// nothing is open or the write fails.
bool DictationEditor::save() {
    if (!open_class_ || !open_title_) {
        tell(QStringLiteral("Choisissez d’abord une dictée, ou créez-en une."), true);
        return false;
    }
    const std::string text = text_area_->toPlainText().toStdString();
    try {
        save_dictation(context_->paths.dictees_dir, *open_class_, *open_title_, text);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return false;
    }
    // Updated only after a successful write, so a failed save still counts as unsaved and the
    // button stays enabled.
    saved_text_ = text;
    tell(QStringLiteral("« ") + qs(*open_title_) + QStringLiteral(" » enregistrée."), false);
    update_buttons();
    Q_EMIT dictations_changed();
    return true;
}

// Replaces the selection by a group of spellings, parted by "/" in the selected text. With "
// clé/clef " selected, the spaces stay outside and the group is made from "clé" and "clef".
void DictationEditor::mark_selection_as_variants() {
    QTextCursor cursor = text_area_->textCursor();
    const QString selection = cursor.selectedText();
    const QString chosen = selection.trimmed();
    if (chosen.isEmpty()) {
        tell(QStringLiteral("Sélectionnez d’abord le mot, ou « clé/clef » pour ses graphies."), true);
        return;
    }
    std::vector<std::string> spellings;
    for (const QString& part : chosen.split(QLatin1Char('/'))) {
        // Each part is trimmed, so "clé / clef" gives the same spellings as "clé/clef".
        spellings.push_back(part.trimmed().toStdString());
    }
    const bool single = spellings.size() == 1;
    if (single) {
        spellings.emplace_back(); // the other spelling, to be typed
    }
    // The spaces around the selected words stay outside the group.
    const qsizetype lead = selection.indexOf(chosen);
    const QString after = selection.mid(lead + chosen.size());
    cursor.insertText(selection.left(lead) + qs(variant_group(spellings)) + after);
    if (single) {
        // After the insertion the cursor stands behind the trailing spaces. Going back over them
        // and one more character puts it inside the closing brace, where the second spelling is
        // typed: with one trailing space it moves 2 places.
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, static_cast<int>(after.size()) + 1);
        // textCursor() returned a copy, so the move shows only once the cursor is handed back to
        // the editor.
        text_area_->setTextCursor(cursor);
    }
    // Gives the keyboard back to the text after the click on the button.
    text_area_->setFocus(Qt::OtherFocusReason);
}

namespace {

// The selection without the spaces around it, which stay outside the markup.
struct TrimmedSelection {
    QString lead;
    QString word;
    QString trail;
};

// " chat  " gives " ", "chat" and two spaces. A blank selection gives an empty word, which the
// callers refuse, with all the white space in trail.
TrimmedSelection trimmed_selection(const QTextCursor& cursor) {
    const QString selection = cursor.selectedText();
    const QString word = selection.trimmed();
    const qsizetype lead = word.isEmpty() ? 0 : selection.indexOf(word);
    return {selection.left(lead), word, selection.mid(lead + word.size())};
}

} // namespace

// Turns the selected word into a gap without choices, so the pupil has to write the answer.
void DictationEditor::make_gap() {
    QTextCursor cursor = text_area_->textCursor();
    const TrimmedSelection chosen = trimmed_selection(cursor);
    if (chosen.word.isEmpty()) {
        tell(QStringLiteral("Sélectionnez d’abord le mot que l’élève écrira."), true);
        return;
    }
    // Parsing the selection by itself shows whether it already holds a gap; wrapping it again
    // would nest the markup.
    const GapDictation gap = parse_gap_dictation(chosen.word.toStdString());
    if (gap.has_gaps()) {
        tell(QStringLiteral("Ce mot est déjà un trou."), true);
        return;
    }
    cursor.insertText(chosen.lead + qs(gap_markup(chosen.word.toStdString(), {})) + chosen.trail);
    text_area_->setFocus(Qt::OtherFocusReason);
}

// Makes a gap with choices from a plain word, or changes the choices of a gap already there. The
// text is touched only at the last step, so a dialog left without an answer or an empty list
// changes nothing.
void DictationEditor::add_choices() {
    QTextCursor cursor = text_area_->textCursor();
    const TrimmedSelection chosen = trimmed_selection(cursor);
    if (chosen.word.isEmpty()) {
        tell(QStringLiteral("Sélectionnez d’abord le mot (ou le trou) à proposer avec d’autres graphies."), true);
        return;
    }
    // A gap already made keeps its answer and its choices; a plain word is the answer.
    const GapDictation parsed = parse_gap_dictation(chosen.word.toStdString());
    // The parsed text has the answers in place of the gaps, so it equals the answer only when the
    // gap is the whole selection. A gap for "seau" followed by "plein" gives "seau plein", which
    // is not equal.
    const bool one_gap = parsed.gaps.size() == 1 && parsed.text == parsed.gaps.front().answer;
    const std::string answer = one_gap ? parsed.gaps.front().answer : chosen.word.toStdString();
    std::vector<std::string> choices;
    // The first choice is the answer itself and is not offered for editing: from "seau", "sot",
    // "saut" the dialog is filled with "sot, saut".
    if (one_gap && parsed.gaps.front().choices.size() > 1) {
        choices.assign(parsed.gaps.front().choices.begin() + 1, parsed.gaps.front().choices.end());
    }
    QStringList offered;
    for (const std::string& c : choices) {
        offered << qs(c);
    }
    const std::optional<QString> typed =
        context_->dialogs->ask_text(window(), QStringLiteral("Ajouter des choix"),
                                    QStringLiteral("Les autres graphies proposées pour « ") + qs(answer) +
                                        QStringLiteral(" », séparées par des virgules (ex. : seau, sot) :"),
                                    offered.join(QStringLiteral(", ")));
    if (!typed) {
        return;
    }
    // The typed list replaces the old choices instead of adding to them. As the dialog starts with
    // the old ones, deleting a word there removes that choice.
    choices.clear();
    for (const QString& part : typed->split(QLatin1Char(','))) {
        // Blank parts are skipped, so "sot,, saut" gives two choices.
        if (!part.trimmed().isEmpty()) {
            choices.push_back(part.trimmed().toStdString());
        }
    }
    if (choices.empty()) {
        tell(QStringLiteral("Tapez au moins une autre graphie, séparées par des virgules."), true);
        return;
    }
    cursor.insertText(chosen.lead + qs(gap_markup(answer, choices)) + chosen.trail);
    text_area_->setFocus(Qt::OtherFocusReason);
}

// Reads the name entry shared by creating and renaming, for classes and dictations alike. A
// refused name is explained, the focus goes back to the entry, and nullopt makes the caller stop.
std::optional<std::string> DictationEditor::typed_name() {
    const std::string name = name_entry_->text().toStdString();
    if (const std::optional<std::string> problem = name_problem(name)) {
        tell(qs(*problem), true);
        name_entry_->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    return name;
}

void DictationEditor::new_class() {
    const std::optional<std::string> name = typed_name();
    // The name is checked first, so a refused name stops here before any question about unsaved
    // changes.
    if (!name || !keep_or_drop_changes()) {
        return;
    }
    try {
        create_class(context_->paths.dictees_dir, *name);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    // Cleared only after success; after an error the name stays there to be corrected.
    name_entry_->clear();
    tell(QStringLiteral("Classe « ") + qs(*name) + QStringLiteral(" » créée."), false);
    show_classes(name);
    Q_EMIT dictations_changed();
}

void DictationEditor::rename_class() {
    const std::optional<std::string> from = current_class();
    const std::optional<std::string> to = typed_name();
    // Unsaved changes are settled before the folder is renamed, while open_class_ still names the
    // class on disk.
    if (!from || !to || !keep_or_drop_changes()) {
        return;
    }
    try {
        // The qualifier is needed: inside the class, the plain name finds the member function,
        // which hides the free function.
        velora::rename_class(context_->paths.dictees_dir, *from, *to);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    name_entry_->clear();
    // The open dictation moves with its class, so a later save() writes under the new name, and
    // show_classes recognises the class and keeps the open title.
    if (open_class_ == from) {
        open_class_ = to;
    }
    tell(QStringLiteral("Classe renommée en « ") + qs(*to) + QStringLiteral(" »."), false);
    show_classes(to);
    Q_EMIT dictations_changed();
}

// Asks for confirmation but does not offer to save: unsaved typing belongs to the class being
// removed.
void DictationEditor::delete_class() {
    const std::optional<std::string> name = current_class();
    if (!name || !context_->dialogs->ask_yes_no(window(), QStringLiteral("Supprimer la classe"),
                                                QStringLiteral("Mettre la classe « ") + qs(*name) +
                                                    QStringLiteral(" » et toutes ses dictées dans la corbeille ?"))) {
        return;
    }
    try {
        trash_class(context_->paths.root, context_->paths.dictees_dir, *name);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    // Forgotten before the lists are refilled. Otherwise open_dictation could ask to save the old
    // text into a class that has just gone to the trash.
    open_class_.reset();
    open_title_.reset();
    saved_text_.clear();
    tell(QStringLiteral("Classe « ") + qs(*name) + QStringLiteral(" » mise dans la corbeille (dossier ") +
             qs(TRASH_FOLDER) + QStringLiteral(")."),
         false);
    show_classes(std::nullopt);
    Q_EMIT dictations_changed();
}

// Needs a selected class as well as a name. The dictation is created on disk with an empty text
// first, then opened like the others.
void DictationEditor::new_dictation() {
    const std::optional<std::string> cls = current_class();
    if (!cls) {
        tell(QStringLiteral("Choisissez d’abord une classe, ou créez-en une."), true);
        return;
    }
    const std::optional<std::string> title = typed_name();
    if (!title || !keep_or_drop_changes()) {
        return;
    }
    try {
        create_dictation(context_->paths.dictees_dir, *cls, *title, "");
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    name_entry_->clear();
    tell(QStringLiteral("Dictée « ") + qs(*title) + QStringLiteral(" » créée : tapez son texte."), false);
    show_dictations(title);
    // Comes after show_dictations, which opens the new dictation and so enables the text area; a
    // disabled widget would not take the focus.
    text_area_->setFocus(Qt::OtherFocusReason);
    Q_EMIT dictations_changed();
}

// Renames the selected dictation within its class; a dictation cannot change class here.
void DictationEditor::rename_dictation() {
    const std::optional<std::string> cls = current_class();
    const std::optional<std::string> from = current_dictation();
    const std::optional<std::string> to = typed_name();
    if (!cls || !from || !to || !keep_or_drop_changes()) {
        return;
    }
    try {
        velora::rename_dictation(context_->paths.dictees_dir, *cls, *from, *to);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    name_entry_->clear();
    // Changed before the list is refilled, so that open_dictation finds the same class and title
    // and does not load the text again. Later saves go under the new title.
    open_title_ = to;
    tell(QStringLiteral("Dictée renommée en « ") + qs(*to) + QStringLiteral(" »."), false);
    show_dictations(to);
    Q_EMIT dictations_changed();
}

// As with a class, the teacher confirms and unsaved typing is not offered for saving.
void DictationEditor::delete_dictation() {
    const std::optional<std::string> cls = current_class();
    const std::optional<std::string> title = current_dictation();
    if (!cls || !title ||
        !context_->dialogs->ask_yes_no(window(), QStringLiteral("Supprimer la dictée"),
                                       QStringLiteral("Mettre la dictée « ") + qs(*title) +
                                           QStringLiteral(" » dans la corbeille ?"))) {
        return;
    }
    try {
        trash_dictation(context_->paths.root, context_->paths.dictees_dir, *cls, *title);
    } catch (const std::exception& e) {
        tell(qs(e.what()), true);
        return;
    }
    open_title_.reset();
    // The class has to go too. If this was the last dictation, a kept class with no title would
    // match the new selection, and open_dictation would return early with the deleted text still
    // shown.
    open_class_.reset();
    saved_text_.clear();
    tell(QStringLiteral("Dictée « ") + qs(*title) + QStringLiteral(" » mise dans la corbeille (dossier ") +
             qs(TRASH_FOLDER) + QStringLiteral(")."),
         false);
    // With no name to keep, the first remaining dictation is opened.
    show_dictations(std::nullopt);
    Q_EMIT dictations_changed();
}

// One line serves all messages, so each new one replaces the last, and the tone is set each time
// so that an error colour does not outlast its error.
void DictationEditor::tell(const QString& message, bool is_error) {
    message_label_->setText(message);
    set_tone(message_label_, is_error ? StatusTone::error : StatusTone::info);
}

// Class actions depend on the selected row, dictation and text actions on the open dictation. Call
// it after either changes, as the list signals are blocked during a refill.
void DictationEditor::update_buttons() {
    const bool has_class = class_list_->currentItem() != nullptr;
    const bool has_dictation = open_title_.has_value();
    rename_class_btn_->setEnabled(has_class);
    delete_class_btn_->setEnabled(has_class);
    new_dictation_btn_->setEnabled(has_class);
    rename_dictation_btn_->setEnabled(has_dictation);
    delete_dictation_btn_->setEnabled(has_dictation);
    // With nothing open the text cannot be edited, as it would have no dictation to be saved to.
    text_area_->setEnabled(has_dictation);
    variants_btn_->setEnabled(has_dictation);
    gap_btn_->setEnabled(has_dictation);
    choices_btn_->setEnabled(has_dictation);
    // Compares the whole text instead of keeping a changed flag, so undoing back to the saved text
    // disables the button again.
    save_btn_->setEnabled(has_dictation && text_area_->toPlainText().toStdString() != saved_text_);
}

} // namespace velora
