/*
 * Builds the store's failures and turns them into German sentences. An engine's failure comes
 * through OfEngine with its own sentence and flags, while the constructor takes the store's codes
 * and derives storeFailure from them. words() prefers the sentence, then the fixed text for a
 * code, and leaves the rest to SharedCodeWords.
 */
#include "catalogdb/StoreError.h"

#include <QtGlobal>

namespace qh {

namespace {

// The file engine's words for the numbers the store shares with it: its German sentence, and
// after it SQLite's own text for the code unless the database said more.
QString SharedCodeWords(int code, const QString& databaseWords) {
    // This sentence stands alone: databaseWords are dropped for this code.
    if (code == kStoreReadOnly)
        return QStringLiteral("Die Datenbank ist schreibgeschützt.");
    QString own = databaseWords;
    // SQLite's text for "no error" counts as no words. Code 25 with empty words thus ends in
    // "Fehler 25: column index out of range"; a code the switch does not know keeps what it had.
    if (own.isEmpty() || own == QLatin1String("not an error")) {
        switch (code) {
        case kStoreMisuse: own = QStringLiteral("bad parameter or other API misuse"); break;
        case kStoreNoSuchRow: own = QStringLiteral("column index out of range"); break;
        case kStoreCannotOpen: own = QStringLiteral("unable to open database file"); break;
        default: break;
        }
    }
    return QStringLiteral("Die Datenbank meldet den Fehler %1: ").arg(code) + own;
}

} // namespace

// sentence stays empty, so words() picks its text by the code; mayHaveLanded and mayPass stay
// false. kStoreCannotOpen sets storeFailure, kRowGone or kTableGone does not.
StoreError::StoreError(int storeCode, QString words)
    : code(storeCode), databaseWords(std::move(words)),
      storeFailure(storeCode == kStoreCannotOpen || storeCode == kVersionsNotKept ||
                   storeCode == kVersionsUnfit || storeCode == kCatalogReplaced ||
                   storeCode == kCatalogRemoved) {
    // An engine's own numbers come with its words: StoreError::OfEngine.
    Q_ASSERT(storeCode == 0 || storeCode == kStoreMisuse || storeCode == kStoreReadOnly ||
             storeCode == kStoreNoSuchRow || storeCode == kStoreCannotOpen ||
             storeCode == kRowGone || storeCode == kRowChanged || storeCode == kStoreStopped ||
             storeCode == kVersionsNotKept || storeCode == kVersionsUnfit ||
             storeCode == kTableGone || storeCode == kCatalogReplaced ||
             storeCode == kCatalogRemoved);
}

StoreError StoreError::OfEngine(int code, QString databaseWords, QString sentence,
                                bool storeFailure, bool mayHaveLanded) {
    // Starts from the default constructor because the one taking a code asserts that it is the
    // store's own. mayPass stays false unless the engine sets it on the returned error.
    StoreError error;
    error.code = code;
    error.databaseWords = std::move(databaseWords);
    error.sentence = std::move(sentence);
    error.storeFailure = storeFailure;
    error.mayHaveLanded = mayHaveLanded;
    return error;
}

QString StoreError::words() const {
    // Comes first so that an engine's sentence also wins for the store's own codes, such as
    // kCatalogReplaced, where it can name the path.
    if (!sentence.isEmpty())
        return sentence;
    if (code == kStoreStopped)
        return QStringLiteral("Die Suche wurde abgebrochen.");
    if (code == kRowChanged)
        return QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert.");
    if (code == kRowGone)
        return QStringLiteral("Der Eintrag ist nicht mehr in der Tabelle; ein anderes Programm hat "
                              "sie geändert.");
    if (code == kVersionsNotKept)
        return QStringLiteral("Die Versionen des Eintrags lassen sich nicht aufbewahren.");
    if (code == kVersionsUnfit)
        return QStringLiteral("Die Versionsdatei passt nicht zum Katalog.");
    // Here databaseWords is the table's name, not a message, so whoever makes this error must pass
    // it.
    if (code == kTableGone)
        return QStringLiteral("Die Tabelle „") + databaseWords +
               QStringLiteral("“ ist nicht mehr im Katalog: ein anderes Programm hat sie entfernt "
                              "oder umbenannt. Mit F5 (Datenbank neu einlesen) zeigt der Baum, was "
                              "der Katalog jetzt enthält.");
    if (code == kCatalogReplaced)
        return QStringLiteral("Die Katalogdatei ist durch eine andere ersetzt worden. Mit F5 "
                              "(Datenbank neu einlesen) öffnet das Programm die neue.");
    if (code == kCatalogRemoved)
        return QStringLiteral("Die Katalogdatei gibt es nicht mehr: sie wurde gelöscht oder "
                              "umbenannt.");
    return SharedCodeWords(code, databaseWords);
}

} // namespace qh
