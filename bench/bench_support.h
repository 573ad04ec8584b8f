// What several benchmark programs share: the process's own memory figures, and a PC's results
// database of realistic pupils' texts.
#pragma once

#include "store/database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace velora::bench {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 when it is missing.
inline long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

inline long resident_kb() {
    return status_kb("VmRSS:");
}

inline double peak_resident_mb() {
    return static_cast<double>(status_kb("VmHWM:")) / 1024.0;
}

// The peak resident size from here on: the kernel's high-water mark is reset to the current size.
inline void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// About 600 characters of a pupil's French, with a line break now and then.
inline std::string student_text(std::mt19937& rng) {
    static const char* const words[] = {"Le",      "chat",   "dort", "sur",  "tapis",  "élève", "école", "maîtresse",
                                        "rentrée", "cahier", "et",   "leur", "classe", "il",    "pleut", "déjà",
                                        "été",     "fini",   ",",    ".",    ";",      "\"",    "l’"};
    std::string text;
    while (text.size() < 600) {
        text += words[rng() % std::size(words)];
        text += rng() % 40 == 0 ? "\n" : " ";
    }
    return text;
}

// A new database at `db_path` holding `count` results of 900 pupils in six classes.
inline void fill_results_database(const std::filesystem::path& db_path, int count) {
    init_db(db_path);
    SQLite::Database db(db_path.string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db, "INSERT INTO results (student, class, dictation, date, score, total_words, "
                                 "mistakes, student_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::mt19937 rng(42);
    const char* const classes[] = {"CP", "CE1", "CE2", "CM1", "CM2", ""};
    for (int i = 0; i < count; ++i) {
        insert.bind(1, "Élève " + std::to_string(i % 900));
        insert.bind(2, classes[i % std::size(classes)]);
        insert.bind(3, "Dictée " + std::to_string(i % 40) + ".1");
        insert.bind(4, "2025-10-26T14:03:09.123456+00:00");
        insert.bind(5, static_cast<int>(rng() % 101));
        insert.bind(6, 110);
        insert.bind(7, static_cast<int>(rng() % 30));
        insert.bind(8, student_text(rng));
        insert.exec();
        insert.reset();
    }
    tx.commit();
}

} // namespace velora::bench
