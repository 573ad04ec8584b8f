// velora-cli sentences FILE: the sentences of a dictation file and their spoken texts, as JSON.
#include "base/paths.h"
#include "cli/commands.h"
#include "dictation/catalogue.h"
#include "dictation/sentences.h"
#include "text/text_file.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace velora::cli {

namespace {

// Needs no installation: the file is read from the path given, wherever the data folder is, and
// nothing is stored.
int run_sentences(const std::string& file) {
    std::string text;
    try {
        // Only a file that cannot be read as text is reported here; other exceptions go up to
        // velora_cli_run.
        text = read_dictation_file(path_from_utf8(file));
    } catch (const TextFileError& e) {
        std::cerr << "Erreur lecture dictée : " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    // Starts as an array so that a text without sentences prints `[]` and not `null`.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const std::string& sentence : dictation_sentences(text)) {
        out.push_back({{"sentence", sentence}, {"spoken", prepare_spoken_text(sentence)}});
    }
    std::cout << out.dump() << '\n';
    return EXIT_OK;
}

} // namespace

void add_sentences_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "sentences", "Affiche les phrases d’un fichier de dictée et leur texte parlé (JSON sur la sortie standard)");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "Fichier de dictée (texte UTF-8)")->required();
    // Captures the action alone, since this command uses none of the global options.
    cmd->callback([&action = r.action, file] {
        action = [file] {
            return run_sentences(*file);
        };
    });
}

} // namespace velora::cli
