#include "CatalogFixture.h"

#include "SqlText.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qh::test {

namespace {

struct Db {
    explicit Db(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Db() { sqlite3_close(handle); }
    sqlite3* handle = nullptr;
};

void Bind(sqlite3_stmt* st, int index, const std::optional<QString>& value) {
    if (!value) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

Entry Entry::Full(const QString& name, const QString& stamp) {
    Entry e;
    e.name = name;
    e.description = QStringLiteral("Beschreibung von ") + name;
    e.declaration = QStringLiteral("Public Function ") + name + QStringLiteral("() As String");
    e.arguments = QStringLiteral("Argumente von ") + name;
    e.returnValue = QStringLiteral("Rückgabe von ") + name;
    e.notes = QStringLiteral("Hinweise zu ") + name;
    e.example = QStringLiteral("Dim s As String\r\ns = ") + name + QStringLiteral("()");
    e.stamp = stamp;
    return e;
}

CatalogFixture::CatalogFixture() {
    EXPECT_TRUE(mDir.isValid());
}

void CatalogFixture::Exec(const QString& sql) const {
    Db db(dbPath());
    char* error = nullptr;
    const int rc = sqlite3_exec(db.handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
    sqlite3_free(error);
}

void CatalogFixture::AddCategory(const QString& table, const std::vector<Entry>& entries) const {
    Exec(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table) +
         QStringLiteral(" (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Function\" TEXT, "
                        "Beschreibung TEXT, Deklaration TEXT, Argumente TEXT, Rueckgabe TEXT, "
                        "Hinweise TEXT, Beispiel TEXT, Stand TEXT)"));
    AddEntries(table, entries);
}

void CatalogFixture::AddEntries(const QString& table, const std::vector<Entry>& entries) const {
    Db db(dbPath());
    sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr);
    const QByteArray sql = (QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) +
                            QStringLiteral(" (\"Function\", Beschreibung, Deklaration, Argumente, "
                                           "Rueckgabe, Hinweise, Beispiel, Stand) VALUES "
                                           "(?,?,?,?,?,?,?,?)"))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle, sql.constData(), -1, &st, nullptr), SQLITE_OK);
    for (const Entry& e : entries) {
        Bind(st, 1, e.name);
        Bind(st, 2, e.description);
        Bind(st, 3, e.declaration);
        Bind(st, 4, e.arguments);
        Bind(st, 5, e.returnValue);
        Bind(st, 6, e.notes);
        Bind(st, 7, e.example);
        Bind(st, 8, e.stamp);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, nullptr);
}

void CatalogFixture::AddLog(const QStringList& texts) const {
    Exec(QStringLiteral("CREATE TABLE \"_Log_\" (A TEXT, B TEXT, C TEXT, D TEXT)"));
    Db db(dbPath());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle, "INSERT INTO \"_Log_\" VALUES (?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < 4; ++i)
        Bind(st, i + 1, texts.value(i));
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
}

void CatalogFixture::AddStandardCatalog() const {
    AddCategory(QStringLiteral("_Strings"),
                {Entry::Full(QStringLiteral("Trim"), QStringLiteral("05.03.2008/E")),
                 Entry::Full(QStringLiteral("Left"), QStringLiteral("05.03.2008/A")),
                 Entry::Full(QStringLiteral("Mid"))});
    AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
    AddCategory(QStringLiteral("_Debug"), {Entry::Full(QStringLiteral("SetDebugInfo"))});
    AddLog({QStringLiteral("Deklaration eins"), QStringLiteral("Deklaration zwei"),
            QStringLiteral("Debuggen mit SetDebugInfo"), QStringLiteral("Logging-Stufen")});
}

QStringList CatalogFixture::Column(const QString& table, int column) const {
    Db db(dbPath());
    QStringList values;
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table) +
                            QStringLiteral(" ORDER BY rowid"))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return values;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, column) == SQLITE_NULL)
            values << QStringLiteral("<NULL>");
        else
            values << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    }
    sqlite3_finalize(st);
    return values;
}

std::vector<QStringList> CatalogFixture::Rows(const QString& table) const {
    Db db(dbPath());
    std::vector<QStringList> rows;
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table) +
                            QStringLiteral(" ORDER BY rowid"))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            row << (sqlite3_column_type(st, c) == SQLITE_NULL
                        ? QStringLiteral("<NULL>")
                        : QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

QByteArray CatalogFixture::FileBytes() const {
    return ReadFile(dbPath());
}

} // namespace qh::test

#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace qh::test {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AccessSample(const QString& name) {
    return QStringLiteral(QH_ACCESS_SAMPLES "/") + name;
}

void CopyAccessSample(const QString& name, const QString& target) {
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(AccessSample(name), target)) << name.toStdString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : mPath(path) {
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (geteuid() == 0) {
        mImmutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        mEffective = mImmutable;
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (mImmutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), mPath});
    const QFileDevice::Permissions exec =
        QFileInfo(mPath).isDir() ? QFileDevice::ExeOwner : QFileDevice::Permissions();
    QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | exec);
}

WriteLock::WriteLock(const QString& dbPath) {
    sqlite3_open_v2(dbPath.toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(mDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
}

WriteLock::~WriteLock() {
    Release();
}

void WriteLock::Release() {
    if (!mDb)
        return;
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(mDb);
    mDb = nullptr;
}

} // namespace qh::test
