#pragma once

#include <array>
#include <chrono>
#include <string_view>

namespace velora {

// Names under the application root.
inline constexpr std::string_view COURS_DIR = "VL_Cours";
inline constexpr std::string_view DICTEES_DIR = "VL_Dictées";
inline constexpr std::string_view CACHE_DIR = "VL_CacheAudio";
inline constexpr std::string_view COFFEE_DIR = "VL_Offir_un_café";
inline constexpr std::string_view COFFEE_QR_CODE = "Qr_Code_Orvane.jpg";
inline constexpr std::string_view DB_PATH = "Velora_Q.db";
inline constexpr std::string_view LOCK_FILE = "VLrun.lock";

inline constexpr std::string_view APP_NAME = "Velora Zivov - Pro";
inline constexpr std::string_view APP_ICON = "Velora_Zivov.ico";
// The Debian package, and the name of its folders under /usr/lib, /usr/share, /etc and /var/lib.
inline constexpr std::string_view PACKAGE_NAME = "velora-zivov";
// The project's version, from CMakeLists.txt's project(VERSION): the one place it is written.
inline constexpr std::string_view VERSION = VELORA_VERSION;
inline constexpr std::string_view LAST_UPDATE = "26/10/2025";

// Reading settings, their choices and defaults.
inline constexpr std::array<int, 8> PAUSE_OPTIONS = {1, 2, 5, 7, 9, 12, 15, 20};
inline constexpr int DEFAULT_PAUSE = 12;
inline constexpr int READ_REPETITIONS = 3;
inline constexpr std::string_view DEFAULT_LANG = "fr";
inline constexpr bool DEFAULT_SLOW = true;

struct Language {
    std::string_view display_name;
    std::string_view code;
};
inline constexpr std::array<Language, 3> LANGUAGES = {{
    {"Français (France)", "fr"},
    {"Français (Canada)", "fr-ca"},
    {"Français (Belgique)", "fr-be"},
}};

// The teacher password's settings keys: the salted, slow form (libsodium's Argon2id string) and
// the unsalted SHA-256 of older databases, replaced by the first form at the next login. Only one
// of the two is ever stored.
inline constexpr std::string_view TEACHER_PASSWORD_ARGON2_KEY = "teacher_password_argon2id";
inline constexpr std::string_view TEACHER_PASSWORD_KEY = "teacher_password_hash";

// The spoken end announcement, shared by every dictation.
inline constexpr std::string_view END_MESSAGE_TEXT =
    "La dictée est terminée Relisez votre texte et cliquez sur Correction";
inline constexpr std::string_view END_MESSAGE_FILENAME = "Fin de la dictée.mp3";
inline constexpr std::string_view END_MESSAGE_LANG = "fr";
inline constexpr bool END_MESSAGE_SLOW = false;

// The results server: how long it may stay silent, while connecting (TLS and authentication
// included) and while answering a statement; how long the sender waits before trying again while
// results wait.
inline constexpr std::chrono::milliseconds RESULTS_SERVER_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds SYNC_RETRY_INTERVAL{60000};

} // namespace velora
