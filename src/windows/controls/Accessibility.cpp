#include "windows/controls/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QWidget>

namespace accessibility {
namespace {

// Qt asks for each class of an object's chain, the most derived first: a surface's own class
// decides its role before Qt's factory would make it a frame or a plain client area.
QAccessibleInterface* roleFor(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1StringView("PictureBox") || className == QLatin1StringView("ImageControl"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1StringView("ThumbnailWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // A drawn line, nothing to read: said to be one.
    if (className == QLatin1StringView("SeparatorLine"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    return nullptr;
}

} // namespace

void registerRoles()
{
    static const bool registered = [] {
        QAccessible::installFactory(&roleFor);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace accessibility
