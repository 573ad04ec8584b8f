// velora-cli voice import|split|list: the teacher's recordings of a dictation's sentences.
#include "base/constants.h"
#include "base/paths.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "dictation/audio_decoding.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "dictation/teacher_voice.h"
#include "dictation/voice_split.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

// One set of options for the three subcommands: `sentence` is read by import only, and `file` by
// import and split.
struct VoiceOptions {
    std::string class_name;
    std::string dictation; // shown name or file name
    int sentence = 0;
    std::string file;
};

struct VoiceTarget {
    std::vector<std::string> sentences;
    std::filesystem::path voice_dir;
};

// Finds the dictation's sentences and the folder of its recordings. A dictation that cannot be
// read throws CommandFailed once the message is printed; the callers run this outside their try
// blocks, so it reaches velora_cli_run, which returns the code without a second message.
VoiceTarget voice_target(const Installation& inst, const VoiceOptions& options) {
    // A file name loses its extension here and gets it back below, so both ways of naming a
    // dictation lead to the same file and the same voice folder.
    const std::string title = has_extension(options.dictation, DICTATION_EXTENSION)
                                  ? dictation_shown_name(options.dictation)
                                  : options.dictation;
    const LoadedDictation loaded =
        read_dictation(inst.paths.dictees_dir, options.class_name, title + std::string(DICTATION_EXTENSION));
    if (!loaded.ok) {
        std::cerr << "Erreur lecture dictée : " << loaded.error << '\n';
        throw CommandFailed{};
    }
    return {loaded.sentences, voice_folder(inst.paths.dictees_dir, options.class_name, title)};
}

int run_import(const GlobalOptions& globals, const VoiceOptions& options) {
    const Installation inst = load_installation(globals);
    // Taken before the sentences are read and held until the function returns, so reading the
    // dictation and storing its voice happen under one lock.
    const RootLock lock(inst);
    const VoiceTarget target = voice_target(inst, options);
    try {
        // The sentences go along with the number, which is passed on as typed, counted from 1.
        const std::filesystem::path stored =
            import_recording(target.voice_dir, target.sentences, options.sentence, path_from_utf8(options.file));
        std::cout << "Phrase " << options.sentence << " enregistrée : " << path_to_utf8(stored) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return EXIT_OK;
}

// Prints where the one recording of the whole text is cut, and stores one piece per sentence.
int run_split(const GlobalOptions& globals, const VoiceOptions& options) {
    const Installation inst = load_installation(globals);
    const RootLock lock(inst);
    const VoiceTarget target = voice_target(inst, options);
    try {
        const PcmAudio mono = decode_audio_file(path_from_utf8(options.file));
        // Asks for as many pieces as there are sentences; the loop below relies on it when it
        // pairs piece k with sentence k.
        const VoiceSplit split = split_at_pauses(mono, target.sentences.size());
        // Stored before the report is printed, so JSON on stdout means that the pieces are already
        // in the voice folder.
        store_pieces(target.voice_dir, target.sentences, mono, split.cuts);
        nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < split.pieces.size(); ++k) {
            // Numbers start at 1, as --sentence expects: piece 0 is shown as phrase 1, and that
            // number can be given to `import` to replace a single piece.
            pieces.push_back({{"phrase", k + 1},
                              {"debut_s", split.pieces[k].start},
                              {"fin_s", split.pieces[k].end},
                              {"texte", target.sentences[k]}});
        }
        const nlohmann::ordered_json out = {{"duree_s", split.duration},
                                            {"coupures_s", split.cuts},
                                            {"pauses_trouvees", split.pauses_found},
                                            {"morceaux", pieces}};
        std::cout << out.dump() << '\n';
        // With 4 cuts and only 3 pauses heard, one cut was placed without a pause and should be
        // listened to. This is a warning only: the pieces are stored and the exit code stays
        // EXIT_OK.
        if (split.pauses_found < split.cuts.size()) {
            std::cerr << "Attention : " << split.pauses_found << " pause(s) entendue(s) pour " << split.cuts.size()
                      << " coupure(s) ; les autres coupent les morceaux les plus longs en deux.\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return EXIT_OK;
}

// Takes no RootLock, unlike import and split, so it does not compete with them for it.
int run_list(const GlobalOptions& globals, const VoiceOptions& options) {
    const Installation inst = load_installation(globals);
    const VoiceTarget target = voice_target(inst, options);
    const std::vector<VoiceState> states = voice_states(target.voice_dir, target.sentences);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // The states come in the order of the sentences, so one index serves both lists.
    for (std::size_t k = 0; k < states.size(); ++k) {
        out.push_back({{"phrase", k + 1}, {"texte", target.sentences[k]}, {"etat", voice_state_name(states[k])}});
    }
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

// CLI11 keeps references to these fields and writes to them during the parse, so `options` must
// outlive this call; add_voice_command holds it in a shared pointer.
void add_target_options(CLI::App* cmd, VoiceOptions& options) {
    cmd->add_option("--class", options.class_name, "La classe (dossier de VL_Dictées)")->required();
    cmd->add_option("--dictation", options.dictation, "La dictée (nom affiché ou nom de fichier)")->required();
}

} // namespace

void add_voice_command(CommandRegistry& r) {
    CLI::App* voice = r.app.add_subcommand("voice", "Les enregistrements de l’enseignant, phrase par phrase");
    // Exactly one is required: a bare `voice` is a usage error, whereas a bare `results` lists.
    voice->require_subcommand(1);
    // The three subcommands can share this object because a single one runs per command line. Each
    // action keeps a pointer to it and reads the values only when it is run.
    auto options = std::make_shared<VoiceOptions>();

    // Not named "import": clang-format reads that word as a C++ module import.
    CLI::App* import_cmd = voice->add_subcommand(
        "import", "Enregistre un fichier WAV, MP3 ou OGG comme la voix de l’enseignant pour une phrase");
    add_target_options(import_cmd, *options);
    // CLI11 converts the text to an integer, so a word in place of the number is refused during
    // the parse.
    import_cmd->add_option("--sentence", options->sentence, "Le numéro de la phrase (à partir de 1)")->required();
    import_cmd->add_option("FILE", options->file, "Le fichier audio (WAV, MP3 ou OGG)")->required();
    import_cmd->callback([&r, options] {
        r.action = [&r, options] {
            return run_import(r.globals, *options);
        };
    });

    CLI::App* split_cmd = voice->add_subcommand(
        "split", "Coupe un enregistrement de toute la dictée à ses pauses, un morceau par phrase (JSON des coupures)");
    add_target_options(split_cmd, *options);
    // The same field as import's FILE, but here it names the recording of the whole text.
    split_cmd->add_option("FILE", options->file, "L’enregistrement de toute la dictée (WAV, MP3 ou OGG)")->required();
    split_cmd->callback([&r, options] {
        r.action = [&r, options] {
            return run_split(r.globals, *options);
        };
    });

    CLI::App* list_cmd =
        voice->add_subcommand("list", "Chaque phrase et son état : enregistrée, à refaire, synthèse (JSON)");
    add_target_options(list_cmd, *options);
    list_cmd->callback([&r, options] {
        r.action = [&r, options] {
            return run_list(r.globals, *options);
        };
    });
}

} // namespace velora::cli
