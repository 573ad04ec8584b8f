// velora-cli say and dictate, run as a user runs them, with SDL's disk driver standing in for the
// sound card so the test can tell that something was heard.
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tone_audio.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two tests need the program's path itself: one passes it to run_program with another environment,
// the other keeps a ChildProcess that it can send a signal.
const fs::path CLI = test::cli_program();

// True when the last fifth of a second of a raw S16 stereo file at 44.1 kHz (or more) is silent.
bool ends_in_silence(const fs::path& raw) {
    const std::string bytes = test::read_file(raw);
    // A fifth of a second is 8820 frames; with two channels of two bytes each that makes 35280
    // bytes.
    constexpr std::size_t tail = 44100 / 5 * 2 * 2;
    // Too little output is not silence: the Ctrl+C test polls this while the file is still
    // growing, and must go on waiting.
    if (bytes.size() < tail) {
        return false;
    }
    // The start is rounded down to a whole four-byte stereo frame. With 40001 bytes, 4721 becomes
    // 4720; from an odd offset, each value would mix the high byte of one sample with the low byte
    // of the next. A lone last byte is left out by the i + 1 test.
    for (std::size_t i = (bytes.size() - tail) & ~std::size_t{3}; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Going through unsigned char prevents sign extension, which
        // would let a low byte of 0x80 or more overwrite the high one. Bytes 0x18 0xFC give
        // 0xFC18, that is -1000, which still counts as silent.
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (sample > 1000 || sample < -1000) {
            return false;
        }
    }
    return true;
}

// Samples above a whisper in a raw S16 file.
std::size_t loud_samples(const fs::path& raw) {
    const std::string bytes = test::read_file(raw);
    std::size_t loud = 0;
    // Both channels are counted, so one loud stereo frame adds two.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
        loud += (sample > 1000 || sample < -1000) ? 1 : 0;
    }
    return loud;
}

// A throwaway installation with one class and one dictation of a single sentence. The
// configuration, the captured sound and the files made by the tests live in conf, apart from the
// root the program works on. Each test builds its own rig, so no recording or cached audio passes
// from one to another.
struct CliRig {
    test::TempDir root;
    test::TempDir conf;
    fs::path config;
    // Built from conf, so conf has to stay declared above it: members are initialised in order of
    // declaration.
    fs::path audio = conf / "heard.raw";

    explicit CliRig(const std::string& extra_config = "") {
        config = test::write_test_config(conf.path(), extra_config);
        test::write_file(root / "VL_Dictées" / "CE1" / "Le chat.txt", "Le chat dort.");
    }
    // Works on its own copy of the command and adds the options that point the program at this rig
    // after the command's own words.
    std::vector<std::string> args(std::vector<std::string> command) const {
        command.insert(command.end(), {"--root", root.path().string(), "--config", config.string()});
        return command;
    }
    // Sends the sound to the audio file instead of a sound card. A run must be given this
    // environment before loud_samples or ends_in_silence can tell anything about it.
    std::map<std::string, std::string> env() const {
        return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio.string()}};
    }
};

