/*
 * Grabs a window as a pixmap and paints it at the top left of one page, telling a missing default
 * printer apart from a failed job.
 */
#include "platform/Platform.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace platform {

PrintResult Platform::printWindowImage(QWidget& window)
{
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull())
        return PrintResult::NoPrinter;

    const QPixmap image = window.grab();
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    printer.setDocName(applicationTitle());
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintResult::Failed;
    // The window's image at its size on screen, made smaller only if it does not fit the page.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Printer pixels per screen pixel: 1200 dpi against 96 gives 12.5, so a window 800 wide takes
    // 10000.
    const double screenToPrinter = printer.resolution() / double(window.logicalDpiX());
    // On a high-density screen the grab has more pixels than the window's logical size; dividing
    // by the ratio undoes that.
    QSizeF size = QSizeF(image.size() / image.devicePixelRatio()) * screenToPrinter;
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(QPointF(0, 0), size), image, QRectF(image.rect()));
    return painter.end() ? PrintResult::Printed : PrintResult::Failed;
}

} // namespace platform
