/*
 * Makes CLI11 speak French by rewriting the English text it produces. speak_french() installs the
 * two ways in: FrenchFormatter, which lets CLI11 lay out the help and then replaces words in it,
 * and a failure message that passes each error through french_parse_error(). That function picks a
 * table of wordings by exception type and gives it to reword(). The tables depend on CLI11's exact
 * English, so a changed wording there is no longer translated and takes a fallback path instead.
 */
#include "cli/cli_french.h"

#include <cctype>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

namespace velora::cli {

namespace {

// One English wording of CLI11 and its French form ($1, $2… for the parts kept).
struct Wording {
    // Matched against the whole message, so a pattern has to cover the text from its first to its
    // last character.
    std::regex english;
    const char* french;
};

// The first pattern that matches wins, so a table lists its narrow wordings before the general
// ones. An empty result means that no wording matched, and callers test for it.
std::string reword(const std::string& text, const std::vector<Wording>& wordings) {
    for (const Wording& w : wordings) {
        if (std::regex_match(text, w.english)) {
            return std::regex_replace(text, w.english, w.french);
        }
    }
    return {};
}

// The French text is kept as a bare pointer, so it must outlive the table; the string literals
// passed here do.
Wording w(const char* english, const char* french) {
    return {std::regex(english), french};
}

// What a validator says of a value (after "--option: ").
std::string french_validation(const std::string& text) {
    // Static, so the patterns are compiled once, at the first call. "Value 75 not in range 0 to
    // 60" becomes "la valeur 75 n'est pas entre 0 et 60".
    static const std::vector<Wording> wordings = {
        w(R"(Value (.*) not in range (.*) to (.*))", "la valeur $1 n'est pas entre $2 et $3"),
        w(R"((.*) not in (\{.*\}))", "« $1 » n'est pas parmi $2"),
        w(R"(Failed parsing (.*) as a (.*))", "« $1 » n'est pas une valeur de type $2"),
        w(R"(File does not exist: (.*))", "fichier introuvable : $1"),
        w(R"(Directory does not exist: (.*))", "dossier introuvable : $1"),
        w(R"(Path does not exist: (.*))", "chemin introuvable : $1"),
        w(R"(File is actually a directory: (.*))", "« $1 » est un dossier, pas un fichier"),
        w(R"(Directory is actually a file: (.*))", "« $1 » est un fichier, pas un dossier"),
    };
    const std::string french = reword(text, wordings);
    // An unknown reason is kept in English, so the caller can still name the option in front of
    // it.
    return french.empty() ? text : french;
}

// The kinds of value of the help ("TEXT", "INT in [0 - 60]") and its other English words.
std::string french_help_words(std::string text) {
    // The word boundaries keep a longer word such as CONTEXT intact. The replacements run one
    // after the other on the same text: "INT in [0 - 60]" becomes "ENTIER in [0 - 60]", then
    // "ENTIER dans [0 - 60]".
    static const std::vector<std::pair<std::regex, const char*>> words = {
        {std::regex(R"(\bTEXT\b)"), "TEXTE"},           {std::regex(R"(\bU?INT\b)"), "ENTIER"},
        {std::regex(R"(\bFLOAT\b)"), "NOMBRE"},         {std::regex(R"(\bBOOLEAN\b)"), "BOOLÉEN"},
        {std::regex(R"(\bREQUIRED\b)"), "OBLIGATOIRE"}, {std::regex(R"( in \[)"), " dans ["},
    };
    for (const auto& [english, french] : words) {
        text = std::regex_replace(text, english, french);
    }
    return text;
}

// Text without `from` comes back unchanged, so a heading laid out differently by CLI11 is still
// shown, just without the French form.
std::string replace_first(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Each override calls CLI11's own method first and edits its result, so layout and wrapping stay
// CLI11's work. The labels set in the constructor are looked up by their English key.
class FrenchFormatter final : public CLI::Formatter {
public:
    FrenchFormatter() {
        label("Usage", "Utilisation");
        label("SUBCOMMAND", "SOUS-COMMANDE");
        label("SUBCOMMANDS", "SOUS-COMMANDES");
        label("Positionals", "Arguments");
        label("Needs", "Demande");
        label("Excludes", "Exclut");
    }

    // Headings as French sets them: a space before the colon.
    std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override {
        return replace_first(CLI::Formatter::make_group(group, is_positional, std::move(opts)), group + ":\n",
                             group + " :\n");
    }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        // The text searched for is already French because the "Usage" label was replaced in the
        // constructor; the two must change together.
        return replace_first(CLI::Formatter::make_usage(app, std::move(name)), "Utilisation:", "Utilisation :");
    }
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        // Unlike the usage line, this heading is searched for in English and with this exact
        // spelling; a subcommand group with another heading keeps it.
        return replace_first(CLI::Formatter::make_subcommands(app, mode), "\nSubcommands:\n", "\nSous-commandes :\n");
    }
    std::string make_option_opts(const CLI::Option* opt) const override {
        return french_help_words(CLI::Formatter::make_option_opts(opt));
    }
};

// "velora-cli compare" for an error in the arguments of compare.
std::string command_line_of(const CLI::App* app) {
    std::string name = app->get_name();
    for (const CLI::App* sub = app; sub != nullptr;) {
        // Without a filter, get_subcommands() gives the subcommands found on the command line, not
        // all those defined. The walk follows the first one at each level and stops where none was
        // parsed.
        const std::vector<CLI::App*> parsed = sub->get_subcommands();
        sub = parsed.empty() ? nullptr : parsed.front();
        if (sub != nullptr) {
            name += " " + sub->get_name();
        }
    }
    return name;
}

} // namespace

