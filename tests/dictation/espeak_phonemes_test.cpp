/*
 * Checks that phoneme transcription follows French pronunciation and gives the same answer while
 * another thread is synthesizing speech.
 */
#include "dictation/espeak_engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace velora {
namespace {

TEST(EspeakPhonemesTest, SaysWordsAsTheReadingVoiceDoes) {
    for (const std::string lang : {"fr", "fr-be", "fr-ca"}) {
        const std::vector<std::string> sounds = EspeakSpeechService::phonemes({"pain", "pin", "maison", ""}, lang);
        ASSERT_EQ(sounds.size(), 4u);
        EXPECT_FALSE(sounds[0].empty()) << lang;
        // "pain" and "pin" sound alike, so their phonemes must match; "maison" rules out an engine
        // that answers the same for everything. An empty word keeps its empty place, so results
        // line up with the words by index.
        EXPECT_EQ(sounds[0], sounds[1]) << lang;
        EXPECT_NE(sounds[0], sounds[2]) << lang;
        EXPECT_TRUE(sounds[3].empty());
    }
    EXPECT_TRUE(EspeakSpeechService::phonemes({}, "fr").empty());
}

TEST(EspeakPhonemesTest, TranscriptionAndSynthesisShareTheEngineSafely) {
    // The engine has one global state: a transcription during a reading must not disturb either.
    const std::vector<std::string> first = EspeakSpeechService::phonemes({"verre", "vert"}, "fr");
    std::thread reader([] {
        // Alternating the slow flag changes the engine's settings between syntheses.
        for (int k = 0; k < 5; ++k) {
            EXPECT_FALSE(
                EspeakSpeechService::synthesize_pcm("Le chat dort sur le tapis.", "fr", k % 2 == 0).samples.empty());
        }
    });
    for (int k = 0; k < 50; ++k) {
        // Switching between two voices means that a language left over from the previous call
        // would show in the comparison with first.
        EXPECT_EQ(EspeakSpeechService::phonemes({"verre", "vert"}, k % 2 == 0 ? "fr" : "fr-be").size(), 2u);
        EXPECT_EQ(EspeakSpeechService::phonemes({"verre", "vert"}, "fr"), first);
    }
    reader.join();
}

} // namespace
} // namespace velora
