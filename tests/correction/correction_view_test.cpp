/*
 * Fixes the exact texts and tags of the pieces that correction_view_pieces makes from a
 * comparison: a heading, the marked text, a summary and a colour legend. The first test compares
 * the whole list on one example, start and end separately; the second looks at the added word of
 * another.
 */
#include "correction/correction_view.h"

#include <gtest/gtest.h>

namespace velora {

void PrintTo(const CorrectionPiece& piece, std::ostream* os) {
    *os << correction_tag_name(piece.tag) << " \"" << piece.text << "\"";
}

namespace {

TEST(CorrectionViewPiecesTest, PiecesOfTheExample) {
    const ComparisonResult r = compare_for_correction("Le chat dort sur le tapis.", "Le chat dors sur le tapis");
    const std::vector<CorrectionPiece> pieces = correction_view_pieces(r);
    const std::vector<CorrectionPiece> head = {
        {"✅ CORRECTION DÉTAILLÉE :\n\n", CorrectionTag::equal},
        {"Le chat ", CorrectionTag::equal},
        {"dors", CorrectionTag::mistake},
        {" (dort) ", CorrectionTag::equal},
        {"sur le tapis ", CorrectionTag::equal},
        {" . ", CorrectionTag::missing},
        {"\n\n" + std::string(60, '=') + "\n", CorrectionTag::equal},
        {"RÉSUMÉ DES ERREURS :\n", CorrectionTag::equal},
        {"Score final : 71%\n", CorrectionTag::equal},
        {"Mots totaux : 7\n", CorrectionTag::equal},
        {"Erreurs comptées : 2\n\n", CorrectionTag::equal},
    };
    // Having more than 11 pieces also makes the step back of ten from the end, further down, a
    // valid one.
    ASSERT_GT(pieces.size(), head.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(pieces[i], head[i]);
    }
    // The last ten pieces start with the closing piece of the head, the error count. It is dropped
    // below, leaving the nine pieces of the legend.
    const std::vector<CorrectionPiece> legend(pieces.end() - 10, pieces.end());
    const std::vector<CorrectionPiece> expected_legend = {
        {"LÉGENDE COULEURS :\n", CorrectionTag::equal},
        {"[MANQUANT: mot(s)] : ", CorrectionTag::missing},
        {"Mot(s) oublié(s) par l'élève\n", CorrectionTag::equal},
        {"Mot(s) en trop : ", CorrectionTag::extra},
        {"Mot(s) ajouté(s) par l'élève\n", CorrectionTag::equal},
        {"[FAUTE: mot(s)] (Correction): ", CorrectionTag::mistake},
        {"Mot(s) mal orthographié(s) ou remplacé(s). La correction est entre parenthèses.\n", CorrectionTag::equal},
        {"Texte correct : ", CorrectionTag::equal},
        {"Votre texte", CorrectionTag::equal},
    };
    EXPECT_EQ(std::vector<CorrectionPiece>(legend.begin() + 1, legend.end()), expected_legend);
    // 11 + 9 = 20 pieces: nothing stands between the summary and the legend.
    EXPECT_EQ(pieces.size(), head.size() + expected_legend.size());
}

TEST(CorrectionViewPiecesTest, AnInsertIsExtra) {
    const ComparisonResult r = compare_for_correction("x", "x x");
    const auto pieces = correction_view_pieces(r);
    // Piece 0 is the heading. The first x is matched and the second is the extra one, as ties go
    // to the earliest block.
    EXPECT_EQ(pieces[1], (CorrectionPiece{"x ", CorrectionTag::equal}));
    EXPECT_EQ(pieces[2], (CorrectionPiece{"x ", CorrectionTag::extra}));
}

} // namespace
} // namespace velora
