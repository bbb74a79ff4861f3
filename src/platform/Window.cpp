#include "platform/Window.h"

#include "platform/NativeCaption.h"
#include "platform/Paths.h"
#include "platform/Twips.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <utility>

namespace platform {
namespace {

const char outerProperty[] = "pikomiru_outer_twips";
const char controlProperty[] = "pikomiru_twips";
const char fixedProperty[] = "pikomiru_fixed_size";
const char normalFrameProperty[] = "pikomiru_normal_frame";

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool hasFixedSize(const QWidget& window)
{
    return window.property(fixedProperty).isValid() || window.minimumSize() == window.maximumSize();
}

// Elsewhere the window system is told the size is fixed (minimum = maximum) and keeps it. A Wayland
// compositor may maximise any window all the same (weston has a key for it; Qt's own decoration has
// a maximise button on every window), and then requires the size it configured at the next commit:
// kept to its fixed size by Qt, the window would lose its connection. There the window is left
// free, takes what the compositor gives, and FixedSizeKeeper takes it back to its own size.
void fixSize(QWidget& window, const QSize& size)
{
    if (!onWayland()) {
        window.setFixedSize(size);
        return;
    }
    window.setProperty(fixedProperty, size);
    window.resize(size);
}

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

bool inNormalState(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The frame the window system gives the window in its normal state: a maximised window's frame
// lacks its borders. The one it had when first framed stands in while it is not normal.
QMargins normalFrameMargins(const QWidget& window)
{
    const QMargins now = frameMargins(window);
    if (inNormalState(window) && !now.isNull())
        return now;
    const QVariant kept = window.property(normalFrameProperty);
    return kept.isValid() ? kept.value<QMargins>() : now;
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
    if (hasFixedSize(window))
        fixSize(window, inner);
    else
        window.resize(inner);
    window.setProperty(outerProperty, twips);
}

// A window that has never been shown has no frame yet; once the window system adds one, the
// outer geometry asked for before is applied again so that it includes the frame.
class FrameWatcher : public QObject
{
public:
    FrameWatcher(QWidget& window, std::function<void()> framed)
        : QObject(&window)
        , window_(window)
        , framed_(std::move(framed))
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
        if (inNormalState(window_))
            window_.setProperty(normalFrameProperty, QVariant::fromValue(frameMargins(window_)));
        const QVariant stored = window_.property(outerProperty);
        window_.removeEventFilter(this);
        deleteLater();
        if (stored.isValid())
            applyOuter(window_, stored.toRectF());
        if (framed_)
            framed_();
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> framed_;
};

// Gives a fixed-size window its own size and normal state back whenever the window system changed
// them. Minimised, it is shown again at once; a maximised state is dropped once the window has been
// drawn at the size it was given (a Wayland compositor asked to leave it before then keeps the window
// maximised).
class FixedSizeKeeper : public QObject
{
public:
    explicit FixedSizeKeeper(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool maximized = window_.windowState() & Qt::WindowMaximized;
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (maximized && !onWayland())
                later([this] { leaveMaximized(); });
            // A window manager may offer to minimise a dialog that asked for no minimise box, and
            // then hides its owner with it: the dialog comes back at once, or nothing would be left
            // on the screen to take input while it is open.
            if (window_.windowState() & Qt::WindowMinimized)
                later([this] { comeBack(); });
            break;
        case QEvent::Paint:
            if (maximized)
                later([this] { leaveMaximized(); });
            break;
        case QEvent::Resize: {
            const QVariant fixed = window_.property(fixedProperty);
            if (fixed.isValid() && !maximized && window_.size() != fixed.toSize())
                later([this] { window_.resize(window_.property(fixedProperty).toSize()); });
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    template <typename Step> void later(Step step)
    {
        QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
    }

    void comeBack()
    {
        if (!(window_.windowState() & Qt::WindowMinimized) || !window_.isVisible())
            return;
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
        window_.show();
        window_.raise();
        window_.activateWindow();
    }

    void leaveMaximized()
    {
        if (window_.windowState() & Qt::WindowMaximized)
            window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
    }

    QWidget& window_;
};

// Keeps the caption the window system shows empty while the window's title is: Qt would show the
// application's name there, and writes it again whenever the native window is made or the title set.
class EmptyCaptionKeeper : public QObject
{
public:
    explicit EmptyCaptionKeeper(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WinIdChange || type == QEvent::WindowTitleChange || type == QEvent::Show)
            && window_.windowTitle().isEmpty() && window_.windowHandle())
            clearShownCaption(window_);
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void setOuterGeometry(QWidget& window, const QRectF& twips, std::function<void()> framed)
{
    applyOuter(window, twips);
    const char watched[] = "pikomiru_frame_watched";
    if (!window.isVisible() && frameMargins(window).isNull() && !window.property(watched).toBool()) {
        window.setProperty(watched, true);
        new FrameWatcher(window, std::move(framed));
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

void setOuterPosition(QWidget& window, const QPointF& place)
{
    // Qt places a top-level window by its frame.
    window.move(wholePixels(place.x()), wholePixels(place.y()));
}

QSizeF outerSizeFramedLike(const QWidget& window, const QWidget& framed)
{
    return twipsFromPixels(QSizeF(window.size().grownBy(normalFrameMargins(framed))));
}

void whenFramed(QWidget& window, std::function<void()> framed)
{
    if (!frameMargins(window).isNull()) {
        framed();
        return;
    }
    new FrameWatcher(window, std::move(framed));
}

QRectF screenArea(const QWidget& window)
{
    return twipsFromPixels(QRectF(window.screen()->availableGeometry()));
}

QRectF screenGeometry(const QWidget& control)
{
    return twipsFromPixels(QRectF(QRect(control.mapToGlobal(QPoint(0, 0)), control.size())));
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
    fixSize(dialog, QSize(wholePixels(twips.width()), wholePixels(twips.height())));
    new FixedSizeKeeper(dialog);
}

void setCaption(QWidget& window, const QString& text)
{
    // Qt shows a doubled placeholder as one, literally.
    QString escaped = displayPath(text);
    escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    const char kept[] = "pikomiru_empty_caption_kept";
    if (escaped.isEmpty() && !window.property(kept).toBool()) {
        window.setProperty(kept, true);
        new EmptyCaptionKeeper(window);
    }
    window.setWindowTitle(escaped);
    // The title may have been empty already, and Qt then tells no one.
    if (escaped.isEmpty() && window.windowHandle())
        clearShownCaption(window);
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