std::string french_parse_error(const CLI::Error& error) {
    const std::string text = error.what();
    // The order matters: "A subcommand is required" also fits the last pattern, which would give
    // "A subcommand est obligatoire".
    static const std::vector<Wording> required = {
        w(R"(A subcommand is required)", "une sous-commande est obligatoire"),
        w(R"(Requires at least (\d+) subcommands)", "au moins $1 sous-commandes sont obligatoires"),
        w(R"((.*) is required)", "$1 est obligatoire"),
    };
    static const std::vector<Wording> extras = {
        w(R"(The following argument was not expected: (.*))", "l'argument suivant n'était pas attendu : $1"),
        w(R"(The following arguments were not expected: (.*))", "les arguments suivants n'étaient pas attendus : $1"),
    };
    static const std::vector<Wording> conversion = {
        w(R"(The value (.*) is not an allowed value for (.*))", "la valeur $1 n'est pas permise pour $2"),
        w(R"(Could not convert: (.*) = (.*))", "valeur illisible pour $1 : $2"),
        w(R"((.*): too many inputs for a flag)", "$1 ne prend pas de valeur"),
        w(R"((.*): Should be true/false or a number)", "$1 : true, false ou un nombre attendu"),
    };
    // The placeholders may change places: "Expected exactly 2 arguments to --size, got 3" becomes
    // "--size attend exactement 2 valeurs, 3 données". The "1 required" wording precedes the one
    // with a number, which would match it too and put it in the plural.
    static const std::vector<Wording> mismatch = {
        w(R"(Expected exactly (\d+) arguments to (.*), got (\d+))", "$2 attend exactement $1 valeurs, $3 données"),
        w(R"(Expected at least (\d+) arguments to (.*), got (\d+))", "$2 attend au moins $1 valeurs, $3 données"),
        w(R"((.*): At least (\d+) required but received (\d+))", "$1 : au moins $2 valeurs attendues, $3 reçues"),
        w(R"((.*): At Most (\d+) required but received (\d+))", "$1 : au plus $2 valeurs attendues, $3 reçues"),
        w(R"((.*): 1 required (.*) missing)", "$1 : valeur $2 manquante"),
        w(R"((.*): (\d+) required (.*) missing)", "$1 : $2 valeurs $3 manquantes"),
        w(R"((.*) was given a disallowed flag override)", "$1 : valeur interdite pour cette option"),
    };
    static const std::vector<Wording> requires_other = {w(R"((.*) requires (.*))", "$1 demande aussi $2")};
    static const std::vector<Wording> excludes = {w(R"((.*) excludes (.*))", "$1 ne va pas avec $2")};
    static const std::vector<Wording> file = {w(R"((.*) was not readable \(missing\?\))", "$1 illisible (absent ?)")};
    // The name stops at the first colon and the reason keeps any later one: "REF_FILE: File does
    // not exist: a.txt" splits into "REF_FILE" and "File does not exist: a.txt".
    static const std::regex option_and_reason(R"(([^:]+): (.*))");

    std::string french;
    // The type is tested before the wording, so a loose pattern such as "(.*) requires (.*)" never
    // sees an error of another kind.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        french = reword(text, required);
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        french = reword(text, extras);
    } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        std::smatch parts;
        french = std::regex_match(text, parts, option_and_reason)
                     ? parts[1].str() + " : " + french_validation(parts[2].str())
                     : french_validation(text);
    } else if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        french = reword(text, conversion);
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        french = french_help_words(reword(text, mismatch)); // it names the kind of value
    } else if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        french = reword(text, requires_other);
    } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        french = reword(text, excludes);
    } else if (dynamic_cast<const CLI::FileError*>(&error) != nullptr) {
        french = reword(text, file);
    }
    // Reached for an error type not tested above as well as for an unmatched wording. The result
    // is never empty, which the failure message relies on when it changes the first character.
    if (french.empty()) {
        return "arguments incorrects (" + text + ")";
    }
    return french;
}

void speak_french(CLI::App& app, const std::string& version) {
    app.formatter(std::make_shared<FrenchFormatter>());
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("--version", version, "Affiche la version du programme et quitte");
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        std::string sentence = french_parse_error(error);
        // toupper() needs a value in the range of unsigned char, and a UTF-8 byte can be negative
        // as a plain char. Only the first byte is changed: "l'argument" becomes "L'argument".
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        return "Erreur : " + sentence + "\nPour l'aide : " + command_line_of(failed) + " --help\n";
    });
}

} // namespace velora::cli
