// Prints what the npm package mdb-reader reads from one Access file, as JSON on standard output:
// {"tables": [{"name", "columns": [{"name", "type"}], "rows": [[text or null, ...]]}]}, or
// {"error": "..."} when it cannot read the file. Every value is written as the import writes it,
// so that the corpus bench can compare text with text:
//   dates "yyyy-MM-dd hh:mm:ss" (the time of day as mdb-reader gives it), Yes/No "1" or "0",
//   binary and OLE values as upper-case hexadecimal digits, numbers as mdb-reader's JavaScript
//   text (the bench compares them as numbers), complex values as mdb-reader's own JSON.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function pad(n, width = 2) {
    return String(n).padStart(width, "0");
}

function dateText(date) {
    if (Number.isNaN(date.getTime())) return "invalid";
    return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())} ` +
        `${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}`;
}

function text(value, type) {
    if (value === null || value === undefined) return null;
    if (type === "boolean") return value ? "1" : "0";
    if (value instanceof Date) return dateText(value);
    if (Buffer.isBuffer(value) || value instanceof Uint8Array) return Buffer.from(value).toString("hex").toUpperCase();
    if (typeof value === "bigint") return value.toString();
    if (typeof value === "object") return JSON.stringify(value, (k, v) => (Buffer.isBuffer(v) ? v.toString("hex") : v));
    return String(value);
}

// mdb-reader reads a complex column of attachments as a list of them; the import keeps their
// file names joined with "; ". It cannot read a multi-value column ("?" here), and a column
// with a version history is one Access does not show.
function complexText(value) {
    if (!Array.isArray(value)) return "?";
    return value.length === 0 ? null : value.map((a) => a.name).join("; ");
}

function isHistory(reader, tableName, column) {
    try {
        const complexColumns = reader.getTable("MSysComplexColumns").getData();
        const objects = reader.getTable("MSysObjects").getData({ columns: ["Id", "Name"] });
        const page = objects.find((o) => o.Name === tableName).Id & 0xffffff;
        const entry = complexColumns.find((c) => (c.ConceptualTableID & 0xffffff) === page &&
            c.ColumnName.toLowerCase() === column.toLowerCase());
        const type = entry && objects.find((o) => (o.Id & 0xffffff) === (entry.ComplexTypeObjectID & 0xffffff));
        return !!type && type.Name.startsWith("MSysComplexTypeVH_");
    } catch {
        return false;
    }
}

const [path, password] = process.argv.slice(2);
let result;
try {
    const reader = new MDBReader(readFileSync(path), password ? { password } : {});
    const tables = [];
    for (const name of reader.getTableNames()) {
        const table = reader.getTable(name);
        const columns = table.getColumns()
            .filter((c) => c.type !== "complex" || !isHistory(reader, name, c.name))
            .map((c) => ({ name: c.name, type: c.type }));
        const plain = columns.filter((c) => c.type !== "complex").map((c) => c.name);
        const data = table.getData({ columns: plain });
        const complex = {};
        for (const c of columns.filter((c) => c.type === "complex")) {
            try {
                complex[c.name] = table.getData({ columns: [c.name] }).map((row) => complexText(row[c.name]));
            } catch {
                complex[c.name] = data.map(() => "?");
            }
        }
        const rows = data.map((row, r) => columns.map((c) => (c.type === "complex" ? complex[c.name][r] : text(row[c.name], c.type))));
        tables.push({ name, columns, rows, rowCount: table.rowCount });
    }
    const linked = reader.getTableNames({ normalTables: false, linkedTables: true });
    result = { tables, linked };
} catch (error) {
    result = { error: String(error && error.message ? error.message : error) };
}
process.stdout.write(JSON.stringify(result));
