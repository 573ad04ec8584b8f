// velora-cli say: one sentence through the configured speech engine, as the cache would make it.
#include "base/atomic_file.h"
#include "base/constants.h"
#include "cli/commands.h"
#include "dictation/sentences.h"
#include "dictation/speech_service.h"

#include <iostream>

namespace velora::cli {

namespace {

// Built from LANGUAGES, so a language added there is accepted by --lang without a change here.
std::vector<std::string> language_codes() {
    std::vector<std::string> codes;
    for (const Language& l : LANGUAGES) {
        codes.emplace_back(l.code);
    }
    return codes;
}

} // namespace

void add_say_command(CommandRegistry& r) {
    struct Options {
        std::string sentence;
        std::string output;
        std::string lang = std::string(DEFAULT_LANG);
        bool slow = false;
    };
    // The parse writes into this object after the function has returned; the callback and the
    // action share its ownership.
    auto options = std::make_shared<Options>();
    CLI::App* cmd = r.app.add_subcommand("say", "Synthétise une phrase (texte parlé, ponctuation en mots) en MP3");
    cmd->add_option("SENTENCE", options->sentence, "La phrase à dire")->required();
    cmd->add_option("-o,--output", options->output, "Fichier MP3 à écrire")->required()->type_name("FILE.mp3");
    // Checked during the parse, so an unknown code ends as a usage error before the installation
    // is loaded.
    cmd->add_option("--lang", options->lang, "Code de langue")->check(CLI::IsMember(language_codes()));
    cmd->add_flag("--slow", options->slow, "Lecture lente");
    cmd->callback([&r, options] {
        r.action = [&r, options] {
            const Installation inst = load_installation(r.globals);
            const std::shared_ptr<SpeechService> speech = make_speech_service(inst.config.speech, inst.config.network);
            // The temporary name is made from a copy of this path: `a.mp3` gives `a.mp3.tmp` in
            // the same folder, and `out` itself stays unchanged.
            const std::filesystem::path out = path_from_utf8(options->output);
            // Under the cache's temporary name, so a failure never leaves half a file at `out`.
            AtomicFile file(out, std::filesystem::path(out) += ".tmp");
            // The engine receives the prepared text, the same that the `sentences` command shows
            // as "spoken", and writes to the temporary path only.
            const SpeechResult made = speech->synthesize_to_file(prepare_spoken_text(options->sentence), options->lang,
                                                                 options->slow, file.temporary_path());
            // A failed synthesis is reported through `ok`; returning here skips the commit.
            if (!made.ok) {
                std::cerr << "Erreur audio: " << made.message << '\n';
                return EXIT_FAILURE_CODE;
            }
            try {
                // Only now does the finished sound take its final name, which is why this failure
                // is handled apart from the synthesis.
                file.commit();
            } catch (const AtomicFileError& e) {
                std::cerr << e.what() << '\n';
                return EXIT_FAILURE_CODE;
            }
            // Printed after the commit, so a path on stdout means that the file is in place.
            std::cout << path_to_utf8(out) << '\n';
            return EXIT_OK;
        };
    });
}

} // namespace velora::cli
