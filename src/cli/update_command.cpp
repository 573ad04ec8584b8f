#include "base/paths.h"
#include "cli/commands.h"
#include "maintenance/update.h"

#include <iostream>

namespace velora::cli {

namespace {

const char* box_kind(BoxKind kind) {
    switch (kind) {
    case BoxKind::error:
        return "error";
    case BoxKind::warning:
        return "warning";
    case BoxKind::info:
        break;
    }
    return "info";
}

// Each status and each box becomes one line on stdout, in the order the update reports them;
// there is nobody to wait for and no window to refresh.
class TerminalUpdateObserver final : public UpdateObserver {
public:
    void status(const std::string& text, StatusTone) override { std::cout << text << std::endl; }
    void show_box(BoxKind kind, const std::string& title, const std::string& text) override {
        std::cout << "[BOX " << box_kind(kind) << "] " << title << ": " << text << std::endl;
    }
    void post_box(BoxKind kind, const std::string& title, const std::string& text) override {
        show_box(kind, title, text);
    }
    void refresh() override {}
};

} // namespace

// The content update of the settings tab, from the terminal: exit 0 when it ends normally (also
// when some entries or archives failed, as the window's final status says), 1 otherwise.
void add_update_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand(
        "update", "Met à jour les dictées, les cours et l'image de soutien depuis le serveur de contenu");
    cmd->callback([&r] {
        r.action = [&r] {
            const Installation inst = load_installation(r.globals);
            try {
                create_data_folders(inst.paths);
            } catch (const std::exception& e) {
                std::cerr << "Impossible de créer les dossiers de données : " << failure_text(e) << '\n';
                return EXIT_FAILURE_CODE;
            }
            // The update rewrites the catalogue the window reads: never beside a running window.
            const RootLock lock(inst);
            TerminalUpdateObserver observer;
            const UpdateOutcome outcome = run_content_update(
                UpdateRequest{inst.config.manifest_url, inst.paths.root, inst.config.network}, observer);
            return outcome.normal_end() ? EXIT_OK : EXIT_FAILURE_CODE;
        };
    });
}

} // namespace velora::cli
