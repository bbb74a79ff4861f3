#pragma once

#include "windows/chooser/ChooserLists.h"
#include "windows/main/MainWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QtCore/qtestsupport_core.h>
#include <QtGlobal>
#include <QtTest/qtestspontaneevent.h>
#include <optional>

// The control a test reaches for by its object name, as a user reaches it by sight. A missing one
// ends the test program at once, naming it, rather than failing later on a null pointer.
template <typename T> T* child(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no child named %s of the type asked for", qPrintable(window.objectName()),
            qPrintable(name));
    return found;
}
template <typename T> T* child(const QObject& window, const char* name)
{
    return child<T>(window, QString::fromLatin1(name));
}

struct DropOutcome
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag that enters the surface and is released on it, as a source program proposes it: move
// preferred, copy allowed. Returns once the window has handled the drop.
inline DropOutcome dropOn(QWidget& surface, const QMimeData& mime)
{
    const QPointF at(surface.width() / 2.0, surface.height() / 2.0);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, {});
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(&surface, &enter);
    DropOutcome outcome;
    if (!enter.isAccepted())
        return outcome;
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, {});
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(&surface, &drop);
    outcome.accepted = drop.isAccepted();
    outcome.action = drop.dropAction();
    // The handler runs once the drag has ended.
    QCoreApplication::processEvents();
    return outcome;
}

// Files dragged from a file manager and dropped on the surface.
inline DropOutcome dropFiles(QWidget& surface, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    return dropOn(surface, mime);
}

// Waits, as a user does, until the window no longer shows the busy pointer. False when it still does
// after timeoutMs.
inline bool waitUntilReady(const QWidget& window, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return window.cursor().shape() != Qt::WaitCursor; }, timeoutMs);
}

// What the user does in the chooser to choose file: its folder opened in the folder list, its line
// clicked in the file list, then 決定. An empty file: 取消.
inline void chooseInChooser(QDialog& chooser, const QString& file)
{
    if (file.isEmpty()) {
        child<QPushButton>(chooser, "Command1")->click();
        return;
    }
    const QFileInfo info(file);
    if (!waitUntilReady(chooser))
        qFatal("the chooser stays busy");
    child<FolderList>(chooser, "Dir1")->open(info.path());
    if (!waitUntilReady(chooser))
        qFatal("the chooser stays busy reading %s", qPrintable(info.path()));
    auto* files = child<FileListBox>(chooser, "File1");
    const QList<int> found = files->rowsReading(info.fileName());
    if (found.size() != 1)
        qFatal("the chooser lists %s %d times", qPrintable(file), int(found.size()));
    files->setCurrentRow(found.first());
    child<QPushButton>(chooser, "Command2")->click();
}

// The mouse wheel turned over widget (at its centre unless at is given), as the window system
// delivers it: a widget that ignores it passes it on to its parent. angleDelta in eighths of a
// degree, 120 a notch; y > 0 away from the user.
inline bool turnWheel(
    QWidget& widget, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {}, std::optional<QPoint> at = {})
{
    const QPoint place = at.value_or(widget.rect().center());
    QWheelEvent wheel(QPointF(place), QPointF(widget.mapToGlobal(place)), QPoint(), angleDelta, Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    // Only a wheel event from the window system travels up to the parents, as QTest's mouse events do.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    return QCoreApplication::instance()->notify(&widget, &wheel);
}

// Waits until what the user asked of the window has run, its files read on the workers.
inline bool settled(const MainWindow& window, int timeoutMs = 20000)
{
    if (QTest::qWaitFor([&window] { return !window.busy(); }, timeoutMs))
        return true;
    QTest::qFail("the main window is still busy", __FILE__, __LINE__);
    return false;
}

// Loads path into the window's surfaces as a drop does, and waits: whether it loaded.
inline bool loadAndWait(MainWindow& window, const QString& path)
{
    bool loaded = false;
    window.loadIntoSurfaces(path, [&loaded](bool done) { loaded = done; });
    return settled(window) && loaded;
}
