// The store's failures in words: the engine that fails writes the sentence and says what the
// failure means, and the store words its own codes as the file engine words the same numbers.
#include "catalogdb/StoreError.h"
#include "catalogdb/server/ServerErrors.h"
#include "catalogdb/sqlite/FileErrors.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <type_traits>

namespace qh {
namespace {

TEST(StoreError, TheStoresOwnCodesReadAsTheFileEngineReadsTheSameNumbers) {
    for (const int code : {kStoreMisuse, kStoreReadOnly, kStoreNoSuchRow, kStoreCannotOpen}) {
        // The texts are a null one, the words SQLite gives for SQLITE_OK, and a message of its
        // own. Both ways of building the error must treat each alike, so a caller cannot tell from
        // the sentence which of them made it.
        for (const QString& words :
             {QString(), QStringLiteral("not an error"), QStringLiteral("eigene Worte")}) {
            SCOPED_TRACE(testing::Message() << code << " " << words.toStdString());
            const StoreError store(code, words);
            const StoreError file = FileError(code, words);
            EXPECT_EQ(store.words(), file.words());
            EXPECT_EQ(IsStoreFailure(store), IsStoreFailure(file));
            EXPECT_FALSE(MayHaveLanded(store));
        }
    }
}

TEST(StoreError, EachEngineSaysWhatItsFailureMeans) {
    struct Case {
        StoreError error;
        // A part of the expected sentence; an empty one marks a row that is no failure. Each text
        // contains the empty one, so for such rows failed() is the check that counts, not the
        // words.
        const char* inWords;
        // Whether the store as a whole is in trouble rather than this one operation: SQLITE_BUSY
        // and SQLITE_CORRUPT are, a constraint or SQLITE_FULL is not.
        bool storeFailure;
        // True for kServerUnsure alone in this table: a lost or silent server counts as a store
        // failure, but not as a save that may have been made.
        bool mayHaveLanded;
    };
    const std::vector<Case> cases = {
        {{}, "", false, false},
        {kRowChanged, "von einem anderen Programm geändert", false, false},
        {kRowGone, "nicht mehr in der Tabelle", false, false},
        {FileError(SQLITE_OK, QStringLiteral("x")), "", false, false},
        {FileError(SQLITE_BUSY), "von einem anderen Programm benutzt", true, false},
        {FileError(SQLITE_CORRUPT), "beschädigt", true, false},
        {FileError(SQLITE_CONSTRAINT, QStringLiteral("vom Trigger abgelehnt")),
         "Sie meldet: vom Trigger abgelehnt", false, false},
        {FileError(SQLITE_FULL), "kein Platz mehr", false, false},
        {ServerError(0, QStringLiteral("x")), "", false, false},
        {ServerError(kServerLost, QStringLiteral("server closed the connection")),
         "Der Server meldet: server closed the connection", true, false},
        {ServerError(kServerUnsure, QString()), "ließ sich nicht prüfen", true, true},
        {ServerError(kServerSilent, QStringLiteral("keine Antwort")), "nicht mehr geantwortet",
         true, false},
        {ServerError(kServerRefused, QStringLiteral("syntax error")), "abgelehnt", false, false},
        {ServerError(kServerReadOnly, QString()), "nur Lesezugriffe", false, false},
        // A code of the store that the server engine gives: worded by the store.
        {ServerError(kRowGone, QStringLiteral("x")), "nicht mehr in der Tabelle", false, false},
        {ServerError(kStoreMisuse, QString()), "Fehler 21", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error.code << " " << c.inWords);
        EXPECT_EQ(c.error.failed(), *c.inWords != '\0');
        EXPECT_TRUE(c.error.words().contains(QString::fromUtf8(c.inWords)))
            << c.error.words().toStdString();
        EXPECT_EQ(IsStoreFailure(c.error), c.storeFailure);
        EXPECT_EQ(MayHaveLanded(c.error), c.mayHaveLanded);
    }
}

// A code is never taken for a value: a save that failed must not read as the key 21.
static_assert(std::is_convertible_v<long long, StoreResult<long long>>);
// An int would otherwise widen to long long without a word, and a returned error code would pass
// for a key.
static_assert(!std::is_convertible_v<int, StoreResult<long long>>);
// Here any nonzero code would turn into true, so a failure would read as success.
static_assert(!std::is_convertible_v<int, StoreResult<bool>>);
// A failure enters a result by way of StoreError. A bare code converts to StoreError, but C++
// allows one user-defined conversion in an implicit chain, so a code does not slip through both
// steps and has to be wrapped by name.
static_assert(std::is_convertible_v<StoreError, StoreResult<long long>>);
static_assert(std::is_convertible_v<int, StoreError>);

TEST(StoreError, AResultIsAValueOrAFailureAndNeverBoth) {
    // The LL suffix matters: a plain 42 is an int, which the assertions above keep out.
    const StoreResult<long long> key = 42LL;
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, 42);
    const StoreResult<long long> refused = StoreError(kRowGone);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), kRowGone);
    // Reading the value without testing the result first gives 0, not the code kRowGone.
    EXPECT_EQ(refused.value(), 0) << "a failure holds no value of its own";
}

TEST(StoreError, AnEnginesSentenceIsWhatTheUserReads) {
    StoreError refused = ServerError(kServerUnreachable, QStringLiteral("timeout"));
    // A sentence set by hand replaces the one words() would build from code and message. It
    // changes the wording alone: the error still counts as a store failure.
    refused.sentence = QStringLiteral("Der Datenbankserver (host=x) ist nicht erreichbar: timeout");
    EXPECT_EQ(refused.words(), refused.sentence);
    EXPECT_TRUE(IsStoreFailure(refused));
}

} // namespace
} // namespace qh
