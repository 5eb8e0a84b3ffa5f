// Opens the catalog file named on the command line and prints what the program says when it is
// asked whether the catalog can be written: empty when it can. Run by the write-access tests
// inside a mount namespace of their own.
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    std::unique_ptr<qh::Connection> connection;
    if (qh::OpenConnection(connection, qh::CatalogChoice::File(arguments.at(1))).failed())
        return 3;
    QTextStream(stdout) << connection->CheckWritable(QString()).words();
    return 0;
}
