#pragma once

// Internal to the correction subsystem: how words sound, espeak-ng's transcriptions kept once made.

#include <filesystem>
#include <string>
#include <vector>

namespace velora {

// espeak-ng's IPA transcription of each word with the voice of lang_code ("" when espeak-ng cannot
// run), as EspeakSpeechService::phonemes gives it. A transcription is made once: it is kept for the
// life of the process and, when cache_dir is not empty, in a file of that folder (one per voice,
// "mot<TAB>transcription" lines, appended to), so that the next process need not start espeak-ng
// for a word it has already heard. A damaged line of that file is passed over. Safe from any
// number of threads.
std::vector<std::string> word_sounds(const std::vector<std::string>& words, const std::string& lang_code,
                                     const std::filesystem::path& cache_dir);

// The file of the transcriptions of a voice in a cache folder.
std::filesystem::path word_sounds_path(const std::filesystem::path& cache_dir, const std::string& lang_code);

} // namespace velora
