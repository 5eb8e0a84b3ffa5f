#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qh {

// The regular expression (PostgreSQL's `~`) that a text matches wherever it holds, letter for
// letter, characters whose lower case (as QString::toLower gives it, its first unit for the
// dotted capital I) is `wanted` (lowered as TextMatcher lowers): each unit a bracket of every
// such character. Every text the search finds matches
// it, so the server hands back no fewer rows than the search finds; the search then tests what
// came back as it tests every row. False for a text it cannot stand for: one with a character
// beyond the first plane, or with the combining dot (U+0307) that the dotted capital I lowers
// to, whose lower case depends on more than one character.
bool LoweredTextPattern(const QString& wanted, QByteArray& pattern);

// The SQL that makes the full search's indexes of a server catalog: pg_trgm (trusted from
// PostgreSQL 13, so the database's owner may create it) and a GIN index (gin_trgm_ops) on every
// searched text column of every category table that has none; run by the owner.
// (scripts/pg-suchindex.sql, which scripts/pg-setup.sh runs too.) Its statements one by one, to
// be run each on its own and outside a transaction: the second commits each index it makes.
const char* TrigramIndexesSql();
QStringList TrigramIndexStatements();

} // namespace qh
