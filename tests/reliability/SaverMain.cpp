// reliability_saver DATABASE TABLE [PASSES]: rewrites every row of TABLE again and again, the
// way the editor saves an entry, until it is killed or has gone through the table PASSES times.
// Each save writes columns 2 to 8 with one version text, so a half-written row would show.
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4)
        return 2;
    const long long passes = argc == 4 ? std::atoll(argv[3]) : 0;
    std::unique_ptr<qh::Connection> connection;
    if (qh::OpenConnection(connection, qh::CatalogChoice::File(QString::fromUtf8(argv[1]))) != 0)
        return 1;
    const QString table = QString::fromUtf8(argv[2]);
    auto recordset = std::make_unique<qh::Recordset>();
    for (long long version = 1; passes == 0 || version <= passes; ++version) {
        if (qh::OpenTable(connection.get(), recordset, table, QString()) != 0)
            continue;
        for (; !recordset->AtEnd(); recordset->MoveNext()) {
            const QString text = QStringLiteral("v") + QString::number(version) +
                                 QStringLiteral(" ") + QString(200, QLatin1Char('x'));
            recordset->SetCell(1, recordset->CellText(1));
            for (int column = 2; column <= 8; ++column)
                recordset->SetCell(column, text);
            recordset->Update();
        }
        std::fputc('.', stdout);
        std::fflush(stdout);
    }
    return 0;
}
