/*
 * Builds a search index of a catalog file in a work file and hands it back as a mapped image. One
 * connection takes a stamp of the catalog and plans a SELECT per usable table; the plan is then
 * cut into consecutive ranges, and each thread reads its range through its own connection into its
 * own part, while the parts share one output. The stamp is taken again once the threads have
 * ended, and the index is finished only if both stamps are equal. Only then is the work file
 * renamed to its target and mapped.
 */
#include "catalogdb/sqlite/SearchIndexBuilder.h"

#include "base/MappedFile.h"
#include "base/SystemError.h"
#include "base/WorkFile.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/SearchIndexImage.h"
#include "catalogdb/SearchIndexWriter.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/sqlite/FileState.h"
#include "catalogdb/sqlite/FileStore.h"
#include "catalogdb/sqlite/FileTables.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace qh {

namespace {

// A connection of the build's own: read-only, used by one thread.
class Reader {
public:
    Reader() = default;
    // Also right after a failed Open: SQLite may leave a handle that must still be closed, and
    // closing null does nothing.
    ~Reader() { sqlite3_close_v2(mDb); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    int Open(const QString& path) {
        // NOMUTEX drops SQLite's lock on the connection, so a Reader must not be shared between
        // running threads; ReadPart opens one for each part.
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &mDb,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(mDb, FileStore::kDefaultBusyTimeoutMs);
            sqlite3_extended_result_codes(mDb, 0);
        }
        return rc;
    }
    sqlite3* db() const { return mDb; }

private:
    sqlite3* mDb = nullptr;
};

// A prepared statement, finalized at the end of its scope. Callers check status() before they step
// it.
class Query {
public:
    Query(sqlite3* db, const QByteArray& sql)
        : mStatus(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &mSt, nullptr)) {}
    ~Query() { sqlite3_finalize(mSt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    int status() const { return mStatus; }
    sqlite3_stmt* get() const { return mSt; }

private:
    // Must stay declared before mStatus: members are initialized in this order, and the prepare
    // that sets mStatus also fills mSt. The other way round, the nullptr here would overwrite the
    // statement.
    sqlite3_stmt* mSt = nullptr;
    int mStatus = SQLITE_OK;
};

// A failure that says the file or its lock stopped the read, not the table's own shape.
bool StopsTheBuild(int rc) {
    // The low byte is the primary code, so extended codes are matched too: SQLITE_IOERR_READ is
    // 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_INTERRUPT: return true;
    default: return false;
    }
}

// One table as the build reads it: its row ids and the searched columns, by the name each
// position has in the table (a position it does not have reads as null), in the order of the
// row ids, as the search reads a table.
struct TablePlan {
    QString name;
    // Result column 0 is the row id, columns 1 and up follow kSearchedColumns; ReadPart relies on
    // these positions.
    QByteArray sql;
};

int PlanTables(sqlite3* db, std::vector<TablePlan>& plans) {
    // The underscore is escaped because LIKE takes a bare one for any character, which would also
    // drop a table named "sqliteXy".
    Query tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                     "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (tables.status() != SQLITE_OK)
        return tables.status();
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0)),
                              sqlite3_column_bytes(tables.get(), 0));
        if (name == kLogTable)
            continue;
        // Prepared but never stepped: it serves only to get the column names, and no row is read.
        Query all(db, (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(name)).toUtf8());
        if (all.status() != SQLITE_OK) {
            if (StopsTheBuild(all.status()))
                return all.status();
            continue; // a table the search cannot read either; it reads it row by row
        }
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(all.get()); ++c)
            columns << QString::fromUtf8(sqlite3_column_name(all.get(), c));
        const QString alias = RowidAlias(columns);
        if (alias.isEmpty())
            continue;
        QStringList select{alias};
        // NULL stands in for a missing position, so each plan has the same number of result
        // columns. With 3 columns in the table, position 5 becomes NULL.
        for (const int position : kSearchedColumns)
            select << (position < columns.size() ? QuoteIdentifier(columns.at(position))
                                                 : QStringLiteral("NULL"));
        plans.push_back({name, (QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM ") + QuoteIdentifier(name) +
                                QStringLiteral(" ORDER BY ") + alias)
                                   .toUtf8()});
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What one thread of the build ends with.
struct PartEnd {
    // The defaults mean success, so ReadPart ends a good run with an empty PartEnd.
    IndexBuildEnd end = IndexBuildEnd::Built;
    int code = SQLITE_OK;
};

