#include "teacher/ui/masked_entry.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>

namespace velora {

namespace {

// Shows each typed character as "*", whatever the platform's own mask; the style sheet's
// lineedit-password-character is not honoured by this Qt, a style hint is.
class StarMaskStyle final : public QProxyStyle {
public:
    StarMaskStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

QLineEdit* make_masked_entry(QWidget* parent, const QString& name) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(name);
    auto* style = new StarMaskStyle();
    style->setParent(entry); // the entry does not own its style
    entry->setStyle(style);
    entry->setEchoMode(QLineEdit::Password);
    return entry;
}

} // namespace velora
