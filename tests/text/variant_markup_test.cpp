/*
 * Covers the markup that lists accepted spellings as {a|b}. parse_variants turns marked text into
 * a plain reading plus one slot per group, and reading_text must give the same reading. The other
 * functions go the opposite way: variant_group builds the markup, and text_with_variants_shown
 * spells out the alternatives for display.
 */
#include "text/variant_markup.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct MarkupCase {
    const char* name;
    std::string marked;
    std::string reading;
    std::vector<std::vector<std::string>> groups; // each slot's spellings
};

TEST(VariantMarkupTest, GroupsReadAsTheirFirstSpelling) {
    // A brace that opens no complete group on its line stays literal, and "{{" stands for one
    // literal "{", which leaves the following "|b}" as plain text. Spaces around a spelling are
    // dropped, those inside it are kept.
    const MarkupCase cases[] = {
        {"sans accolade", "La clé est sous le paillasson.", "La clé est sous le paillasson.", {}},
        {"deux graphies", "La {clé|clef} est là.", "La clé est là.", {{"clé", "clef"}}},
        {"trois graphies et espaces",
         "Un { cuissot | cuisseau|cuissaut } rôti",
         "Un cuissot rôti",
         {{"cuissot", "cuisseau", "cuissaut"}}},
        {"plusieurs mots", "Il dit {au revoir|au-revoir}.", "Il dit au revoir.", {{"au revoir", "au-revoir"}}},
        {"deux groupes",
         "{clé|clef} et {événement|évènement}",
         "clé et événement",
         {{"clé", "clef"}, {"événement", "évènement"}}},
        {"accolade doublée", "Écris {{a|b} ici.", "Écris {a|b} ici.", {}},
        {"accolade seule", "Un { sans fin", "Un { sans fin", {}},
        {"fermante seule", "Une } seule", "Une } seule", {}},
        {"groupe coupé par la ligne", "Un {a\n|b} x", "Un {a\n|b} x", {}},
        {"accolade avant un groupe", "{ {clé|clef}", "{ clé", {{"clé", "clef"}}},
        {"une seule graphie", "Le {chat} dort", "Le chat dort", {{"chat"}}},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantText parsed = parse_variants(c.marked);
        EXPECT_EQ(parsed.reading, c.reading);
        EXPECT_EQ(reading_text(c.marked), c.reading);
        // Has to be fatal, since the loop below indexes parsed.slots by the expected count.
        ASSERT_EQ(parsed.slots.size(), c.groups.size());
        for (std::size_t k = 0; k < c.groups.size(); ++k) {
            const VariantSlot& slot = parsed.slots[k];
            EXPECT_EQ(slot.spellings, c.groups[k]);
            // Offsets are bytes in the reading, not in the marked text, with end exclusive: in "La
            // clé est là." the slot runs from 3 to 7, as "é" takes two bytes.
            EXPECT_EQ(parsed.reading.substr(slot.begin, slot.end - slot.begin), c.groups[k].front());
        }
    }
}

TEST(VariantMarkupTest, TheCorrectionShowsEveryAcceptedSpelling) {
    EXPECT_EQ(text_with_variants_shown("La {clé|clef} et {a|b|c}."), "La clé (ou clef) et a (ou b, ou c).");
    EXPECT_EQ(text_with_variants_shown("Rien {{ à voir"), "Rien { à voir");
    EXPECT_EQ(variant_group({"clé", "clef"}), "{clé|clef}");
    // A lone spelling gets no braces, though the parser accepts {chat} as a group of one.
    EXPECT_EQ(variant_group({"clé"}), "clé");
    EXPECT_EQ(parse_variants(variant_group({"a b", "c"})).slots.at(0).spellings,
              (std::vector<std::string>{"a b", "c"}));
}

} // namespace
} // namespace velora
