// The pupil's drafts in the drafts table, and the thread that writes them.
#include "store/database.h"
#include "store/drafts_store.h"
#include "support/process.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// The fields are class, dictation and first name, in that order; together they identify one draft.
const DraftKey LEA{"CM1", "Le chat", "Léa"};

// Builds a draft with its times already turned into stored text by draft_time. Leaving out cleared
// makes a live draft; giving it makes an erased one. The default for when is evaluated at each
// call, not once for the program.
Draft draft(const DraftKey& key, std::string text, system_clock::time_point when = system_clock::now(),
            std::optional<system_clock::time_point> cleared = std::nullopt) {
    return Draft{key, std::move(text), draft_time(when),
                 cleared ? std::optional<std::string>(draft_time(*cleared)) : std::nullopt};
}

class DraftsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }

    // dir must stay declared before db: members are initialised in this order, and db's path is
    // made from dir.
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST(DraftKeyTest, NeedsADictationAndAFirstNameLeftAfterTrimming) {
    struct Case {
        const char* dictation;
        const char* typed;
        std::optional<std::string> name;
    };
    // White space is cut from both ends but kept inside, so "Marie Anne" stays whole. A name that
    // is empty after the cut gives no key, and neither does an empty dictation.
    const Case cases[] = {
        {"Le chat", "Léa", "Léa"},
        {"Le chat", "  Léa \t", "Léa"},
        {"Le chat", "Marie Anne", "Marie Anne"},
        {"Le chat", "", std::nullopt},
        {"Le chat", "   ", std::nullopt},
        {"Le chat", "\u00A0\u202F\n", std::nullopt}, // no-break spaces are white space too
        {"", "Léa", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DraftKey> key = draft_key("CM1", c.dictation, c.typed);
        EXPECT_EQ(key ? std::optional<std::string>(key->name) : std::nullopt, c.name) << "[" << c.typed << "]";
    }
}

// A dictation with gaps keeps its answers as its draft's text, and gets them back as they were.
TEST(GapAnswersDraftTest, AnswersGoBackAsTheyWereAndNoneGivesNoDraft) {
    using Answers = std::vector<std::string>;
    // These would break a simple join of the answers: empty gaps must keep their position, and
    // quotes, line breaks or an answer that itself looks like a list must come back unchanged. The
    // third case has one answer after two empty gaps, which is enough to make a draft.
    for (const Answers& answers : {Answers{"saut", "", "enfants"}, Answers{"l’été", "a\"b", "\n"},
                                   Answers{"", "", "cour"}, Answers{"[\"x\"]"}}) {
        const std::string text = gap_answers_draft(answers);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(gap_answers_of_draft(text), answers) << text;
    }
    // Nothing answered (spaces are no answer): no draft to keep.
    for (const Answers& none : {Answers{}, Answers{"", ""}, Answers{" ", "\t"}}) {
        EXPECT_EQ(gap_answers_draft(none), "");
    }
    // A text typed in the text area before the teacher added gaps gives no answers.
    for (const std::string text : {"", "Le chat dort.", "{\"a\": 1}", "[1, 2", "[\"x\", 3]"}) {
        const Answers back = gap_answers_of_draft(text);
        // Two readings of ["x", 3] pass: refusing the whole list, or keeping "x" and leaving the
        // gap of the number empty.
        EXPECT_TRUE(back.empty() || back == (Answers{"x", ""})) << text;
    }
}

TEST_F(DraftsStoreTest, OneRowPerClassDictationAndNameThatATeachersToolCanRead) {
    save_draft(db, draft(LEA, "Le chat"));
    save_draft(db, draft(LEA, "Le chat dort"));
    save_draft(db, draft({"CM1", "Le chat", "Hugo"}, "Le cha"));
    save_draft(db, draft({"CE2", "Le chat", "Léa"}, "Le"));
    // The second save for the same key replaced the first text instead of adding a row, hence
    // three rows for four saves below.
    EXPECT_EQ(find_draft(db, LEA)->text, "Le chat dort");

    SQLite::Database plain(db.string());
    EXPECT_EQ(plain.execAndGet("SELECT count(*) FROM drafts").getInt(), 3);
    EXPECT_EQ(plain.execAndGet("SELECT text FROM drafts WHERE class = 'CM1' AND dictation = 'Le chat' AND name = 'Léa'")
                  .getString(),
              "Le chat dort");
    // In LIKE, _ stands for one character and % for any run, so this accepts
    // 2025-01-02T08:05:09+00:00 with or without a fraction of a second. The offset must be UTC.
    EXPECT_EQ(
        plain.execAndGet("SELECT count(*) FROM drafts WHERE updated_at LIKE '____-__-__T__:__:__%+00:00'").getInt(), 3);

    delete_draft(db, LEA);
    EXPECT_FALSE(find_draft(db, LEA));
    delete_draft(db, LEA); // nothing left to remove is no failure
    EXPECT_EQ(load_drafts(db, system_clock::now()).size(), 2u);
}

TEST_F(DraftsStoreTest, AnErasedDraftIsKeptSevenDaysAndALiveOneForEver) {
    const auto now = system_clock::now();
    // The seven days run from the time of erasing, not from the last change. A was last changed
    // 400 days ago but not erased, so it stays; C was erased 8 days ago and goes; D is one minute
    // short of the limit and stays.
    save_draft(db, draft({"CM1", "A", "Léa"}, "vieux mais gardé", now - 400 * 24h));
    save_draft(db, draft({"CM1", "B", "Léa"}, "effacé hier", now - 48h, now - 24h));
    save_draft(db, draft({"CM1", "C", "Léa"}, "effacé il y a 8 jours", now - 9 * 24h, now - 8 * 24h));
    save_draft(db, draft({"CM1", "D", "Léa"}, "effacé il y a presque 7 jours", now - 7 * 24h, now - 7 * 24h + 1min));

    std::vector<std::string> texts;
    for (const Draft& d : load_drafts(db, now)) {
        texts.push_back(d.text);
    }
    // Sorted so that the test does not depend on the order in which load_drafts returns the
    // drafts.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"effacé hier", "effacé il y a presque 7 jours", "vieux mais gardé"}));
    // This lookup comes after load_drafts, which is the call that purges old erased drafts from
    // the table.
    EXPECT_FALSE(find_draft(db, {"CM1", "C", "Léa"})) << "purged from the file, not only left out";
    EXPECT_TRUE(find_draft(db, {"CM1", "B", "Léa"})->cleared_at);
}

TEST_F(DraftsStoreTest, TheWriterStoresWhatItIsHandedAndTheLatestChangeOfAKeyWins) {
    DraftWriter writer(db);
    writer.save(draft(LEA, "L"));
    writer.save(draft(LEA, "Le"));
    // A save followed by a removal of the same key must end with no row, whichever of the two had
    // reached the database when the other was handed over.
    writer.save(draft({"CM1", "Le chat", "Hugo"}, "Il"));
    writer.remove({"CM1", "Le chat", "Hugo"});
    const std::string big(1 << 20, 'a'); // a pasted mebibyte arrives whole
    writer.save(draft({"CM1", "Gros", "Léa"}, big));
    // Writing happens on another thread, so the reads below mean something only after flush has
    // returned true: by then what was handed over is in the file.
    ASSERT_TRUE(writer.flush(5s));
    EXPECT_EQ(find_draft(db, LEA)->text, "Le");
    EXPECT_FALSE(find_draft(db, {"CM1", "Le chat", "Hugo"}));
    EXPECT_EQ(find_draft(db, {"CM1", "Gros", "Léa"})->text, big);
    EXPECT_EQ(writer.failed_writes(), 0);
}

TEST_F(DraftsStoreTest, ALockedDatabaseNeverHoldsTheCallerAndTheDraftIsWrittenOnceFree) {
    {
        // A try waits for the lock as long as it is held, and the lock is held until the release
        // below: a caller that waited for a write would never get there.
        DraftWriter patient(DatabaseFile(db, 1h), 30ms);
        test::HeldDatabaseLock lock(db, 1h);
        patient.save(draft(LEA, "Le ch"));
        patient.save(draft({"CM1", "Le chat", "Hugo"}, "parti"));
        patient.remove({"CM1", "Le chat", "Hugo"});
        // The release has to come before flush: while the lock is held, no write can finish and
        // flush could only run out of time.
        lock.release();
        ASSERT_TRUE(patient.flush(60s));
        EXPECT_EQ(find_draft(db, LEA)->text, "Le ch");
    }
    // Each try waits a second for the lock: failed tries are counted and tried again.
    DraftWriter writer(DatabaseFile(db, 1s), 30ms);
    {
        test::HeldDatabaseLock lock(db, 30s);
        writer.save(draft(LEA, "Le cha"));
        writer.save(draft(LEA, "Le chat"));
        writer.save(draft({"CM1", "Le chat", "Hugo"}, "parti"));
        writer.remove({"CM1", "Le chat", "Hugo"});
        // flush gives up after 150 ms and returns false, since the lock is still held and the
        // changes are still waiting.
        EXPECT_FALSE(writer.flush(150ms));
        // A try fails after about one second of waiting for the lock, so five seconds leave room
        // for at least one to be counted.
        EXPECT_TRUE(test::eventually([&] { return writer.failed_writes() >= 1; }, 5s));
        // The retried write carries an older text of the same key; it must not end up over this
        // one.
        writer.save(draft(LEA, "Le chat dort")); // handed over while a write is retried
        lock.release();
        ASSERT_TRUE(writer.flush(5s));
    }
    EXPECT_EQ(find_draft(db, LEA)->text, "Le chat dort");
    EXPECT_FALSE(find_draft(db, {"CM1", "Le chat", "Hugo"}));
}

TEST(DraftsTwoRootsTest, EachRootKeepsItsOwnDrafts) {
    test::TempDir a;
    test::TempDir b;
    init_db(a / "Velora_Q.db");
    init_db(b / "Velora_Q.db");
    {
        // Both writers are alive at once and use the same key, so any state shared between them
        // would show as the same text in both files.
        DraftWriter first(a / "Velora_Q.db");
        DraftWriter second(b / "Velora_Q.db");
        first.save(draft(LEA, "racine A"));
        second.save(draft(LEA, "racine B"));
        ASSERT_TRUE(first.flush(5s) && second.flush(5s));
    }
    EXPECT_EQ(find_draft(a / "Velora_Q.db", LEA)->text, "racine A");
    EXPECT_EQ(find_draft(b / "Velora_Q.db", LEA)->text, "racine B");
}

} // namespace
} // namespace velora
