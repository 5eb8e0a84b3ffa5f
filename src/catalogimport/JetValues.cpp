#include "catalogimport/JetValues.h"

#include <algorithm>

namespace qh::jet {

// How a row is named in a message: by the value of its first column where that is a short
// text, else by its number.
QString RowName(const std::vector<SourceValue>& row, const QString& firstColumn, size_t number) {
    if (!row.empty() && row[0] && row[0]->size() <= 64 && !row[0]->contains('\n'))
        return QStringLiteral("der Zeile mit %1 = %2").arg(firstColumn, QString::fromUtf8(*row[0]));
    return QStringLiteral("der Zeile %1").arg(number);
}

bool IsKnownType(int type) {
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
    case MDB_COMPLEX:
    case jet::kBigIntType:
    case jet::kExtendedDateType: return true;
    default: return false;
    }
}

namespace {

// A stored text (text or memo column) as UTF-8 into row[c]. A NUL in it would cut it short
// wherever it is shown, and Access never stores one: such a text refuses the table.
bool ConvertText(TableRead& read, const QByteArray& bytes, std::vector<SourceValue>& row, size_t c,
                 QString* error) {
    const SourceTable& table = read.table;
    const std::optional<QString> text = read.state.text->Decode(bytes);
    if (!text) {
        *error = QStringLiteral("In der Tabelle „%1“ hat der Text der Spalte „%2“ in %3 eine "
                                "ungerade Länge; seine Grenzen in der Zeile sind beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    if (text->contains(QChar(u'\0'))) {
        *error = QStringLiteral("In der Tabelle „%1“ enthält der Text der Spalte „%2“ in %3 ein "
                                "Nullzeichen; er käme abgeschnitten an. Die Datei ist wohl "
                                "beschädigt.")
                     .arg(table.name, table.columns[c].name,
                          RowName(row, table.columns[0].name, table.rows.size() + 1));
        return false;
    }
    row[c] = text->toUtf8();
    return true;
}

// Two values whose data lies in the same place: a damaged header points at another value's.
bool CheckLongValuePlaces(TableRead& read, const std::vector<quint32>& places,
                          const std::vector<SourceValue>& row, size_t c, QString* error) {
    const SourceTable& table = read.table;
    const QString where =
        QStringLiteral("der Wert der Spalte „%1“ in %2 der Tabelle „%3“")
            .arg(table.columns[c].name, RowName(row, table.columns[0].name, table.rows.size() + 1),
                 table.name);
    for (const quint32 place : places) {
        const auto [first, inserted] = read.state.longValuePlaces.emplace(place, where);
        if (inserted)
            continue;
        QString message = QStringLiteral("%1 verweist auf dieselben gespeicherten Daten wie %2; "
                                         "Access teilt sie nie. Die Datei ist beschädigt.")
                              .arg(where, first->second);
        message[0] = message[0].toUpper();
        *error = message;
        return false;
    }
    return true;
}

bool ConvertLongValue(TableRead& read, const MdbField& field, std::vector<SourceValue>& row,
                      size_t c, QString* error) {
    const SourceTable& table = read.table;
    QByteArray bytes;
    jet::LongValueFault fault;
    std::vector<quint32> places;
    if (!jet::ReadFieldLongValue(read.state.mdb, field, read.state.fileSize, &bytes, &fault,
                                 &places)) {
        const QString where = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in "
                                             "%3 nicht ganz lesbar")
                                  .arg(table.name, table.columns[c].name,
                                       RowName(row, table.columns[0].name, table.rows.size() + 1));
        if (fault.readable < 0)
            *error = where + QStringLiteral(" (sein Kopf ist beschädigt).");
        else if (fault.goesOn)
            *error = where + QStringLiteral(": gespeichert sind %1 Bytes, seine Seiten gehen aber "
                                            "weiter.")
                                 .arg(fault.stored);
        else
            *error = where + QStringLiteral(": gespeichert sind %1 Bytes, lesbar sind nur %2.")
                                 .arg(fault.stored)
                                 .arg(fault.readable);
        return false;
    }
    if (read.userTable && !CheckLongValuePlaces(read, places, row, c, error))
        return false;
    if (read.plans[c].column->col_type == MDB_OLE) {
        row[c] = bytes.toHex().toUpper();
        return true;
    }
    return ConvertText(read, bytes, row, c, error);
}

QByteArray WholeNumberText(const unsigned char* bytes, int size) {
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    if (size < 8 && (value >> (8 * size - 1)) & 1)
        value |= ~quint64(0) << (8 * size);
    return QByteArray::number(qint64(value));
}

// The digits of an unsigned number of 32-bit words (the most significant first) with `scale`
// of them after the point, as libmdb writes money and decimal values: at least one digit
// before the point.
QByteArray ScaledText(std::vector<quint32> words, int scale, bool negative) {
    QByteArray digits;
    const auto isZero = [&] {
        return std::all_of(words.begin(), words.end(), [](quint32 w) { return w == 0; });
    };
    do {
        quint64 rest = 0;
        for (quint32& word : words) {
            const quint64 part = rest << 32 | word;
            word = quint32(part / 10);
            rest = part % 10;
        }
        digits.prepend(char('0' + int(rest)));
    } while (!isZero());
    while (digits.size() <= scale)
        digits.prepend('0');
    if (scale > 0)
        digits.insert(digits.size() - scale, '.');
    return negative ? '-' + digits : digits;
}

// A fixed value of `type` from its bytes, as libmdb writes a bound one; nothing when the
// bytes are too few for the type.
std::optional<QByteArray> FixedValueText(MdbHandle* mdb, const MdbColumn& column,
                                         const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const int size = int(data.size());
    switch (column.col_type) {
    case MDB_BOOL:
        if (size < 1)
            return std::nullopt;
        return QByteArray(bytes[0] ? "1" : "0");
    case MDB_BYTE:
        if (size < 1)
            return std::nullopt;
        return QByteArray::number(bytes[0]);
    case MDB_INT:
    case MDB_LONGINT:
    case jet::kBigIntType: {
        const int width = column.col_type == MDB_INT ? 2 : column.col_type == MDB_LONGINT ? 4 : 8;
        if (size < width)
            return std::nullopt;
        return WholeNumberText(bytes, width);
    }
    case MDB_MONEY: {
        if (size < 8)
            return std::nullopt;
        const qint64 value = qint64(WholeNumberText(bytes, 8).toLongLong());
        const bool negative = value < 0;
        const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
        return ScaledText({quint32(magnitude >> 32), quint32(magnitude)}, 4, negative);
    }
    case MDB_NUMERIC: {
        // A sign byte, then four 32-bit words, the most significant first.
        if (size < 17)
            return std::nullopt;
        const std::vector<quint32> words = {Int32At(bytes + 1), Int32At(bytes + 5),
                                            Int32At(bytes + 9), Int32At(bytes + 13)};
        return ScaledText(words, column.col_scale, (bytes[0] & 0x80) != 0);
    }
    case MDB_FLOAT:
    case MDB_DOUBLE: {
        const int width = column.col_type == MDB_FLOAT ? 4 : 8;
        if (size < width)
            return std::nullopt;
        char* text =
            mdb_col_to_string(mdb, const_cast<char*>(data.constData()), 0, column.col_type, width);
        QByteArray value(text ? text : "");
        g_free(text);
        return value;
    }
    case MDB_DATETIME: {
        if (size < 8)
            return std::nullopt;
        return jet::AccessDateText(mdb_get_double(const_cast<char*>(data.constData()), 0));
    }
    default: return std::nullopt;
    }
}

// A replication ID as Access shows it, {8E39276A-BCA8-4AC4-891E-49911D8438DD}: the first three
// groups are numbers kept least significant byte first, the last two bytes as they stand.
QByteArray GuidText(const QByteArray& bytes) {
    if (bytes.size() != 16)
        return bytes.toHex().toUpper();
    QByteArray ordered;
    for (const int at : {3, 2, 1, 0, 5, 4, 7, 6})
        ordered += bytes.at(at);
    ordered += bytes.mid(8);
    const QByteArray hex = ordered.toHex().toUpper();
    return '{' + hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) +
           '-' + hex.mid(20) + '}';
}

