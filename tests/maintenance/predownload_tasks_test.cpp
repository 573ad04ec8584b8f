/*
 * Writes a small dictation folder into a temporary directory and checks the list of synthesis
 * tasks built from it. Each test fills class folders with put, calls build for chosen classes,
 * then reads the returned tasks and the diagnostic lines the observer gathered. One task is
 * expected per sentence, numbered within its dictation, with the end announcement last. Sentences
 * with a recording and files that cannot be decoded give no task.
 */
#include "base/constants.h"
#include "base/paths.h"
#include "dictation/teacher_voice.h"
#include "maintenance/predownload.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace velora {
namespace {

namespace fs = std::filesystem;

struct LinesObserver : PredownloadObserver {
    void diagnostic(const std::string& line) override { lines.push_back(line); }
    void task_finished(const PredownloadTask&, const AudioResult&, const PredownloadProgress&) override {}
    std::vector<std::string> lines;
};

class PredownloadTasksTest : public ::testing::Test {
protected:
    void put(const std::string& cls, const std::string& file, const std::string& bytes) {
        test::write_file(dictees / path_from_utf8(cls) / path_from_utf8(file), bytes);
    }
    std::vector<PredownloadTask> build(const std::vector<std::string>& classes) {
        return build_predownload_tasks(dictees, classes, observer);
    }

    test::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path dictees = dir / path_from_utf8(DICTEES_DIR);
    LinesObserver observer;
};

void expect_end_task(const PredownloadTask& t) {
    EXPECT_TRUE(t.origin == SentenceOrigin::end_announcement());
    EXPECT_EQ(t.text, END_MESSAGE_TEXT);
}

TEST_F(PredownloadTasksTest, OneTaskPerSentenceInOrderThenTheEndAnnouncement) {
    // The leading spaces and the CRLF must not reach the task texts: this gives 3 sentences, the
    // other file 4, and with the announcement 8 tasks.
    put("CM1", "Dictée 1.txt", "  Le chat dort. Il fait beau.\r\nNous partons.\n");
    put("CM1", "Dictée 2.txt", "Un. Deux. Trois. Quatre.");
    const std::vector<PredownloadTask> tasks = build({"CM1"});

    ASSERT_EQ(tasks.size(), 8u);
    // A set, because the test does not fix which of the two files comes first.
    std::set<std::string> files;
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(tasks[i].origin.class_name, "CM1");
        EXPECT_FALSE(tasks[i].origin.end_message);
        files.insert(tasks[i].origin.dict_name);
    }
    EXPECT_EQ(files, (std::set<std::string>{"Dictée 1.txt", "Dictée 2.txt"}));
    // Within a file the indexes follow the sentences from 0, as a reading numbers them.
    for (size_t i = 0; i < 7; ++i) {
        const bool first_of_file = i == 0 || tasks[i].origin.dict_name != tasks[i - 1].origin.dict_name;
        EXPECT_EQ(tasks[i].origin.sentence_index, first_of_file ? 0 : tasks[i - 1].origin.sentence_index + 1);
    }
    // If the four-sentence file came first it fills tasks 0 to 3, so the other one starts at 4.
    const auto first = tasks[0].origin.dict_name == "Dictée 1.txt" ? tasks.begin() : tasks.begin() + 4;
    EXPECT_EQ(first[0].text, "Le chat dort.");
    EXPECT_EQ(first[2].text, "Nous partons.");
    expect_end_task(tasks.back());
    EXPECT_TRUE(observer.lines.empty());
}

TEST_F(PredownloadTasksTest, ClassesWithoutTxtFilesGiveTheEndTaskAloneAndCaseCounts) {
    put("CE1", "Dictée.TXT", "Une phrase.");
    put("CE1", "notes.md", "Une phrase.");
    fs::create_directories(dictees / "CE2");
    const std::vector<PredownloadTask> tasks = build({"CE1", "CE2"});
    ASSERT_EQ(tasks.size(), 1u);
    expect_end_task(tasks[0]);
}

TEST_F(PredownloadTasksTest, UnreadableFilesAndClassesAreSkippedWithOneLineEach) {
    put("CM1", "Bonne.txt", "Une phrase. Deux phrases.");
    // In UTF-8 the byte E9 opens a three-byte sequence, but a space follows it, so the file cannot
    // be decoded.
    put("CM1", "Latin1.txt", "Caf\xe9 cr\xe8me.");
    put("CM2", "Autre.txt", "Seule.");
    const std::vector<PredownloadTask> tasks = build({"CM1", "Disparue", "CM2"});

    // Two sentences from Bonne.txt, one from Autre.txt and the announcement: a failure in the
    // middle does not end the build.
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].origin.dict_name, "Bonne.txt");
    EXPECT_EQ(tasks[2].origin.dict_name, "Autre.txt");
    ASSERT_EQ(observer.lines.size(), 2u);
    // Sorted so the checks do not depend on the order of reporting; "classe" sorts before
    // "dictée".
    std::sort(observer.lines.begin(), observer.lines.end());
    EXPECT_EQ(observer.lines[0].rfind("Erreur chargement classe Disparue ", 0), 0u) << observer.lines[0];
    EXPECT_EQ(observer.lines[1].rfind("Erreur chargement dictée Latin1.txt ", 0), 0u) << observer.lines[1];
    EXPECT_NE(observer.lines[1].find("UTF-8"), std::string::npos);
}

// The reading plays the teacher's recording of a sentence: nothing to synthesise for it, while
// an accepted-spelling group is synthesised as its first spelling.
TEST_F(PredownloadTasksTest, RecordedSentencesAreLeftOutAndVariantsReadAsTheirFirst) {
    put("CM1", "Le loup.txt", "Le loup court. La {clé|clef} tourne.");
    // The recording sits in a folder named after the dictation, under a file name derived from the
    // sentence's text.
    put("CM1", "Le loup.voix/" + recording_file_name("Le loup court."), "ID3");
    const std::vector<PredownloadTask> tasks = build({"CM1"});
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].text, "La clé tourne.");
    // The sentence keeps index 1 although sentence 0 gave no task.
    EXPECT_EQ(tasks[0].origin.sentence_index, 1);
    expect_end_task(tasks[1]);
}

} // namespace
} // namespace velora
