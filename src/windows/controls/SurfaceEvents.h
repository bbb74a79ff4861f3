#pragma once

#include "platform/Platform.h"

#include <QObject>

// The mouse, key and drop handling every picture surface shares, as an event filter on it: a click is
// a left press and release inside the surface, or Space or Enter while it has the focus; a drag carrying a
// file list is taken, always as a copy (the source must never delete the user's file because we accepted a
// move); anything else is refused so that it cannot be dropped.
class SurfaceEvents : public QObject
{
    Q_OBJECT
public:
    // Filters surface's events for as long as surface lives; owned by it.
    explicit SurfaceEvents(QWidget& surface);

signals:
    void clicked();
    void dropped(const platform::DroppedData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& surface_;
    bool pressed_ = false;
    bool forwarding_ = false;
};