TEST(CliCommandsTest, SayWritesAnMp3OfTheSpokenSentence) {
    CliRig rig;
    const fs::path out = rig.conf / "phrase.mp3";
    const test::ProgramRun r =
        test::run_cli(rig.args({"say", "Bonjour, les enfants.", "-o", out.string(), "--lang", "fr-be", "--slow"}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, out.string() + "\n");
    EXPECT_GT(fs::file_size(out), 1000u);
    // The += works on a temporary copy of the path, giving phrase.mp3.tmp and leaving out as it
    // was. No half-written file may remain beside the finished one.
    EXPECT_FALSE(fs::exists(fs::path(out) += ".tmp"));

    // Exit code 2 stands for a command that is refused as written, here an unsupported language
    // and then a missing -o; a command that is accepted but fails exits with 1.
    EXPECT_EQ(test::run_cli(rig.args({"say", "x", "-o", out.string(), "--lang", "en"})).code, 2);
    EXPECT_EQ(test::run_cli(rig.args({"say", "x"})).code, 2);
}

TEST(CliCommandsTest, SayThroughAServerThatIsDownFailsWithItsCause) {
    // The test relies on nothing listening on this loopback port, so the connection fails without
    // leaving the machine; the two-second limit bounds the wait.
    CliRig rig("[speech]\nengine = \"http\"\nhttp_url = \"http://127.0.0.1:9/tts?t={text}\"\ntimeout_s = 2\n");
    const fs::path out = rig.conf / "phrase.mp3";
    const test::ProgramRun r = test::run_cli(rig.args({"say", "Bonjour.", "-o", out.string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Erreur audio: Serveur de synthèse injoignable"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

// espeak-ng used to end the process from inside the library when its data was missing.
TEST(CliCommandsTest, SayWithoutTheSpeechDataFailsInFrenchAndExitsNormally) {
    CliRig rig;
    // An existing but empty folder, so the library is pointed at a real place that lacks its data
    // files.
    test::TempDir empty;
    const fs::path out = rig.conf / "phrase.mp3";
    const test::ProgramRun r = test::run_program(CLI, rig.args({"say", "Bonjour.", "-o", out.string()}),
                                                 {{"ESPEAK_DATA_PATH", empty.path().string()}});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Erreur audio: Synthèse vocale indisponible : données d'espeak-ng introuvables dans « " +
                         empty.path().string() + " »"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("phontab"), std::string::npos) << "espeak-ng's own words stay for the IT person";
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::path(out) += ".tmp"));
}

TEST(CliCommandsTest, DictateReadsEverySentenceAndIsHeard) {
    CliRig rig;
    const test::ProgramRun r =
        test::run_cli(rig.args({"dictate", "CE1", "Le chat", "--repetitions", "2", "--pause", "0"}), rig.env());
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole output is compared, so an extra line, a missing repetition or a change of order
    // fails the test.
    EXPECT_EQ(r.out, "Démarrage : Le chat.txt. Écoutez...\n"
                     "Lecture phrase 1/1 (Rép 1/2)\n"
                     "Lecture phrase 1/1 (Rép 2/2)\n"
                     "Dictée terminée. Relisez et corrigez.\n");
    // At 44.1 kHz in stereo, 10000 samples are a little over a tenth of a second of sound: enough
    // to rule out a click, and far less than a spoken sentence.
    EXPECT_GT(loud_samples(rig.audio), 10000u);
    // The sentence and the end announcement, each in the file named after what it says.
    std::vector<std::string> made;
    for (const fs::directory_entry& e : fs::directory_iterator(rig.root / "VL_CacheAudio")) {
        made.push_back(e.path().extension().string());
    }
    // Two files for three readings: the second repetition reuses the sentence's file, and the end
    // announcement has its own. Comparing extensions also shows that no temporary file was left,
    // and the order of the directory listing does not matter.
    EXPECT_EQ(made, (std::vector<std::string>{".mp3", ".mp3"}));
}

TEST(CliCommandsTest, DictateThroughAnUnreachableSpeechServerStopsAtTheFirstSentence) {
    CliRig rig("[speech]\nengine = \"http\"\nhttp_url = \"http://127.0.0.1:9/tts?t={text}\"\ntimeout_s = 2\n");
    test::write_file(rig.root / "VL_Dictées" / "CE1" / "Deux phrases.txt", "Le chat dort. Il fait beau.");
    const test::ProgramRun r =
        test::run_cli(rig.args({"dictate", "CE1", "Deux phrases", "--repetitions", "3", "--pause", "0"}), rig.env());
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string first = "Démarrage : Deux phrases.txt. Écoutez...\nLecture phrase 1/2 (Rép 1/3)\n";
    // rfind with position 0 only matches at the start, so this is a prefix test. It must be an
    // ASSERT, because the substr below needs the prefix to be there.
    ASSERT_EQ(r.out.rfind(first, 0), 0u) << r.out;
    const std::string failure = r.out.substr(first.size());
    EXPECT_EQ(failure.rfind("Erreur audio : Serveur de synthèse injoignable", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(" — la dictée est arrêtée.\n")) << failure;
    EXPECT_EQ(std::count(failure.begin(), failure.end(), '\n'), 1) << "one line, and nothing after it";
    // Nothing may be played after the failure, not even the end announcement.
    EXPECT_EQ(loud_samples(rig.audio), 0u);
}

TEST(CliCommandsTest, DictateStopsCleanlyOnCtrlC) {
    CliRig rig;
    // The 30 s pause leaves a wide window in which to interrupt the program between two
    // repetitions.
    test::ChildProcess child(CLI, rig.args({"dictate", "CE1", "Le chat.txt", "--repetitions", "3", "--pause", "30"}),
                             rig.env());
    ASSERT_TRUE(test::eventually([&] { return child.stdout_text().find("(Rép 1/3)") != std::string::npos; }, 10s));
    // Inside the 30 s pause once the first reading has been heard and the output is silent again.
    ASSERT_TRUE(test::eventually([&] { return loud_samples(rig.audio) > 1000 && ends_in_silence(rig.audio); }, 10s));
    child.signal(SIGINT);
    // Three seconds is far shorter than the pause, so an exit within that time shows that the
    // signal cut the pause short rather than waiting for its end.
    const std::optional<int> code = child.wait(3s);
    ASSERT_TRUE(code.has_value());
    // An ordinary exit code, together with the farewell line checked below, shows that the program
    // handled SIGINT itself instead of being killed by it.
    EXPECT_EQ(*code, 1);
    const std::string out = child.stdout_text();
    EXPECT_EQ(out.substr(out.size() - std::string("Dictée arrêtée par l'utilisateur.\n").size()),
              "Dictée arrêtée par l'utilisateur.\n");
    EXPECT_EQ(out.find("(Rép 2/3)"), std::string::npos);
}

TEST(CliCommandsTest, DictateOfAMissingClassOrDictationFails) {
    CliRig rig;
    const test::ProgramRun no_class = test::run_cli(rig.args({"dictate", "CM2", "Le chat"}));
    EXPECT_EQ(no_class.code, 1);
    EXPECT_NE(no_class.err.find("Classe introuvable : CM2"), std::string::npos);
    const test::ProgramRun no_file = test::run_cli(rig.args({"dictate", "CE1", "Absente"}));
    EXPECT_EQ(no_file.code, 1);
    EXPECT_NE(no_file.err.find("Erreur lecture dictée: "), std::string::npos);
    // The class and the dictation exist here, so the code 2 comes from the repetition count alone.
    EXPECT_EQ(test::run_cli(rig.args({"dictate", "CE1", "Le chat", "--repetitions", "9"})).code, 2);
}

// A WAV file of one second of a 440 Hz tone, as a teacher's recording stands in for a voice.
std::string tone_wav() {
    constexpr int rate = 22050;
    std::string pcm;
    for (int i = 0; i < rate; ++i) {
        // The peak of 12000 is well above the threshold of 1000 used by loud_samples, so the tone
        // counts as heard.
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
        pcm.push_back(static_cast<char>(v & 0xFF));
        pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // RIFF numbers are stored low byte first; writing them byte by byte keeps the file the same
    // whatever the machine's byte order.
    const auto u32 = [](std::uint32_t x) {
        return std::string{static_cast<char>(x & 0xFF), static_cast<char>((x >> 8) & 0xFF),
                           static_cast<char>((x >> 16) & 0xFF), static_cast<char>((x >> 24) & 0xFF)};
    };
    const auto u16 = [](std::uint16_t x) {
        return std::string{static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)};
    };
    // One second of 16-bit mono at 22050 Hz is 44100 bytes of sound, so the RIFF size is 44136.
    // The 36 covers what follows the size field before the samples: 4 bytes for WAVE, 24 for the
    // format chunk and 8 for the data header.
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

// Returns the state of each sentence in the order the program lists them. The dictation is fixed,
// so the caller must have written Deux phrases.txt in CE1 first. The exit code is checked with
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::string> voice_list_states(const CliRig& rig) {
    const test::ProgramRun r =
        test::run_cli(rig.args({"voice", "list", "--class", "CE1", "--dictation", "Deux phrases"}));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> states;
    for (const auto& s : nlohmann::json::parse(r.out)) {
        states.push_back(s["etat"]);
    }
    return states;
}

// A sentence the teacher recorded is read in the teacher's voice; once its text changes, it is
// to be recorded again and the synthetic voice reads it meanwhile.
TEST(CliCommandsTest, ARecordedSentenceIsReadInTheTeachersVoiceUntilItsTextChanges) {
    CliRig rig;
    const fs::path dictation = rig.root / "VL_Dictées" / "CE1" / "Deux phrases.txt";
    test::write_file(dictation, "Le chat dort. Il fait beau.");
    const fs::path wav = rig.conf / "ma voix.wav";
    test::write_file(wav, tone_wav());
    const test::ProgramRun imported = test::run_cli(rig.args(
        {"voice", "import", "--class", "CE1", "--dictation", "Deux phrases", "--sentence", "1", wav.string()}));
    ASSERT_EQ(imported.code, 0) << imported.err;
    const fs::path voices = rig.root / "VL_Dictées" / "CE1" / "Deux phrases.voix";
    const auto index = nlohmann::json::parse(test::read_file(voices / "index.json"));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["phrase"], 1);
    // The index keeps the sentence as it was when recorded; the later edit to the dictation is
    // noticed against this state.
    EXPECT_EQ(index[0]["texte"], "Le chat dort.");
    EXPECT_GT(fs::file_size(voices / std::string(index[0]["fichier"])), 1000u);
    EXPECT_EQ(voice_list_states(rig), (std::vector<std::string>{"enregistrée", "synthèse"}));

    const test::ProgramRun read =
        test::run_cli(rig.args({"dictate", "CE1", "Deux phrases", "--repetitions", "1", "--pause", "0"}), rig.env());
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.out.find("Lecture phrase 1/2 (Rép 1/1) (voix de l’enseignant)\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("Lecture phrase 2/2 (Rép 1/1)\n"), std::string::npos) << read.out;
    EXPECT_GT(loud_samples(rig.audio), 10000u);

    // Only the first sentence changes, so its recording goes stale while the second, never
    // recorded, stays with the synthetic voice.
    test::write_file(dictation, "Le chien dort. Il fait beau.");
    EXPECT_EQ(voice_list_states(rig), (std::vector<std::string>{"à refaire", "synthèse"}));
    const test::ProgramRun again =
        test::run_cli(rig.args({"dictate", "CE1", "Deux phrases", "--repetitions", "1", "--pause", "0"}), rig.env());
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out.find("voix de l’enseignant"), std::string::npos) << again.out;

    // Neither a sentence that is not there nor a file that is not audio is stored.
    const fs::path text = rig.conf / "notes.txt";
    test::write_file(text, "pas du son");
    // Each pair has one fault only: sentence 3 of a two-sentence dictation with a good recording,
    // then an existing sentence with a text file.
    for (const auto& [sentence, file] : {std::pair{"3", wav}, std::pair{"1", text}}) {
        const test::ProgramRun refused =
            test::run_cli(rig.args({"voice", "import", "--class", "CE1", "--dictation", "Deux phrases", "--sentence",
                                    sentence, file.string()}));
        EXPECT_EQ(refused.code, 1) << sentence;
        EXPECT_NE(refused.err.find("Erreur : "), std::string::npos) << refused.err;
    }
    // The refused imports must leave the states as they were; sentence 1 in particular must not
    // pass for recorded again.
    EXPECT_EQ(voice_list_states(rig), (std::vector<std::string>{"à refaire", "synthèse"}));
}

// One reading of the whole text with three sentences: cut in the middle of its two pauses, each
// piece stored as its sentence's voice and read by the dictation in the teacher's voice.
TEST(CliCommandsTest, VoiceSplitCutsAWholeRecordingAtItsPausesAndStoresEachSentence) {
    CliRig rig;
    test::write_file(rig.root / "VL_Dictées" / "CE1" / "Trois phrases.txt",
                     "Le chat dort. Il fait nuit. La lune brille.");
    const fs::path wav = rig.conf / "toute la dictée.wav";
    // The tones leave pauses from 1.0 to 1.6 s and from 2.2 to 2.8 s, whose middles are the cuts
    // expected below, 1.3 and 2.5 s.
    test::write_file(wav, test::wav_bytes(test::tones(3.6, {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}}, 200)));
    const test::ProgramRun r =
        test::run_cli(rig.args({"voice", "split", "--class", "CE1", "--dictation", "Trois phrases", wav.string()}));
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json out = nlohmann::json::parse(r.out);
    ASSERT_EQ(out["coupures_s"].size(), 2u) << r.out;
    EXPECT_NEAR(out["coupures_s"][0].get<double>(), 1.3, 0.05);
    EXPECT_NEAR(out["coupures_s"][1].get<double>(), 2.5, 0.05);
    EXPECT_EQ(out["pauses_trouvees"], 2);
    ASSERT_EQ(out["morceaux"].size(), 3u);
    const double starts[] = {0.3, 1.6, 2.8};
    const double ends[] = {1.0, 2.2, 3.3};
    // Pieces are reported by where their sound starts and ends, not by the cuts: the first runs
    // from 0.3 to 1.0 s although the cut falls at 1.3 s.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(out["morceaux"][k]["debut_s"].get<double>(), starts[k], 0.05) << k;
        EXPECT_NEAR(out["morceaux"][k]["fin_s"].get<double>(), ends[k], 0.05) << k;
    }
    EXPECT_EQ(out["morceaux"][2]["texte"], "La lune brille.");

    const test::ProgramRun list =
        test::run_cli(rig.args({"voice", "list", "--class", "CE1", "--dictation", "Trois phrases"}));
    ASSERT_EQ(list.code, 0) << list.err;
    for (const auto& s : nlohmann::json::parse(list.out)) {
        EXPECT_EQ(s["etat"], "enregistrée") << list.out;
    }
    const test::ProgramRun read =
        test::run_cli(rig.args({"dictate", "CE1", "Trois phrases", "--repetitions", "1", "--pause", "0"}), rig.env());
    ASSERT_EQ(read.code, 0) << read.err;
    // The last sentence is checked because it is stored only if both cuts were found and every
    // piece was matched to its sentence.
    EXPECT_NE(read.out.find("Lecture phrase 3/3 (Rép 1/1) (voix de l’enseignant)\n"), std::string::npos) << read.out;

    const fs::path noise = rig.conf / "bruit.ogg";
    test::write_file(noise, "pas du son");
    EXPECT_EQ(
        test::run_cli(rig.args({"voice", "split", "--class", "CE1", "--dictation", "Trois phrases", noise.string()}))
            .code,
        1);
}

} // namespace
} // namespace velora
