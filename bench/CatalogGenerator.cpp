/*
 * Builds SQLite catalogs of a chosen size for the benchmarks and keeps them in the temporary
 * folder. CatalogOfSize makes one object per size in a run, and its constructor fills the folder
 * unless a marker file from an earlier run says it is complete. Names and texts follow from the
 * table and row numbers alone, so a benchmark can compute the name of an entry without reading the
 * file.
 */
#include "CatalogGenerator.h"

#include <QDir>
#include <QFile>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace qh::bench {

namespace {

void Exec(sqlite3* db, const QString& sql) {
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, because the UTF-8 bytes die when this function
// returns.
void Bind(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

QString GeneratedCatalog::TableName(int table) {
    return QStringLiteral("_Kategorie") +
           QString::number(table).rightJustified(3, QLatin1Char('0'));
}

// Table 3, row 7 gives "Funktion3_0007". The zeros make text order and number order agree up to
// row 9999.
QString GeneratedCatalog::EntryName(int table, int row) {
    return QStringLiteral("Funktion") + QString::number(table) + QLatin1Char('_') +
           QString::number(row).rightJustified(4, QLatin1Char('0'));
}

GeneratedCatalog::GeneratedCatalog(int tables, int rows) {
    mDir = QDir::tempPath() + QStringLiteral("/quandor-bench-v1-") + QString::number(tables) +
           QLatin1Char('x') + QString::number(rows);
    const QString done = mDir + QStringLiteral("/complete");
    // The marker alone decides on reuse. Changed generator code needs a new folder name, or
    // catalogs from earlier runs stay in use.
    if (QFile::exists(done))
        return;
    // A folder without the marker may hold a half-written database, so it is built anew from
    // nothing.
    QDir(mDir).removeRecursively();
    QDir().mkpath(mDir);
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    // The file can be made again at will, so it does without journal and syncing. One transaction
    // spans all tables, which spares a commit per row.
    Exec(db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"));
    Exec(db, QStringLiteral("CREATE TABLE \"_Log_\" (A, B, C, D); INSERT INTO \"_Log_\" VALUES "
                            "('Deklaration', 'Deklaration 2', 'Debuggen', 'Logging')"));
    const QString body =
        QStringLiteral("Ein Text über die Funktion, wie ihn ein Handbuch hätte. ").repeated(3);
    for (int t = 0; t < tables; ++t) {
        const QString table = TableName(t);
        Exec(db, QStringLiteral("CREATE TABLE \"") + table +
                     QStringLiteral("\" (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Function\" TEXT, "
                                    "Beschreibung, Deklaration, Argumente, Rueckgabe, Hinweise, "
                                    "Beispiel, Stand)"));
        const QByteArray sql = (QStringLiteral("INSERT INTO \"") + table +
                                QStringLiteral("\" (\"Function\", Beschreibung, Deklaration, "
                                               "Argumente, Rueckgabe, Hinweise, Beispiel, Stand) "
                                               "VALUES (?,?,?,?,?,?,?,?)"))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        // Rows go in shuffled, so the table's own order differs from the name order.
        for (int i = 0; i < rows; ++i) {
            // 7919 is prime and divides none of the row counts in use, so each row number comes up
            // exactly once. With 500 rows, i = 0, 1, 2 gives rows 0, 419, 338.
            const int r = int((long long)(i)*7919 % rows);
            const QString name = EntryName(t, r);
            Bind(st, 1, name);
            Bind(st, 2, QStringLiteral("Beschreibung von ") + name + QStringLiteral(". ") + body);
            Bind(st, 3,
                 QStringLiteral("Public Function ") + name +
                     QStringLiteral("(ByVal Wert As String) As Long"));
            Bind(st, 4, QStringLiteral("Wert: der Eingabewert\r\n") + body);
            Bind(st, 5, QStringLiteral("0 bei Erfolg"));
            Bind(st, 6, r % 5 == 0 ? QStringLiteral("Keiner") : body);
            Bind(st, 7,
                 QStringLiteral("Dim x As Long\r\nx = Q.") + name +
                     QStringLiteral("(\"abc\")\r\n") + body);
            // Row 7 gets "08.08.2017/E". Days stop at 28, so the date exists in every month.
            Bind(st, 8,
                 QString::number(1 + r % 28).rightJustified(2, QLatin1Char('0')) +
                     QLatin1Char('.') +
                     QString::number(1 + r % 12).rightJustified(2, QLatin1Char('0')) +
                     QStringLiteral(".20") + QString::number(10 + r % 15) +
                     (r % 3 == 0 ? QStringLiteral("/A") : QStringLiteral("/E")));
            sqlite3_step(st);
            // Needed before the next round, as SQLite refuses to bind to a statement that has been
            // stepped and not reset.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    Exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    // Written last, after the database is closed, so a run broken off earlier leaves no marker.
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
}

const GeneratedCatalog& CatalogOfSize(int tables, int rows) {
    // The map holds pointers and drops none, so a returned reference stays good until the program
    // ends.
    static std::map<std::pair<int, int>, std::unique_ptr<GeneratedCatalog>> catalogs;
    auto& catalog = catalogs[{tables, rows}];
    if (!catalog)
        catalog = std::make_unique<GeneratedCatalog>(tables, rows);
    return *catalog;
}

} // namespace qh::bench
