/*
 * Turns the comparison of a dictation with the pupil's text into a flat list of tagged text pieces
 * for display. The aligned stretches are walked in order, each range of token indices is joined
 * back into text, and a summary and a colour legend follow. Pieces carry their own spaces and line
 * breaks, so they must be shown in order with nothing added between them.
 */
#include "correction/correction_view.h"

namespace velora {

namespace {

// Takes the half-open range from..to, so 2 and 4 give words 2 and 3, and equal bounds give an
// empty string. Indices are not checked against the list.
std::string join_tokens(const std::vector<std::string>& words, int from, int to) {
    std::string out;
    for (int k = from; k < to; ++k) {
        if (k > from) {
            out += ' ';
        }
        out += words[static_cast<std::size_t>(k)];
    }
    return out;
}

void add_legend(std::vector<CorrectionPiece>& pieces) {
    constexpr CorrectionTag equal = CorrectionTag::equal;
    pieces.push_back({"LÉGENDE COULEURS :\n", equal});
    pieces.push_back({"[MANQUANT: mot(s)] : ", CorrectionTag::missing});
    pieces.push_back({"Mot(s) oublié(s) par l'élève\n", equal});
    pieces.push_back({"Mot(s) en trop : ", CorrectionTag::extra});
    pieces.push_back({"Mot(s) ajouté(s) par l'élève\n", equal});
    pieces.push_back({"[FAUTE: mot(s)] (Correction): ", CorrectionTag::mistake});
    pieces.push_back({"Mot(s) mal orthographié(s) ou remplacé(s). La correction est entre parenthèses.\n", equal});
    pieces.push_back({"Texte correct : ", equal});
    pieces.push_back({"Votre texte", equal});
}

} // namespace

std::string_view correction_tag_name(CorrectionTag tag) {
    switch (tag) {
    case CorrectionTag::mistake:
        return "mistake";
    case CorrectionTag::missing:
        return "missing";
    case CorrectionTag::extra:
        return "extra";
    case CorrectionTag::space:
        return "space";
    case CorrectionTag::equal:
        // Leaves the switch for the final return, so a value outside the enumeration is also named
        // "equal".
        break;
    }
    return "equal";
}

std::vector<CorrectionPiece> correction_view_pieces(const ComparisonResult& results) {
    constexpr CorrectionTag equal = CorrectionTag::equal;
    std::vector<CorrectionPiece> pieces;
    // Room for two pieces per stretch, the most a replacement needs, plus the 15 fixed ones: 1
    // heading, 5 summary and 9 legend pieces.
    pieces.reserve(results.diff_ops.size() * 2 + 16);
    pieces.push_back({std::string(CORRECTION_PREFIX) + " DÉTAILLÉE :\n\n", equal});
    for (const DiffOp& op : results.diff_ops) {
        const std::string ref = join_tokens(results.ref_words, op.i1, op.i2);
        const std::string stu = join_tokens(results.stu_words, op.j1, op.j2);
        switch (op.tag) {
        case DiffTag::equal:
            pieces.push_back({stu + " ", equal});
            break;
        case DiffTag::delete_:
            pieces.push_back({" " + ref + " ", CorrectionTag::missing});
            break;
        case DiffTag::insert:
            pieces.push_back({stu + " ", CorrectionTag::extra});
            break;
        case DiffTag::replace:
            // Two pieces, so that only the pupil's words carry the mistake colour: "ecole" for
            // "école" gives "ecole" as a mistake, then " (école) " as plain text.
            pieces.push_back({stu, CorrectionTag::mistake});
            pieces.push_back({" (" + ref + ") ", equal});
            break;
        }
    }
    pieces.push_back({"\n\n" + std::string(60, '=') + "\n", equal});
    pieces.push_back({"RÉSUMÉ DES ERREURS :\n", equal});
    pieces.push_back({"Score final : " + std::to_string(results.score) + "%\n", equal});
    pieces.push_back({"Mots totaux : " + std::to_string(results.total_words) + "\n", equal});
    pieces.push_back({"Erreurs comptées : " + std::to_string(results.mistakes) + "\n\n", equal});
    add_legend(pieces);
    return pieces;
}

} // namespace velora
