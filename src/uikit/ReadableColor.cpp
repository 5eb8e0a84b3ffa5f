#include "uikit/ReadableColor.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qh {

namespace {

double Channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

// In whole channel values, as the screen shows it: a finer colour that reads could be rounded
// on the screen to one that falls a hair short of the ratio.
QColor Mix(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  a.alpha());
}

const char* const kWantedProperty = "qhFixedTextColor";

// Keeps one widget's fixed text colour readable when the desktop's palette changes.
class FixedColorKeeper final : public QObject {
public:
    FixedColorKeeper(QWidget* widget, std::vector<QPalette::ColorRole> textRoles,
                     QPalette::ColorRole background)
        : QObject(widget), mWidget(widget), mTextRoles(std::move(textRoles)),
          mBackground(background) {
        widget->installEventFilter(this);
    }

    void Set(std::vector<QPalette::ColorRole> textRoles, QPalette::ColorRole background) {
        mTextRoles = std::move(textRoles);
        mBackground = background;
        Apply();
    }

    void Apply() {
        if (!mWidget)
            return;
        const auto wanted = mWidget->property(kWantedProperty).value<QColor>();
        QPalette palette = mWidget->palette();
        const QColor shown = ReadableOn(wanted, palette.color(mBackground));
        bool changed = false;
        for (const QPalette::ColorRole role : mTextRoles) {
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // Set even where it is the same colour already: the role is then the widget's
                // own and no longer follows the palette of its parents.
                changed = changed || palette.color(group, role) != shown ||
                          !palette.isBrushSet(group, role);
                palette.setColor(group, role, shown);
            }
        }
        // Only a real change: setting the palette is itself a change this keeper hears of.
        if (changed)
            mWidget->setPalette(palette);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window hears of the desktop's new palette, the controls in it of the palette their
        // window passes on; either takes it only in its own handling of the event, after this
        // filter, so the colour follows once that is done.
        const QEvent::Type type = event->type();
        if (watched == mWidget &&
            (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange))
            QMetaObject::invokeMethod(
                this, [this] { Apply(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> mWidget;
    std::vector<QPalette::ColorRole> mTextRoles;
    QPalette::ColorRole mBackground;
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    if (ContrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // One of the two always reaches 4.5:1: a background darker than middle grey reads white
    // text better, a lighter one black.
    const QColor towards =
        ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
    // A grey has no hue to keep: black text that does not read turns white, not into a grey
    // that looks disabled.
    if (wanted.toHsv().hsvSaturation() == 0)
        return towards;
    // The least change of the colour that reads: a search over how far it is mixed.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        if (ContrastRatio(Mix(wanted, towards, middle), background) >= kReadableContrast)
            high = middle;
        else
            low = middle;
    }
    // The search only ever takes a share whose colour reads.
    return Mix(wanted, towards, high);
}

void SetFixedTextColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> textRoles,
                       QPalette::ColorRole background, const QColor& wanted) {
    widget->setProperty(kWantedProperty, wanted);
    std::vector<QPalette::ColorRole> roles(textRoles);
    FixedColorKeeper* keeper = nullptr;
    for (QObject* child : widget->children()) {
        // No meta-object of its own: findChild would take any object for one.
        if ((keeper = dynamic_cast<FixedColorKeeper*>(child)))
            break;
    }
    if (keeper)
        keeper->Set(std::move(roles), background);
    else
        (new FixedColorKeeper(widget, std::move(roles), background))->Apply();
}

QColor FixedTextColor(const QWidget* widget) {
    return widget->property(kWantedProperty).value<QColor>();
}

} // namespace qh
