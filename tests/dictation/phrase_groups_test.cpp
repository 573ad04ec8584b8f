#include "dictation/phrase_groups.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct GroupCase {
    const char* sentence;
    std::vector<std::string> groups;
};

TEST(PhraseGroups, CutAtCommasThenAtNaturalBreaksIntoTwoToFiveWords) {
    const GroupCase cases[] = {
        // Commas first, whatever the length of the parts.
        {"Hier, il a neigé.", {"Hier,", "il a neigé."}},
        {"Le matin, les oiseaux chantent, puis ils se taisent.",
         {"Le matin,", "les oiseaux chantent,", "puis ils se taisent."}},
        {"Attention : le chien mord !", {"Attention :", "le chien mord !"}},
        // A mark written apart stays with its word.
        {"Hier , il a neigé .", {"Hier ,", "il a neigé ."}},
        // Before prepositions.
        {"Le petit chat de la voisine dort sur le canapé du salon.",
         {"Le petit chat", "de la voisine dort", "sur le canapé du salon."}},
        // Before a relative pronoun and a conjunction, in a long sentence without commas.
        {"La maison qui se trouve au bout du chemin est grande et très ancienne.",
         {"La maison", "qui se trouve", "au bout du chemin", "est grande", "et très ancienne."}},
        // An elided preposition or conjunction starts a group too.
        {"Les enfants jouent dans la cour parce qu’il fait beau.",
         {"Les enfants jouent", "dans la cour", "parce qu’il fait beau."}},
        {"Il attend près de la porte lorsqu’elle arrive.", {"Il attend", "près de la porte", "lorsqu’elle arrive."}},
        // No natural break at all: still groups of two to five words.
        {"Mon grand frère Paul mange beaucoup trop souvent des bonbons roses.",
         {"Mon grand frère Paul", "mange beaucoup trop souvent", "des bonbons roses."}},
        // Five words at most stay whole; six are cut.
        {"Il pleut.", {"Il pleut."}},
        {"Le chat dort sur le lit.", {"Le chat dort", "sur le lit."}},
        {"Le chat dort sur moi.", {"Le chat dort sur moi."}},
        {"Bonjour !", {"Bonjour !"}},
        {"", {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        const std::vector<std::string> groups = phrase_groups(c.sentence);
        EXPECT_EQ(groups, c.groups);
        for (const std::string& group : groups) {
            int words = 1;
            for (const char ch : group) {
                words += ch == ' ' ? 1 : 0;
            }
            EXPECT_LE(words, 6) << group; // five words, and a mark written apart
        }
    }
}

} // namespace
} // namespace velora
