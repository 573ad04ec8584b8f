// One recording of a whole dictation, cut at its pauses into a piece per sentence and stored as
// the teacher's voice; files decoded through SDL2_mixer (WAV, and OGG made by sox).
#include "dictation/audio_decoding.h"
#include "dictation/teacher_voice.h"
#include "dictation/voice_split.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tone_audio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velora {
namespace {

namespace fs = std::filesystem;
using test::ToneSpan;

constexpr double TOLERANCE = 0.05;

// One recording to synthesise and the split it must give. Times are in seconds from the start; for
// n pieces there are n - 1 cuts and n expected spans, so the case with a single sentence has no
// cut.
struct SplitCase {
    const char* name;
    double duration;
    std::vector<ToneSpan> sound;
    int hiss;
    std::size_t pieces;
    std::vector<double> cuts;       // where they must be
    std::vector<ToneSpan> expected; // each piece's sound
    // Can be lower than the number of cuts: with one pause for three sentences it is 1, and the
    // second cut comes from halving a piece.
    std::size_t pauses_found;
};

TEST(VoiceSplit, CutsAtTheLongestPausesAndFindsEachPiecesSound) {
    const SplitCase cases[] = {
        {"three tones in silence",
         3.6,
         {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}},
         0,
         3,
         {1.3, 2.5},
         {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}},
         2},
        {"three tones over a microphone's hiss",
         3.6,
         {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}},
         300,
         3,
         {1.3, 2.5},
         {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}},
         2},
        // A comma's short breath inside the first sentence is no sentence end.
        {"a comma's breath stays inside its sentence",
         3.6,
         {{0.2, 0.8}, {1.0, 1.5}, {2.1, 2.6}, {3.2, 3.5}},
         0,
         3,
         {1.8, 2.9},
         {{0.2, 1.5}, {2.1, 2.6}, {3.2, 3.5}},
         2},
        {"one sentence: no cut", 1.5, {{0.4, 1.1}}, 0, 1, {}, {{0.4, 1.1}}, 0},
        // Only one pause for three sentences: the longer piece is halved, to be dragged.
        {"too few pauses halve the longest piece",
         3.0,
         {{0.2, 2.0}, {2.5, 2.9}},
         0,
         3,
         {1.1, 2.25},
         {{0.2, 1.1}, {1.1, 2.0}, {2.5, 2.9}},
         1},
    };
    for (const SplitCase& c : cases) {
        const PcmAudio pcm = test::tones(c.duration, c.sound, c.hiss);
        const VoiceSplit split = split_at_pauses(pcm, c.pieces);
        EXPECT_NEAR(split.duration, c.duration, 0.001) << c.name;
        EXPECT_EQ(split.pauses_found, c.pauses_found) << c.name;
        // The loops below index the result by the expected size, so a differing size has to end
        // the test before they read past the end.
        ASSERT_EQ(split.cuts.size(), c.cuts.size()) << c.name;
        for (std::size_t k = 0; k < c.cuts.size(); ++k) {
            EXPECT_NEAR(split.cuts[k], c.cuts[k], TOLERANCE) << c.name << ", cut " << k;
        }
        ASSERT_EQ(split.pieces.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_NEAR(split.pieces[k].start, c.expected[k].start, TOLERANCE) << c.name << ", piece " << k;
            EXPECT_NEAR(split.pieces[k].end, c.expected[k].end, TOLERANCE) << c.name << ", piece " << k;
        }
    }
}

TEST(VoiceSplit, SilenceOrAToneWithoutPausesGivesEvenPiecesNotACrash) {
    // Silence throughout, sound throughout, and no samples at all. The expected cut is taken from
    // split.duration, so one check serves each length: 1.0 for the two-second recordings.
    for (const PcmAudio& pcm : {test::tones(2.0, {}), test::tones(2.0, {{0.0, 2.0}}), PcmAudio{}}) {
        const VoiceSplit split = split_at_pauses(pcm, 2);
        EXPECT_EQ(split.pauses_found, 0u);
        ASSERT_EQ(split.cuts.size(), 1u);
        EXPECT_NEAR(split.cuts[0], split.duration / 2, TOLERANCE);
    }
}

// The teacher dragged a cut: the pieces follow it, each keeping only its sound.
TEST(VoiceSplit, MovedCutsGiveThePiecesBetweenThem) {
    const PcmAudio pcm = test::tones(3.6, {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}});
    const std::vector<SoundSpan> spans = sound_between(pcm, {2.5});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].start, 0.3, TOLERANCE);
    EXPECT_NEAR(spans[0].end, 2.2, TOLERANCE);
    EXPECT_NEAR(spans[1].start, 2.8, TOLERANCE);
    const PcmAudio piece = excerpt(pcm, spans[1], 0.15, 2.5, 3.6);
    // The margin of 0.15 s is added at both ends: 2.65 to 3.45, or 0.8 s, which stays within the
    // bounds 2.5 and 3.6. Samples divided by the rate are a length in seconds only for audio of
    // one channel.
    EXPECT_NEAR(static_cast<double>(piece.samples.size()) / pcm.sample_rate, (3.3 + 0.15) - (2.8 - 0.15), 0.03);
}