// A calculated decimal is kept as Windows keeps a DECIMAL: 2 bytes unused, its scale, its sign
// (0x80 for a negative number), then the 96 bits of its digits, the upper 32 first, then the
// lower 64, each least significant byte first.
// An expression of a decimal column may give a Single or Double instead: 4 or 8 bytes.
std::optional<QByteArray> CalculatedDecimalText(MdbHandle* mdb, const QByteArray& data) {
    if (data.size() == 4 || data.size() == 8) {
        MdbColumn floating{};
        floating.col_type = data.size() == 4 ? MDB_FLOAT : MDB_DOUBLE;
        return FixedValueText(mdb, floating, data);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    constexpr int kMostScale = 28;
    if (data.size() != 16 || bytes[2] > kMostScale)
        return std::nullopt;
    return ScaledText({Int32At(bytes + 4), Int32At(bytes + 12), Int32At(bytes + 8)}, bytes[2],
                      (bytes[3] & 0x80) != 0);
}

// The kind of value a calculated column keeps: what its expression gives, as the table's
// properties say; the column's own kind when they do not.
int ResultType(const TableRead& read, const MdbColumn& column) {
    const auto& properties = read.state.catalog.properties;
    if (const auto table = properties.find(read.definitionPage); table != properties.end()) {
        const auto found = table->second.resultTypes.find(QString::fromUtf8(column.name));
        if (found != table->second.resultTypes.end() && IsKnownType(found->second))
            return found->second;
    }
    return column.col_type;
}

// A calculated column keeps its value after a header of 16 bytes and the value's length, and
// three bytes of zeros after it. A length lowered by damage would cut the value short: the
// bytes it leaves out would stand where only those zeros do.
bool ConvertCalculated(TableRead& read, const QByteArray& stored, std::vector<SourceValue>& row,
                       size_t c, QString* error) {
    constexpr int kHeader = 16;
    constexpr qint64 kTail = 3;
    MdbColumn column = *read.plans[c].column;
    column.col_type = ResultType(read, column);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
    const qint64 length = stored.size() >= kHeader + 4 ? qint64(Int32At(bytes + kHeader)) : -1;
    const qint64 tail = stored.size() - kHeader - 4 - length;
    const bool tailSound = length >= 0 && tail >= 0 && tail <= kTail &&
                           std::all_of(bytes + stored.size() - tail, bytes + stored.size(),
                                       [](unsigned char byte) { return byte == 0; });
    std::optional<QByteArray> value;
    if (length == 0 && tailSound)
        return true; // the expression gave NULL
    if (length > 0 && tailSound) {
        const QByteArray data = stored.mid(kHeader + 4, length);
        if (column.col_type == MDB_TEXT || column.col_type == MDB_MEMO)
            return ConvertText(read, data, row, c, error);
        // A value of a fixed kind has that kind's length (a Yes/No one byte): a longer one
        // would be read from its first bytes, a result type of the properties damaged.
        const int kindLength = column.col_type == MDB_BOOL ? 1 : FixedLength(column.col_type);
        if (column.col_type == MDB_NUMERIC)
            value = CalculatedDecimalText(read.state.mdb, data);
        else if (kindLength == 0 || data.size() == kindLength)
            value = FixedValueText(read.state.mdb, column, data);
    }
    if (!value) {
        *error = QStringLiteral("In der Tabelle „%1“ ist der gespeicherte Wert der berechneten "
                                "Spalte „%2“ in %3 beschädigt.")
                     .arg(read.table.name, read.table.columns[c].name,
                          RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
        return false;
    }
    row[c] = *value;
    return true;
}

} // namespace

bool ConvertValue(TableRead& read, size_t c, std::vector<SourceValue>& row, QString* error) {
    const MdbField& field = read.fields[c];
    ColumnPlan& plan = read.plans[c];
    MdbHandle* mdb = read.state.mdb;
    if (plan.kind == ColumnKind::Bound && plan.column->col_type == MDB_BOOL) {
        // A Yes/No value is its bit of the row's null mask, wherever the definition places
        // the column: libmdb takes one not marked fixed for a variable column and, past the
        // row's variable values, for No.
        const auto number = unsigned(plan.column->col_num);
        if (read.nullMask && number < read.rowColumns)
            row[c] = QByteArray(read.nullMask[number / 8] >> (number % 8) & 1 ? "1" : "0");
        else
            row[c] = QByteArray(plan.buffer.data());
        return true;
    }
    if (field.is_null)
        return true;
    const QByteArray bytes(reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz);
    switch (plan.kind) {
    case ColumnKind::Bound: row[c] = QByteArray(plan.buffer.data(), plan.length); return true;
    case ColumnKind::Text: return ConvertText(read, bytes, row, c, error);
    case ColumnKind::LongValue: return ConvertLongValue(read, field, row, c, error);
    case ColumnKind::Binary:
    case ColumnKind::Unknown: row[c] = bytes.toHex().toUpper(); return true;
    case ColumnKind::BigInt: row[c] = FixedValueText(mdb, *plan.column, bytes); return true;
    case ColumnKind::Guid: row[c] = GuidText(bytes); return true;
    case ColumnKind::Date:
    case ColumnKind::ExtendedDate:
        row[c] = plan.kind == ColumnKind::Date
                     ? jet::AccessDateText(mdb_get_double(mdb->pg_buf, field.start))
                     : jet::ExtendedDateText(bytes);
        if (row[c])
            return true;
        *error = QStringLiteral("In der Tabelle „%1“ ist der Wert der Spalte „%2“ in %3 kein "
                                "Datum; die Datei ist beschädigt.")
                     .arg(read.table.name, read.table.columns[c].name,
                          RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
        return false;
    case ColumnKind::Calculated: {
        // A calculated memo keeps its wrapped value as a long value.
        if (ResultType(read, *plan.column) != MDB_MEMO)
            return ConvertCalculated(read, bytes, row, c, error);
        QByteArray wrapped;
        jet::LongValueFault fault;
        if (!jet::ReadFieldLongValue(mdb, field, read.state.fileSize, &wrapped, &fault)) {
            *error = QStringLiteral("In der Tabelle „%1“ ist der gespeicherte Wert der berechneten "
                                    "Spalte „%2“ in %3 nicht ganz lesbar.")
                         .arg(read.table.name, read.table.columns[c].name,
                              RowName(row, read.table.columns[0].name, read.table.rows.size() + 1));
            return false;
        }
        return ConvertCalculated(read, wrapped, row, c, error);
    }
    case ColumnKind::Complex: {
        if (bytes.size() < 4)
            return true;
        const qint64 id =
            qint32(Int32At(reinterpret_cast<const unsigned char*>(bytes.constData())));
        plan.complexOwners.insert(id);
        const auto found = plan.complexValues.find(id);
        if (found != plan.complexValues.end())
            row[c] = found->second;
        return true;
    }
    case ColumnKind::History: return true;
    }
    return true;
}

} // namespace qh::jet
