/*
 * Stops Esc presses that reach the dialog before QDialog's own key handling would reject it; other
 * events pass through.
 */
#include "windows/controls/EscapeFilter.h"

#include <QKeyEvent>

EscapeFilter::EscapeFilter(QObject& dialog)
    : QObject(&dialog)
{
    dialog.installEventFilter(this);
}

bool EscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return false;
}