// Reads the tables [first, last) of the plan into `part`, each table's rows in list order.
PartEnd ReadPart(const IndexBuildRequest& request, const std::vector<TablePlan>& plans,
                 std::size_t first, std::size_t last, SearchIndexPart& part) {
    const auto stopped = [&] { return request.stop && request.stop->load(); };
    Reader reader;
    if (const int rc = reader.Open(request.catalogPath); rc != SQLITE_OK)
        return {IndexBuildEnd::Failed, rc};
    TableSnapshot snapshot;
    std::vector<std::int64_t> rowids;
    std::vector<int> order;
    for (std::size_t t = first; t < last; ++t) {
        if (stopped())
            return {IndexBuildEnd::Stopped, SQLITE_OK};
        Query rows(reader.db(), plans[t].sql);
        if (rows.status() != SQLITE_OK) {
            if (StopsTheBuild(rows.status()))
                return {IndexBuildEnd::Failed, rows.status()};
            continue; // a table without row ids: the search reads it row by row
        }
        snapshot.Start(int(kSearchedColumns.size()));
        rowids.clear();
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            rowids.push_back(sqlite3_column_int64(rows.get(), 0));
            for (int k = 1; k <= int(kSearchedColumns.size()); ++k) {
                // The type is asked before the text is fetched, since a conversion by
                // sqlite3_column_text makes a later type answer undefined. It also keeps NULL
                // apart from an empty text.
                if (sqlite3_column_type(rows.get(), k) == SQLITE_NULL) {
                    snapshot.Append(nullptr, 0);
                } else {
                    // Text first, then bytes: the first call converts the value to UTF-8, and the
                    // length must be that of the converted text.
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), k));
                    snapshot.Append(text, sqlite3_column_bytes(rows.get(), k));
                }
            }
            // A long table can be stopped too, but the flag is looked at only after 4096, 8192 and
            // so on rows.
            if (rowids.size() % 4096 == 0 && stopped())
                return {IndexBuildEnd::Stopped, SQLITE_OK};
        }
        if (rc != SQLITE_DONE)
            return {IndexBuildEnd::Failed, rc};
        // Positions are sorted, not the rows, so that rowids and snapshot stay in step.
        order.resize(rowids.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable, so rows with equal first columns keep the row id order of the SELECT. Row ids 1,
        // 2, 3 with "B", "A", "A" give the order 1, 2, 0, and so the row ids 2, 3, 1.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return GermanCompare(snapshot.at(a, 0), snapshot.at(b, 0)) < 0;
        });
        part.BeginTable(plans[t].name);
        for (const int r : order)
            part.AddRow(rowids[size_t(r)], {snapshot.at(r, 0), snapshot.at(r, 1), snapshot.at(r, 2),
                                            snapshot.at(r, 3)});
    }
    if (!part.Flush())
        return {IndexBuildEnd::Failed, SQLITE_IOERR};
    return {};
}

// Makes the work file in the first folder that takes one.
std::unique_ptr<WorkFile> CreateWorkFile(const IndexBuildRequest& request, QString& target,
                                         QString* why) {
    WorkFileOptions options;
    options.namePrefix = "quandor-suchindex-";
    for (const QString& candidate : request.targets) {
        auto work = std::make_unique<WorkFile>();
        QString reason;
        // A named target gets its work file in its own folder, so the later rename stays within
        // one file system. An empty candidate means the temporary folder, readable by the owner
        // only, and leaves `target` empty.
        const QString place =
            candidate.isEmpty() ? QDir::tempPath() : QFileInfo(candidate).absolutePath();
        if (work->Create(place, candidate.isEmpty() ? 0600 : request.mode, &reason, options)) {
            target = candidate;
            return work;
        }
        if (why)
            *why = reason;
    }
    return nullptr;
}

} // namespace

