// Converts the Access catalog named on the command line in place, as the start-up does; the
// kill test runs it and kills it at random moments.
#include "catalogimport/CatalogConversion.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const qh::CatalogConversion conversion =
        qh::ConvertAccessCatalogInPlace(QString::fromLocal8Bit(argv[1]));
    if (!conversion.ok)
        std::fprintf(stderr, "%s\n", conversion.error.toUtf8().constData());
    return conversion.ok ? 0 : 1;
}
