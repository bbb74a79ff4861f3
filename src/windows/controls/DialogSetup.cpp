/*
 * Applies the shared setup to a dialog in one call.
 */
#include "windows/controls/DialogSetup.h"

#include "platform/Window.h"
#include "windows/controls/EscapeFilter.h"

#include <QDialog>
#include <QSizeF>

void prepareFixedDialog(QDialog& dialog, const char* objectName, const QSizeF& innerTwips,
    const QString& title, DialogEscape escape, Qt::WindowFlags extraHints)
{
    dialog.setObjectName(QString::fromLatin1(objectName));
    platform::makeFixedDialog(dialog, innerTwips, extraHints);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    // The filter makes itself a child of the dialog, which deletes it, so no pointer is kept.
    if (escape == DialogEscape::Swallowed)
        new EscapeFilter(dialog);
}
