// French-looking texts for the benchmarks of the correction, and a pupil's copy of one.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace velora::bench {

// Builds texts from a seed, so a benchmark gets the same input at each run: the standard fixes the
// sequence of std::mt19937, and plain remainders keep the picks the same across libraries, which a
// standard distribution would not. french_text strings together words of a list, and with_errors
// splits such a text at its spaces, spoils some words and joins them again.
inline const std::vector<std::string> WORDS = {
    "le",       "la",      "les",         "un",        "une",     "des",     "petit",      "enfant",    "maison",
    "jardin",   "école",   "maître",      "élève",     "chat",    "chien",   "arbre",      "forêt",     "rivière",
    "soleil",   "pluie",   "matin",       "soir",      "hiver",   "été",     "automne",    "printemps", "joue",
    "marche",   "regarde", "écrit",       "lit",       "chante",  "attend",  "découvre",   "traverse",  "ouvre",
    "dans",     "sur",     "sous",        "avec",      "sans",    "pour",    "vers",       "près",      "loin",
    "et",       "mais",    "ou",          "donc",      "car",     "qui",     "que",        "dont",      "où",
    "grand",    "beau",    "vieux",       "nouvelle",  "blanche", "heureux", "silencieux", "toujours",  "souvent",
    "l’oiseau", "d’abord", "aujourd’hui", "peut-être", "c’est",   "qu’il",   "jusqu’au",   "lorsqu’on", "s’envole"};

// French-looking text: words with commas and sentence ends, about `tokens` tokens long.
inline std::string french_text(int tokens, unsigned seed, const std::vector<std::string>& words = WORDS) {
    std::mt19937 rng(seed);
    std::string text;
    int count = 0;
    int in_sentence = 0;
    // Punctuation marks count as tokens, so the text can end one over: at 11999 of 12000, a word
    // and a comma make 12001.
    while (count < tokens) {
        text += words[rng() % words.size()];
        ++count;
        ++in_sentence;
        // A full stop can come from the seventh word of a sentence on, one time in eight; a comma
        // leaves in_sentence as it is.
        if (in_sentence > 6 && rng() % 8 == 0) {
            text += ".";
            ++count;
            in_sentence = 0;
        } else if (rng() % 9 == 0) {
            text += ",";
            ++count;
        }
        text += " ";
    }
    return text;
}

// The pupil's copy: `errors` words misspelt, dropped or doubled.
inline std::string with_errors(const std::string& text, int errors, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // Each piece runs to the space after it, which french_text also puts after its last word,
        // so start ends exactly at text.size(). A mark stays glued to its word.
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (int k = 0; k < errors; ++k) {
        // The same word can be drawn twice, so errors is the number of changes and fewer words may
        // differ.
        std::string& w = words[rng() % words.size()];
        switch (rng() % 3) {
        case 0:
            w += "e";
            break;
        case 1:
            w.clear();
            break;
        default:
            w += " " + w;
            break;
        }
    }
    std::string out;
    for (const std::string& w : words) {
        // A dropped word still gets its space, which leaves two in a row.
        out += w + " ";
    }
    return out;
}

// Shorter words, as in the first years' dictations: 12,000 tokens of them fit in the 64 KiB the
// correction takes.
inline const std::vector<std::string> SHORT_WORDS = {
    "le",    "la",   "les",   "un",    "une",  "des",  "il",    "elle",  "on",        "et",    "ou",
    "où",    "mais", "car",   "qui",   "que",  "dans", "sur",   "sous",  "avec",      "pour",  "chat",
    "chien", "lit",  "nuit",  "jour",  "mer",  "feu",  "bois",  "pain",  "lait",      "riz",   "vent",
    "ciel",  "loup", "roi",   "joue",  "voit", "dort", "lit",   "rit",   "va",        "vient", "part",
    "grand", "beau", "vieux", "petit", "doux", "noir", "l’eau", "c’est", "peut-être", "d’or"};

} // namespace velora::bench
