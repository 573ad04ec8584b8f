/*
 * Loads libpq on the first call to libpq() and fills one table of function pointers shared by
 * later callers. The outcome of that single attempt is kept, whether success or failure.
 */
#include "store/libpq.h"

#include "base/dynamic_library.h"

namespace velora {

const LibPq& libpq() {
    // Declared before `bound`, whose initialiser writes to it. Being static, it lets later calls
    // throw the same error without loading again.
    static std::string failure;
    // The language runs a static's initialiser once, even when several threads call together; the
    // others wait for it.
    static const LibPq bound = [] {
        LibPq p;
        // Static so that the library object outlives the lambda, as the pointers copied out in `p`
        // are used long after it.
        static DynamicLibrary library(system_library::libpq);
        // The chain stops at the first function that does not bind, so the error read below
        // belongs to that one.
        const bool ok =
            library.bind(p.PQclear, "PQclear") && library.bind(p.PQconnectPoll, "PQconnectPoll") &&
            library.bind(p.PQconnectStartParams, "PQconnectStartParams") &&
            library.bind(p.PQconninfoFree, "PQconninfoFree") && library.bind(p.PQconninfoParse, "PQconninfoParse") &&
            library.bind(p.PQconsumeInput, "PQconsumeInput") && library.bind(p.PQerrorMessage, "PQerrorMessage") &&
            library.bind(p.PQfinish, "PQfinish") && library.bind(p.PQflush, "PQflush") &&
            library.bind(p.PQfreemem, "PQfreemem") && library.bind(p.PQgetResult, "PQgetResult") &&
            library.bind(p.PQgetisnull, "PQgetisnull") && library.bind(p.PQgetlength, "PQgetlength") &&
            library.bind(p.PQgetvalue, "PQgetvalue") && library.bind(p.PQisBusy, "PQisBusy") &&
            library.bind(p.PQntuples, "PQntuples") && library.bind(p.PQresultErrorField, "PQresultErrorField") &&
            library.bind(p.PQresultErrorMessage, "PQresultErrorMessage") &&
            library.bind(p.PQresultStatus, "PQresultStatus") && library.bind(p.PQsendQuery, "PQsendQuery") &&
            library.bind(p.PQsendQueryParams, "PQsendQueryParams") &&
            library.bind(p.PQsetNoticeProcessor, "PQsetNoticeProcessor") &&
            library.bind(p.PQsetSingleRowMode, "PQsetSingleRowMode") &&
            library.bind(p.PQsetnonblocking, "PQsetnonblocking") && library.bind(p.PQsocket, "PQsocket") &&
            library.bind(p.PQstatus, "PQstatus");
        if (!ok) {
            failure = library.error();
        }
        return p;
    }();
    if (!failure.empty()) {
        throw ResultsServerError(ResultsServerError::Kind::Configuration,
                                 "Serveur de résultats indisponible : bibliothèque libpq illisible.", failure);
    }
    return bound;
}

} // namespace velora
