#include "JetReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QString>

// glib first: mdbtools.h uses its types without including it in C++.
#include <glib.h>
#include <mdbtools.h>

#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace qh {

namespace {

// libmdb's own buffer size for one bound value; text columns hold at most 255 characters.
constexpr size_t kBindSize = 16384;
// The length bits of a memo or OLE header; the two top bits say where the value lies.
constexpr unsigned long kLongValueLengthMask = 0x3fffffff;
constexpr int kRowOffsetMask = 0x1fff;

// libmdb reads these variables when it opens a file: they choose the character sets it
// converts from and to, and switch on debug output. A user's settings must not change what
// an import writes, so they are fixed while a file is open and put back afterwards.
class LibmdbEnvironment {
public:
    LibmdbEnvironment() {
        Set("MDBICONV", "UTF-8");
        Set("MDB_JET3_CHARSET", "CP1252");
        Set("MDBOPTS", nullptr);
    }
    ~LibmdbEnvironment() {
        for (const Saved& saved : mSaved) {
            if (saved.had)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    LibmdbEnvironment(const LibmdbEnvironment&) = delete;
    LibmdbEnvironment& operator=(const LibmdbEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool had;
        QByteArray value;
    };
    void Set(const char* name, const char* value) {
        mSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    std::vector<Saved> mSaved;
};

// Numbers are printed with printf; the user's locale would turn 3.5 into "3,5".
class CNumericLocale {
public:
    CNumericLocale() : mC(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        if (mC)
            mPrevious = uselocale(mC);
    }
    ~CNumericLocale() {
        if (mC) {
            uselocale(mPrevious);
            freelocale(mC);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t mC;
    locale_t mPrevious = locale_t(nullptr);
};

bool IsIntegerType(int type) {
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool IsLeftOut(const QString& name) {
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1Char('~'));
}

// Access keeps a date as days since 30 Dec 1899, the fraction being the time of day; before
// that day the whole part counts back and the fraction still counts forward.
QByteArray AccessDateText(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QByteArray::number(value, 'g', 17);
    double whole = std::trunc(value);
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60))
        .toLatin1();
}

QByteArray TakeLibmdbText(char* text) {
    QByteArray result(text ? text : "");
    g_free(text);
    return result;
}

} // namespace

struct JetReader::Handle {
    LibmdbEnvironment environment;
    MdbHandle* mdb = nullptr;
    qint64 fileSize = 0;
    ~Handle() {
        if (mdb)
            mdb_close(mdb);
    }
};

JetReader::JetReader() = default;
JetReader::~JetReader() = default;

bool IsAccessFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(19);
    return head.size() == 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

bool JetReader::Open(const QString& path, QString* error) {
    mHandle.reset();
    if (!IsAccessFile(path)) {
        *error = QStringLiteral("%1 ist keine Access-Datenbank.").arg(path);
        return false;
    }
    auto handle = std::make_unique<Handle>();
    handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle->mdb || !mdb_read_catalog(handle->mdb, MDB_ANY)) {
        *error = QStringLiteral("%1 kann nicht als Access-Datenbank gelesen werden.").arg(path);
        return false;
    }
    // A file is a whole number of pages; anything else was cut off or damaged.
    const qint64 pageSize = handle->mdb->fmt->pg_size;
    handle->fileSize = QFileInfo(path).size();
    if (pageSize <= 0 || handle->fileSize % pageSize != 0) {
        *error = QStringLiteral("%1 ist unvollständig (abgeschnitten oder beschädigt).").arg(path);
        return false;
    }
    mdb_set_bind_size(handle->mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(handle->mdb);
    mHandle = std::move(handle);
    return true;
}

QString JetReader::FormatName() const {
    if (!mHandle)
        return {};
    switch (mHandle->mdb->f->jet_version) {
    case MDB_VER_JET3: return QStringLiteral("Jet 3");
    case MDB_VER_JET4: return QStringLiteral("Jet 4");
    default: return QStringLiteral("ACE");
    }
}

QStringList JetReader::UserTables() const {
    QStringList names;
    if (!mHandle)
        return names;
    MdbHandle* mdb = mHandle->mdb;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!IsLeftOut(name))
            names.append(name);
    }
    return names;
}

bool JetReader::ReadTable(const QString& name, JetTable& table, QString* error) {
    table = JetTable{name, {}, {}};
    if (!mHandle) {
        *error = QStringLiteral("Keine Access-Datenbank geöffnet.");
        return false;
    }
    MdbHandle* mdb = mHandle->mdb;
    const CNumericLocale cLocale;

    MdbTableDef* def = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !def; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && QString::fromUtf8(entry->object_name) == name)
            def = mdb_read_table(entry);
    }
    if (!def || !mdb_read_columns(def)) {
        if (def)
            mdb_free_tabledef(def);
        *error = QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    const auto freeDef = qScopeGuard([def] { mdb_free_tabledef(def); });
    const unsigned int columnCount = def->num_cols;
    if (columnCount == 0 || def->columns->len < columnCount) {
        *error = QStringLiteral("Die Tabelle „%1“ hat keine lesbaren Spalten.").arg(name);
        return false;
    }

    std::vector<MdbColumn*> columns(columnCount);
    // Every column but the memo columns is bound: libmdb converts those into the buffer. Memo
    // texts are converted after the fetch with a buffer sized from their own length, since a
    // bound memo is cut at the buffer size without a word.
    std::vector<std::vector<char>> buffers(columnCount);
    std::vector<int> lengths(columnCount, 0);
    for (unsigned int c = 0; c < columnCount; ++c) {
        MdbColumn* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        columns[c] = column;
        table.columns.push_back({QString::fromUtf8(column->name), IsIntegerType(column->col_type)});
        if (column->col_type == MDB_MEMO)
            continue;
        buffers[c].assign(kBindSize, '\0');
        mdb_bind_column(def, int(c) + 1, buffers[c].data(), &lengths[c]);
    }

    // mdb_crack_row fills one field per column of the table; the count it returns comes from
    // the row itself and can be larger, so it is not used as a bound.
    std::vector<MdbField> fields(columnCount);
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        int rowStart = 0;
        size_t rowSize = 0;
        if (def->cur_row == 0 ||
            mdb_find_row(mdb, int(def->cur_row) - 1, &rowStart, &rowSize) != 0 ||
            mdb_crack_row(def, rowStart & kRowOffsetMask, rowSize, fields.data()) < 0) {
            *error =
                QStringLiteral("Eine Zeile der Tabelle „%1“ kann nicht gelesen werden.").arg(name);
            return false;
        }
        std::vector<JetValue> row(columnCount);
        for (unsigned int c = 0; c < columnCount; ++c) {
            const MdbField& field = fields[c];
            MdbColumn* column = columns[c];
            const int type = column->col_type;
            if (type == MDB_BOOL) {
                row[c] = QByteArray(buffers[c].data());
                continue;
            }
            if (field.is_null)
                continue;
            switch (type) {
            case MDB_MEMO: {
                if (field.siz < MDB_MEMO_OVERHEAD) {
                    row[c] = QByteArray();
                    break;
                }
                const unsigned long stored =
                    static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, field.start)) &
                    kLongValueLengthMask;
                // A damaged header could claim a text larger than the file, and libmdb would
                // try to allocate that much.
                if (qint64(stored) > mHandle->fileSize) {
                    *error = QStringLiteral("Ein Text der Tabelle „%1“ ist beschädigt.").arg(name);
                    return false;
                }
                // One stored byte becomes at most three bytes of UTF-8.
                const size_t needed = std::max(kBindSize, size_t(stored) * 3 + 16);
                mdb_set_bind_size(mdb, needed);
                QByteArray text = TakeLibmdbText(
                    mdb_col_to_string(mdb, mdb->pg_buf, field.start, MDB_MEMO, field.siz));
                mdb_set_bind_size(mdb, kBindSize);
                if (size_t(text.size()) + 4 >= needed) {
                    *error = QStringLiteral("Ein Text der Tabelle „%1“ ist zu lang.").arg(name);
                    return false;
                }
                row[c] = text;
                break;
            }
            case MDB_OLE: {
                size_t size = 0;
                void* data = mdb_ole_read_full(mdb, column, &size);
                row[c] =
                    QByteArray(static_cast<const char*>(data), qsizetype(size)).toHex().toUpper();
                std::free(data);
                break;
            }
            case MDB_BINARY:
                row[c] =
                    QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz)
                        .toHex()
                        .toUpper();
                break;
            case MDB_DATETIME:
                row[c] = AccessDateText(mdb_get_double(mdb->pg_buf, field.start));
                break;
            default: row[c] = QByteArray(buffers[c].data(), lengths[c]); break;
            }
        }
        table.rows.push_back(std::move(row));
    }
    // libmdb ends a table quietly at a page it cannot read; the count kept in the table's
    // definition tells a table cut short.
    if (table.rows.size() != def->num_rows) {
        *error = QStringLiteral("Von der Tabelle „%1“ sind nur %2 der %3 Zeilen lesbar.")
                     .arg(name)
                     .arg(table.rows.size())
                     .arg(def->num_rows);
        return false;
    }
    return true;
}

} // namespace qh
