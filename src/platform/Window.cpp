#include "platform/Window.h"

#include "platform/Paths.h"
#include "platform/Twips.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace platform {
namespace {

const char outerProperty[] = "pikomiru_outer_twips";
const char controlProperty[] = "pikomiru_twips";

QRect pixelRect(const QRectF& twips)
{
    const int left = wholePixels(twips.x());
    const int top = wholePixels(twips.y());
    // Width and height from the rounded edges, so that neighbouring controls meet without gaps.
    const int right = wholePixels(twips.x() + twips.width());
    const int bottom = wholePixels(twips.y() + twips.height());
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

QMargins frameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return { client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom() };
}

QRectF remembered(const QWidget& widget, const char* property, const QRect& actual)
{
    const QVariant stored = widget.property(property);
    if (stored.isValid()) {
        const QRectF twips = stored.toRectF();
        if (pixelRect(twips) == actual)
            return twips;
    }
    return twipsFromPixels(QRectF(actual));
}

void applyOuter(QWidget& window, const QRectF& twips)
{
    const QRect outer = pixelRect(twips);
    const QMargins frame = frameMargins(window);
    window.move(outer.topLeft());
    const QSize inner(std::max(0, outer.width() - frame.left() - frame.right()),
        std::max(0, outer.height() - frame.top() - frame.bottom()));
    // A fixed-size window keeps the user from resizing it, not the program.
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(inner);
    else
        window.resize(inner);
    window.setProperty(outerProperty, twips);
}

// A window that has never been shown has no frame yet; once the window system adds one, the
// outer geometry asked for before is applied again so that it includes the frame.
class FrameWatcher : public QObject
{
public:
    explicit FrameWatcher(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        if (frameMargins(window_).isNull())
            return false;
        const QVariant stored = window_.property(outerProperty);
        window_.removeEventFilter(this);
        deleteLater();
        if (stored.isValid())
            applyOuter(window_, stored.toRectF());
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void setOuterGeometry(QWidget& window, const QRectF& twips)
{
    applyOuter(window, twips);
    const char watched[] = "pikomiru_frame_watched";
    if (!window.isVisible() && frameMargins(window).isNull() && !window.property(watched).toBool()) {
        window.setProperty(watched, true);
        new FrameWatcher(window);
    }
}

void setOuterSize(QWidget& window, const QSizeF& twips)
{
    const QRectF current = outerGeometry(window);
    setOuterGeometry(window, QRectF(current.topLeft(), twips));
}

QRectF outerGeometry(const QWidget& window)
{
    return remembered(window, outerProperty, window.frameGeometry());
}

void setGeometry(QWidget& control, const QRectF& twips)
{
    control.setGeometry(pixelRect(twips));
    control.setProperty(controlProperty, twips);
}

QRectF geometry(const QWidget& control)
{
    return remembered(control, controlProperty, control.geometry());
}

QSizeF innerSize(const QWidget& client)
{
    return twipsFromPixels(QSizeF(client.size()));
}

void makeFixedDialog(QWidget& dialog, const QSizeF& twips, Qt::WindowFlags extra)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint | extra);
    dialog.setFixedSize(wholePixels(twips.width()), wholePixels(twips.height()));
}

void setCaption(QWidget& window, const QString& text)
{
    // Qt shows a doubled placeholder as one, literally.
    QString escaped = displayPath(text);
    escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    window.setWindowTitle(escaped);
}

void showHourglass(QWidget& window)
{
    window.setCursor(Qt::WaitCursor);
}

void showDefaultPointer(QWidget& window)
{
    window.unsetCursor();
}

} // namespace platform
