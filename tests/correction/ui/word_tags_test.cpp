/*
 * Shows real corrections in a CorrectionView and checks the small tags drawn under the wrong
 * words: their text, tooltips, legend and position. Each test builds a ShownCorrection, which
 * corrects the typed text against the reference, lays the view out and lets the tags be read back.
 * The tags refer to the displayed text by character offsets and to the viewport by boxes, so they
 * are read only after the view is shown and its events are processed. The language data is the
 * only state the tests share.
 */
#include "correction/ui/correction_view.h"
#include "support/ui/qtest_main.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

using namespace velora;

namespace {

const LanguageData& french() {
    // The static local loads the dictionary on the first call only; the later corrections reuse
    // it, and the reference stays valid until the program ends.
    static const LanguageData data = french_language_data(default_french_dictionary_path(), "fr");
    return data;
}

// The view at the window's smallest size, showing the correction of `typed`.
struct ShownCorrection {
    CorrectionView view{nullptr};
    CorrectionReport report;

    ShownCorrection(const std::string& reference, const std::string& typed, QSize size = {1000, 650}) {
        report = correct_dictation(reference, prepare_student_text(typed), MarkingScheme::standard, french());
        // The size is set before the report is shown because line breaks, and with them the tag
        // boxes, depend on the width.
        view.resize(size);
        view.show_report(report, reference);
        view.show();
        // Runs the pending show and layout events, so that the boxes a test reads next belong to
        // the final layout.
        QCoreApplication::processEvents();
    }

    QTextEdit* corrected() const { return view.findChild<QTextEdit*>(QStringLiteral("corrected_text")); }

    // Each tag as "word=tag", the word as the corrected text shows it.
    QStringList tags() const {
        QStringList out;
        const QString text = corrected()->toPlainText();
        for (const WordTag& tag : view.word_tags()) {
            // begin and end are offsets into the displayed text, with end excluded. With "dors" at
            // 8 to 12, mid(8, 4) gives the word and the entry becomes "dors=accord".
            out << text.mid(tag.begin, tag.end - tag.begin) + u'=' + tag.text;
        }
        return out;
    }
};

QString plain_text(const QLabel* label) {
    // Drops the markup and evens out the spacing, so the legend is compared by its words whatever
    // HTML lays it out.
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText().replace(QChar(0x00A0), u' ').simplified();
}

} // namespace

class WordTagsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One tag under each wrong, missing or added piece, naming its kind; a glued or split group
    // is one piece with one tag.
    void every_error_carries_its_tag_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tags");
        // The full stop was never typed, yet its tag has a piece of text to sit under: the view
        // shows the missing piece too. The expected tags follow the order of the text.
        QTest::addRow("agreement and a full stop left out")
            << QStringLiteral("Le chat dort sur le tapis.") << QStringLiteral("Le chat dors sur le tapis")
            << QStringList{QStringLiteral("dors=accord"), QStringLiteral(".=ponctuation")};
        // The pupil typed a straight apostrophe where the reference has a curly one. That is no
        // error: "l'ecole" gets a tag for its accent only.
        QTest::addRow("agreement, homophone, accent")
            << QStringLiteral("Ce matin, les enfants vont à l’école avec leurs amis.")
            << QStringLiteral("Ce matin, les enfant vont a l'ecole avec leurs amis.")
            << QStringList{QStringLiteral("enfant=accord"), QStringLiteral("a=homophone"),
                           QStringLiteral("ecole=accent")};
        // The reference cuts "l’école" into several tokens and the pupil wrote a single word, but
        // the group still gets one tag, not one for each token.
        QTest::addRow("glued once") << QStringLiteral("Il va à l’école.") << QStringLiteral("Il va à lécole.")
                                    << QStringList{QStringLiteral("lécole=mots collés")};
        QTest::addRow("glued at the start") << QStringLiteral("J’ai un chat.") << QStringLiteral("Jai un chat.")
                                            << QStringList{QStringLiteral("Jai=mots collés")};
        // The reverse case: the tagged piece spans both halves and the space between them.
        QTest::addRow("split once") << QStringLiteral("Il est parti alors.") << QStringLiteral("Il est parti a lors.")
                                    << QStringList{QStringLiteral("a lors=mot coupé")};
        // A forgotten word is tagged under the expected word, since the pupil's text has nothing
        // to show.
        QTest::addRow("left out") << QStringLiteral("Le petit chat dort.") << QStringLiteral("Le chat dort.")
                                  << QStringList{QStringLiteral("petit=oubli")};
        QTest::addRow("added") << QStringLiteral("Le chat dort.") << QStringLiteral("Le gros chat dort.")
                               << QStringList{QStringLiteral("gros=ajout")};
        QTest::addRow("capital") << QStringLiteral("Paris est belle.") << QStringLiteral("paris est belle.")
                                 << QStringList{QStringLiteral("paris=majuscule")};
        QTest::addRow("hyphen") << QStringLiteral("Il viendra peut-être.") << QStringLiteral("Il viendra peut être.")
                                << QStringList{QStringLiteral("-=trait d’union")}; // shown inserted
        // A right copy must give an empty list, which catches tags put on correct words.
        QTest::addRow("no error") << QStringLiteral("Le chat dort.") << QStringLiteral("Le chat dort.")
                                  << QStringList{};
    }
    void every_error_carries_its_tag() {
        QFETCH(QString, reference);
        QFETCH(QString, typed);
        QFETCH(QStringList, tags);
        const ShownCorrection shown(reference.toStdString(), typed.toStdString());
        QCOMPARE(shown.tags(), tags);
    }

    // The tooltip gives the full name and what was expected, over the word and over its tag.
    void the_tooltip_names_the_kind_and_the_expected_form() {
        const ShownCorrection shown("Il va à l’école.", "Il va à lécole.");
        const std::vector<WordTag> tags = shown.view.word_tags();
        QCOMPARE(tags.size(), size_t(1));
        QCOMPARE(tags[0].tooltip, QStringLiteral("Mots collés ou coupés : on attendait « l’école », tu as écrit "
                                                 "« lécole »"));
        QWidget* viewport = shown.corrected()->viewport();
        // The two boxes are tried separately because the pointer may rest on either. Their centres
        // are used directly as viewport positions, the coordinates in which the boxes are given.
        for (const QRectF& box : {tags[0].word_box, tags[0].tag_box}) {
            const QPoint at = box.center().toPoint();
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            // Sent to the viewport, which is the widget that receives mouse and help events in a
            // scrolling text area.
            QCoreApplication::sendEvent(viewport, &help);
            QTRY_COMPARE(QToolTip::text(), tags[0].tooltip);
            // Hidden before the next box is tried, since both boxes give the same tooltip text.
            QToolTip::hideText();
        }
        const ShownCorrection added("Le chat dort.", "Le gros chat dort.");
        // An added word has no expected form, so the message says that nothing was expected
        // instead of quoting one.
        QCOMPARE(added.view.word_tags()[0].tooltip,
                 QStringLiteral("Mot en trop : rien n’était attendu ici, tu as écrit « gros »"));
    }

    // Each kind of this correction with the tag its words carry.
    void the_legend_gives_each_kind_its_tag() {
        const ShownCorrection shown("Ce matin, les enfants vont à l’école avec leurs amis.",
                                    "Ce matin les enfant vont a lécole avec leurs amis.");
        const QLabel* legend = shown.view.findChild<QLabel*>(QStringLiteral("correction_categories"));
        // The legend does not follow the text: "lécole" is the last error typed, yet its kind
        // comes second. A change of this order breaks the test.
        QCOMPARE(plain_text(legend), QStringLiteral("ponctuation ×1 mots collés ×1 accord ×1 homophone ×1"));
        QCOMPARE(legend->toolTip(), QStringLiteral("ponctuation : Ponctuation\nmots collés : Mots collés ou coupés\n"
                                                   "accord : Accord (genre, nombre, personne ou temps)\n"
                                                   "homophone : Homophone (un autre mot qui se dit pareil)"));
    }

    // Readable on a long text at the smallest window size and at a larger one: every tag sits
    // under its word, inside the text, and no two tags of a line overlap.
    void tags_stay_under_their_words_and_apart_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sentences");
        QTest::addRow("short, 1000x650") << QSize(1000, 650) << 1;
        // 84 sentences of 12 words make 1,008 words.
        QTest::addRow("1,000 words, 1000x650") << QSize(1000, 650) << 84;
        QTest::addRow("1,000 words, 1400x900") << QSize(1400, 900) << 84;
    }
    void tags_stay_under_their_words_and_apart() {
        QFETCH(QSize, size);
        QFETCH(int, sentences);
        // 12 words a sentence, four of them wrong, two of which are side by side.
        std::string reference;
        std::string typed;
        for (int i = 0; i < sentences; ++i) {
            reference += "Les enfants vont à l’école avec leurs amis et un petit chien. ";
            // The four errors are "enfant", "a", "lécole" and the missing full stop, so 84
            // sentences must give 336 tags. "a" and "lécole" stand side by side, where their tags,
            // wider than the words, are most likely to collide.
            typed += "Les enfant vont a lécole avec leurs amis et un petit chien ";
        }
        const ShownCorrection shown(reference, typed, size);
        const std::vector<WordTag> tags = shown.view.word_tags();
        QCOMPARE(static_cast<int>(tags.size()), 4 * sentences);
        const double width = shown.corrected()->viewport()->width();
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const WordTag& t = tags[k];
            QVERIFY2(t.tag_box.top() >= t.word_box.bottom(), qPrintable(t.text));
            QVERIFY2(t.tag_box.left() >= 0 && t.tag_box.right() <= width, qPrintable(t.text));
            // Equal tops mean that both tags are on the same line. Comparing each tag with the one
            // before is enough because the tags come in text order; k > 0 keeps the unsigned index
            // from wrapping.
            if (k > 0 && tags[k - 1].tag_box.top() == t.tag_box.top()) {
                // Tags may touch but not overlap.
                QVERIFY2(tags[k - 1].tag_box.right() <= t.tag_box.left(), qPrintable(t.text));
            }
            // Under the next line's words? No: the next line starts below the tag.
            if (k + 1 < tags.size() && tags[k + 1].word_box.top() > t.word_box.top()) {
                // Checked only where the next tagged word is on a lower line: that word must start
                // at or below the bottom of this tag.
                QVERIFY2(tags[k + 1].word_box.top() >= t.tag_box.bottom(), qPrintable(t.text));
            }
        }
    }
};

VELORA_QTEST_MAIN(WordTagsTest)

#include "word_tags_test.moc"
