// The correction as the pupil sees it after Ctrl+Entrée, at the window's smallest size (the view
// at 1000×650), for 50 and 1,000 words with one word in four wrong: the correction drawn from a
// report (the view's own work: the coloured text, the tags under the words, their layout and the
// first paint), the whole step from the texts (the comparison with its categories, then the
// same), and as the anchor a plain text box given the same pupil's text and painted at the same
// size. The dictionary and the voice are loaded before the timing starts. Offscreen.
#include "correction/correction_report.h"
#include "correction/ui/correction_view.h"
#include "ui_bench_main.h"

#include <QApplication>
#include <QPixmap>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace velora;

// A dictation of `words` words and a pupil's copy of it with one word in four wrong, in the kinds
// a class makes: an accent left out, an agreement, a glued elision, a word left out.
struct Copy {
    std::string reference;
    std::string typed;
};

Copy copy_of(int words) {
    static const char* const right[] = {"l’école",  "les",   "enfants", "vont",  "à",       "la",   "rivière", "été",
                                        "chantent", "forêt", "petits",  "chats", "dorment", "près", "du",      "feu"};
    static const char* const wrong[] = {"lécole", "les",   "enfant", "vont",  "a",     "la",   "riviere", "ete",
                                        "chante", "foret", "petit",  "chats", "dorme", "pres", "",        "feu"};
    std::mt19937 rng(7);
    Copy c;
    for (int i = 0; i < words; ++i) {
        const std::size_t k = rng() % std::size(right);
        const bool mistake = rng() % 4 == 0;
        const std::string sep = i % 12 == 11 ? ". " : " ";
        c.reference += std::string(right[k]) + sep;
        const std::string typed = mistake ? wrong[k] : right[k];
        c.typed += typed.empty() ? std::string() : typed + sep;
    }
    return c;
}

const LanguageData& french() {
    static const LanguageData data = french_language_data(default_french_dictionary_path(), "fr");
    return data;
}

CorrectionView& view() {
    static CorrectionView* shown = [] {
        auto* v = new CorrectionView(nullptr);
        v->resize(1000, 650);
        v->show();
        return v;
    }();
    return *shown;
}

void draw(QWidget& widget) {
    QPixmap pixmap(widget.size());
    widget.render(&pixmap);
    benchmark::DoNotOptimize(pixmap);
}

// The view's own work, from the report to the first paint.
void BM_CorrectionDrawn(benchmark::State& state) {
    const Copy c = copy_of(static_cast<int>(state.range(0)));
    const CorrectionReport report = correct_dictation(c.reference, c.typed, MarkingScheme::standard, french());
    for (auto _ : state) {
        view().show_report(report, c.reference);
        benchmark::DoNotOptimize(view().word_tags());
        draw(view());
    }
    state.counters["tags"] = static_cast<double>(view().word_tags().size());
}

// Ctrl+Entrée to the correction drawn: the comparison with its categories, then the view.
void BM_CorrectedAndDrawn(benchmark::State& state) {
    const Copy c = copy_of(static_cast<int>(state.range(0)));
    (void)correct_dictation(c.reference, c.typed, MarkingScheme::standard, french()); // the dictionary loaded
    for (auto _ : state) {
        const CorrectionReport report = correct_dictation(c.reference, c.typed, MarkingScheme::standard, french());
        view().show_report(report, c.reference);
        draw(view());
    }
}

// The anchor: the pupil's text alone in a text box of the same size, set and painted.
void BM_PlainTextDrawn(benchmark::State& state) {
    const Copy c = copy_of(static_cast<int>(state.range(0)));
    static QTextEdit* box = [] {
        auto* b = new QTextEdit(nullptr);
        b->resize(1000, 650);
        b->setFont(verdana(20));
        b->show();
        return b;
    }();
    const QString text = QString::fromStdString(c.typed);
    for (auto _ : state) {
        box->setPlainText(text);
        draw(*box);
    }
}

BENCHMARK(BM_PlainTextDrawn)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectionDrawn)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectedAndDrawn)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    velora::bench::run_ui_benchmarks(argc, argv);
}
