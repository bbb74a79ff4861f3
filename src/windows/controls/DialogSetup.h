#pragma once

#include <QString>
#include <Qt>

class QDialog;
class QSizeF;

// What Esc does in a fixed dialog: Qt's own answer (or the dialog's), or nothing at all.
enum class DialogEscape {
    Kept,
    Swallowed,
};

// The start every fixed-size dialog shares, in this order: its name, a fixed frame with a close box
// (and extraHints) around innerTwips, its title unless empty (Load gives it then), the Esc filter.
void prepareFixedDialog(QDialog& dialog, const char* objectName, const QSizeF& innerTwips,
    const QString& title, DialogEscape escape, Qt::WindowFlags extraHints = {});
