#include "controls/accessible.h"

#include "controls/animation.h"
#include "controls/foldercombo.h"
#include "controls/label.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace controls {

namespace {

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const Label*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// On Linux Qt names a combo box by its text and leaves its name to a label's
// relation; the folder selector has no label, so it answers with its own
// name, its text being its value. The drop-down list and the text field are
// its children, as in Qt's own.
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && widget()->accessibleName().isEmpty()))
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        QWidget* w = index == 0   ? static_cast<QWidget*>(combo()->view())
                     : index == 1 ? combo()->lineEdit()
                                  : nullptr;
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child->object() == combo()->view()) return 0;
        if (child->object() && child->object() == combo()->lineEdit()) return 1;
        return -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
};

constexpr char DecorativeProperty[] = "tvDecorative"; // its name

// A picture there only for the look, named without telling the screen
// readers: nothing asks for it among its window's controls.
class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* picture)
        : QAccessibleWidget(picture, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->property(DecorativeProperty).toString();
        return QAccessibleWidget::text(t);
    }
};

// A form's controls as a screen reader finds them: its child widgets but the
// windows it owns and the pictures only there for the look.
class FormAccessible : public QAccessibleWidget {
public:
    FormAccessible(QWidget* form, QAccessible::Role role) : QAccessibleWidget(form, role) {}
    int childCount() const override { return int(controls().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> all = controls();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(controls().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> controls() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o);
                w && !w->isWindow() && !w->property(DecorativeProperty).isValid())
                out.append(w);
        return out;
    }
};

// The forms are plain widgets made windows; Qt would call them clients.
bool isForm(const QString& className, const QWidget* w) {
    const QMetaObject* mo = w->metaObject();
    return w->isWindow() && className == QLatin1String(mo->className()) &&
           mo->superClass() == &QWidget::staticMetaObject;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    const auto is = [&](const QMetaObject& mo) {
        return className == QLatin1String(mo.className());
    };
    if (w->property(DecorativeProperty).isValid()) return new DecorativeAccessible(w);
    if (is(Label::staticMetaObject)) return new LabelAccessible(static_cast<Label*>(w));
    if (is(FolderCombo::staticMetaObject)) return new ComboAccessible(static_cast<QComboBox*>(w));
    if (is(Animation::staticMetaObject)) return new QAccessibleWidget(w, QAccessible::Animation);
    if (isForm(className, w))
        return new FormAccessible(w, w->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                   : QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(factory);
}

void markDecorative(QWidget* picture, const QString& name) {
    picture->setProperty(DecorativeProperty, name);
}

} // namespace controls
