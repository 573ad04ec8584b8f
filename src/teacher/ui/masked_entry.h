#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace velora {

// A password entry named `name` that shows each typed character as "*", whatever the
// platform's own mask.
QLineEdit* make_masked_entry(QWidget* parent, const QString& name);

} // namespace velora
