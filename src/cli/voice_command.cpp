// velora-cli voice import|list: the teacher's recordings of a dictation's sentences.
#include "base/constants.h"
#include "base/paths.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "dictation/teacher_voice.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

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

VoiceTarget voice_target(const Installation& inst, const VoiceOptions& options) {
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
    const RootLock lock(inst);
    const VoiceTarget target = voice_target(inst, options);
    try {
        const std::filesystem::path stored =
            import_recording(target.voice_dir, target.sentences, options.sentence, path_from_utf8(options.file));
        std::cout << "Phrase " << options.sentence << " enregistrée : " << path_to_utf8(stored) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return EXIT_OK;
}

int run_list(const GlobalOptions& globals, const VoiceOptions& options) {
    const Installation inst = load_installation(globals);
    const VoiceTarget target = voice_target(inst, options);
    const std::vector<VoiceState> states = voice_states(target.voice_dir, target.sentences);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < states.size(); ++k) {
        out.push_back({{"phrase", k + 1}, {"texte", target.sentences[k]}, {"etat", voice_state_name(states[k])}});
    }
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

void add_target_options(CLI::App* cmd, VoiceOptions& options) {
    cmd->add_option("--class", options.class_name, "La classe (dossier de VL_Dictées)")->required();
    cmd->add_option("--dictation", options.dictation, "La dictée (nom affiché ou nom de fichier)")->required();
}

} // namespace

void add_voice_command(CommandRegistry& r) {
    CLI::App* voice = r.app.add_subcommand("voice", "Les enregistrements de l’enseignant, phrase par phrase");
    voice->require_subcommand(1);
    auto options = std::make_shared<VoiceOptions>();

    CLI::App* import = voice->add_subcommand(
        "import", "Enregistre un fichier WAV ou MP3 comme la voix de l’enseignant pour une phrase");
    add_target_options(import, *options);
    import->add_option("--sentence", options->sentence, "Le numéro de la phrase (à partir de 1)")->required();
    import->add_option("FILE", options->file, "Le fichier audio (WAV 16 bits ou MP3)")->required();
    import->callback([&r, options] {
        r.action = [&r, options] {
            return run_import(r.globals, *options);
};
} // namespace velora::cli
);

CLI::App* list = voice->add_subcommand("list", "Chaque phrase et son état : enregistrée, à refaire, synthèse (JSON)");
add_target_options(list, *options);
list->callback([&r, options] {
    r.action = [&r, options] {
        return run_list(r.globals, *options);
    };
});
}

} // namespace velora::cli
