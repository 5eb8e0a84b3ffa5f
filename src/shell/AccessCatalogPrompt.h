#pragma once

#include <QString>

class QWidget;

namespace qh {

// When the catalog file is still an Access database, asks whether to convert it and does so.
// True when the file can now be opened as a catalog (it was converted, or it is no Access
// file); false with the reason for the user when it was left as it is.
bool OfferAccessConversion(QWidget* parent, const QString& databasePath, QString* reason);

} // namespace qh
