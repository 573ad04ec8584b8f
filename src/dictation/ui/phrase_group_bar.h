#pragma once

#include <QFrame>

#include <functional>
#include <memory>

#include <string>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace velora {

class LiveReadingSettings;

// The pupil's own reading choices, on one line above the text: « Lecture par petits morceaux » (each
// sentence read in its phrase groups, as with the teacher's « Lecture par groupes de mots ») and,
// with it, « À mon rythme » (the pupil plays the groups, one button each, or F7 for the next).
class PhraseGroupChoice final : public QFrame {
    Q_OBJECT

public:
    PhraseGroupChoice(std::shared_ptr<const LiveReadingSettings> settings, QWidget* parent);

    // The pupil's own « Lecture par petits morceaux ».
    bool pupils_choice() const;
    // Reading by groups: the pupil's choice, or the teacher's setting.
    bool by_groups() const;
    bool own_pace() const;
    // The teacher's setting may have changed: « À mon rythme » follows it.
    void refresh();

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<const LiveReadingSettings> settings_;
    QCheckBox* groups_check_ = nullptr;
    QCheckBox* pace_check_ = nullptr;
};

// At the pupil's own pace: the phrase groups of the sentence in hand, one button each, which
// turns green once heard. F7 plays the next group; after a sentence's last, the next sentence's
// first. The buttons take the focus from Tab only, so the text area keeps it.
class PhraseGroupBar final : public QFrame {
    Q_OBJECT

public:
    explicit PhraseGroupBar(QWidget* parent);

    // Where the keyboard goes when the group button that has it goes with its sentence, rather
    // than to the next widget, where a typed space would act.
    void set_focus_home(std::function<void()> focus_home) { focus_home_ = std::move(focus_home); }

    // A new run at the pupil's pace over `sentences`, at the first sentence, nothing heard yet.
    void start(const std::vector<std::string>& sentences);
    // Nothing in hand any more (another text, the correction).
    void clear();
    bool active() const { return !groups_.empty(); }
    // F7: asks for the group after the last one asked for (the first at the start).
    void play_next();
    // The reading of this group ended with its sound heard.
    void mark_heard(int sentence, int group);

    int sentence() const { return sentence_; }
    // The groups of the sentence in hand.
    const std::vector<std::string>& groups() const;

Q_SIGNALS:
    void group_requested(int sentence, int group);
    // F7 after the last group of the last sentence.
    void all_heard();

private:
    void show_sentence(int sentence);
    void ask(int group);
    void paint_button(int group);

    std::vector<std::vector<std::string>> groups_; // per sentence
    std::vector<std::vector<bool>> heard_;
    int sentence_ = 0;
    int asked_ = -1; // the group last asked for in the sentence in hand
    QLabel* indicator_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    std::vector<QPushButton*> buttons_;
    std::function<void()> focus_home_;
};

} // namespace velora