TEST(VoiceSplit, TheEnvelopeShowsWhereTheSoundIs) {
    // Four peaks over two seconds stand for 0.5 s each, so the tone starting at 1.0 fills the last
    // two.
    const std::vector<float> peaks = peak_envelope(test::tones(2.0, {{1.0, 2.0}}), 4);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_LT(peaks[0], 0.01f);
    EXPECT_LT(peaks[1], 0.01f);
    EXPECT_GT(peaks[2], 0.3f);
    EXPECT_GT(peaks[3], 0.3f);
}

// Each piece is stored as its sentence's recording: heard back, it is the tone of that sentence.
TEST(TeacherVoicePieces, EachSentenceGetsItsPieceOfTheWholeRecording) {
    test::TempDir dir;
    const std::vector<std::string> sentences = {"Le chat dort.", "Il fait nuit.", "La lune brille."};
    const PcmAudio whole = test::tones(3.6, {{0.3, 1.0}, {1.6, 2.0}, {2.8, 3.3}});
    store_pieces(dir.path(), sentences, whole, split_at_pauses(whole, 3).cuts);
    EXPECT_EQ(voice_states(dir.path(), sentences), std::vector<VoiceState>(3, VoiceState::recorded));
    const double lengths[] = {0.7, 0.4, 0.5};
    for (std::size_t k = 0; k < 3; ++k) {
        const PcmAudio heard = decode_audio_file(*recording_for(dir.path(), sentences[k]));
        // 0.84 of the tone's length is expected to count as loud: 0.588 s for the first sentence's
        // 0.7 s, give or take 0.1.
        EXPECT_NEAR(static_cast<double>(test::loud_count(heard)) / heard.sample_rate, lengths[k] * 0.84, 0.1)
            << sentences[k];
    }
    // One cut makes two pieces for three sentences; the counts must agree, or the call throws.
    EXPECT_THROW(store_pieces(dir.path(), sentences, whole, {1.3}), std::runtime_error);
}

// OGG made by a Debian tool, as a teacher's phone or recorder gives it; WAV as a PC records it.
TEST(TeacherVoiceImport, OggAndWavFilesAreReEncodedAndAWrongFileIsRefused) {
    test::TempDir dir;
    const fs::path wav = dir / "tone.wav";
    test::write_file(wav, test::wav_bytes(test::tones(1.0, {{0.2, 0.8}})));
    const fs::path ogg = dir / "tone.ogg";
    const test::ProgramRun sox = test::run_program("/usr/bin/sox", {wav.string(), ogg.string()});
    ASSERT_EQ(sox.code, 0) << sox.err;

    const fs::path voices = dir / "voix";
    const std::vector<std::string> sentences = {"Le chat dort.", "Il fait nuit."};
    // Sentence numbers start at 1. The quiet margins must survive the import too: the whole second
    // is expected back, not just the 0.6 s of tone.
    for (const auto& [number, file] : {std::pair{1, ogg}, std::pair{2, wav}}) {
        const fs::path stored = import_recording(voices, sentences, number, file);
        const PcmAudio heard = decode_audio_file(stored);
        EXPECT_EQ(heard.channels, 1) << file;
        EXPECT_NEAR(static_cast<double>(heard.samples.size()) / heard.sample_rate, 1.0, 0.1) << file;
        EXPECT_GT(test::loud_count(heard), static_cast<std::size_t>(heard.sample_rate / 4)) << file;
    }
    EXPECT_EQ(voice_states(voices, sentences), std::vector<VoiceState>(2, VoiceState::recorded));

    const fs::path text = dir / "notes.ogg";
    test::write_file(text, "pas du son");
    try {
        import_recording(voices, sentences, 1, text);
        ADD_FAILURE() << "a text file was taken as audio";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ni un fichier OGG"), std::string::npos) << e.what();
    }
    const fs::path broken = dir / "cassé.ogg";
    // Ogg data begins with these four letters, so a look at the start alone would accept the file;
    // the refusal has to come from reading further.
    test::write_file(broken, "OggS" + std::string(200, 'x'));
    EXPECT_THROW(import_recording(voices, sentences, 1, broken), std::runtime_error);
}

// Deleting a recording "à refaire" takes its file away too, not only the mark.
TEST(TeacherVoiceDelete, ARecordingForAFormerTextGoesWithItsMark) {
    test::TempDir dir;
    const PcmAudio tone = test::tones(0.5, {{0.1, 0.4}});
    store_recording(dir.path(), {"Le chat dort."}, 1, tone);
    const std::vector<std::string> edited = {"Le chien dort."};
    ASSERT_EQ(voice_states(dir.path(), edited), std::vector<VoiceState>{VoiceState::to_redo});
    // The list holds only the new sentence, yet the file to remove is named after the old one; the
    // sentence number, 1, is what ties the two together.
    EXPECT_TRUE(delete_recording(dir.path(), edited, 1));
    EXPECT_EQ(voice_states(dir.path(), edited), std::vector<VoiceState>{VoiceState::synthesis});
    EXPECT_FALSE(fs::exists(dir / recording_file_name("Le chat dort.")));
}

} // namespace
} // namespace velora