IndexBuildEnd BuildSearchIndex(const IndexBuildRequest& request,
                               std::shared_ptr<const SearchIndexImage>& image, QString* why) {
    image.reset();
    const auto failed = [&](const QString& reason) {
        if (why)
            *why = reason;
        return IndexBuildEnd::Failed;
    };
    Reader control;
    if (const int rc = control.Open(request.catalogPath); rc != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errstr(rc)));
    searchindex::Stamp before;
    if (const int rc = ReadFileStamp(control.db(), request.catalogPath, before); rc != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errstr(rc)));
    if (before.flags & kStampWal)
        return failed(QStringLiteral("WAL mode"));
    std::vector<TablePlan> plans;
    // A planning error that does not stop the build is reported as Changed, without a reason in
    // `why`.
    if (const int rc = PlanTables(control.db(), plans); rc != SQLITE_OK)
        return StopsTheBuild(rc) ? failed(QString::fromUtf8(sqlite3_errstr(rc)))
                                 : IndexBuildEnd::Changed;

    QString target;
    const std::unique_ptr<WorkFile> work = CreateWorkFile(request, target, why);
    if (!work)
        return IndexBuildEnd::Failed;
    SearchIndexOutput output(work->fd());
    // Never more threads than tables, and at least one even without tables: 8 requested for 3
    // tables gives 3.
    const std::size_t threads = std::clamp<std::size_t>(std::size_t(request.threads), 1,
                                                        std::max<std::size_t>(plans.size(), 1));
    std::vector<std::unique_ptr<SearchIndexPart>> parts;
    // Sized before the threads start; each writes only its own slot, so no lock is needed here.
    std::vector<PartEnd> ends(threads);
    for (std::size_t p = 0; p < threads; ++p)
        parts.push_back(std::make_unique<SearchIndexPart>(output));
    // Neighbouring ranges share their bound, so no table is skipped or read twice: 7 tables on 3
    // threads give the bounds 0, 2, 4, 7.
    const auto range = [&](std::size_t p) { return p * plans.size() / threads; };
    if (threads == 1) {
        ends[0] = ReadPart(request, plans, 0, plans.size(), *parts[0]);
    } else {
        std::vector<std::thread> running;
        for (std::size_t p = 0; p < threads; ++p)
            running.emplace_back(
                [&, p] { ends[p] = ReadPart(request, plans, range(p), range(p + 1), *parts[p]); });
        for (std::thread& thread : running)
            thread.join();
    }
    // Looked at before the failures, so a stop wins when another part failed as well.
    for (const PartEnd& end : ends) {
        if (end.end == IndexBuildEnd::Stopped)
            return IndexBuildEnd::Stopped;
    }
    for (const PartEnd& end : ends) {
        if (end.end != IndexBuildEnd::Built)
            return failed(QString::fromUtf8(sqlite3_errstr(end.code)));
    }
    // The parts read through separate connections, table by table, so a commit in between could
    // mix old and new rows. Hence the second stamp comes after the last join.
    searchindex::Stamp after;
    if (const int rc = ReadFileStamp(control.db(), request.catalogPath, after); rc != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errstr(rc)));
    if (!(after == before))
        return IndexBuildEnd::Changed;

    // Parts go in plan order, whichever thread finished first.
    std::vector<const SearchIndexPart*> order;
    order.reserve(parts.size());
    for (const auto& part : parts)
        order.push_back(part.get());
    int error = 0;
    if (!FinishSearchIndex(output, order, before, &error))
        return failed(SystemErrorText(error));
    // A second descriptor for the same open file: it outlives the work file's Close and is not
    // affected by the rename, so the mapping below can use it.
    UniqueFd mapped(::fcntl(work->fd(), F_DUPFD_CLOEXEC, 0));
    if (!mapped.IsValid())
        return failed(SystemErrorText(errno));
    // Without a target nothing is renamed, and the image is reached through the duplicate alone.
    if (!target.isEmpty()) {
        QString reason;
        if (!work->Close(&reason) || !work->RenameOver(target, &reason))
            return failed(reason);
    }
    auto file = std::make_shared<MappedFile>();
    int mapError = 0;
    if (!file->Adopt(std::move(mapped), &mapError))
        return failed(SystemErrorText(mapError));
    IndexFault fault = IndexFault::None;
    image = SearchIndexImage::Open(std::move(file), &fault);
    if (!image)
        return failed(QStringLiteral("the index just written does not read back"));
    return IndexBuildEnd::Built;
}

} // namespace qh
