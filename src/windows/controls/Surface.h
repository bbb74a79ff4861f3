#pragma once

#include "platform/Platform.h"
#include "windows/controls/Accessibility.h"
#include "windows/controls/SurfaceEvents.h"

#include <QObject>

class QWidget;

// What every picture surface shares over its Qt base: clicks and file drops, taken by SurfaceEvents
// and reported by the surface's own clicked() and dropped(). Derived declares those signals itself,
// as a template cannot hold Q_OBJECT.
template <typename Derived, typename QtBase> class Surface : public QtBase
{
public:
    // Whether files can be dropped on the surface; drops are reported by dropped().
    void setAcceptsFiles(bool on) { QtBase::setAcceptDrops(on); }

protected:
    explicit Surface(QWidget* parent)
        : QtBase(parent)
    {
        accessibility::registerRoles();
        const auto* events = new SurfaceEvents(*this);
        // The signals are Derived's, whole by the time a surface event arrives.
        QObject::connect(events, &SurfaceEvents::clicked, this, [this] { emit derived().clicked(); });
        QObject::connect(events, &SurfaceEvents::dropped, this,
            [this](const platform::DroppedData& files) { emit derived().dropped(files); });
    }

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
};
