/*
 * Names the dialog and hands it to the platform's windowLoaded before setting a title made from
 * the application's.
 */
#include "windows/about/frmAbout.h"

#include "platform/Platform.h"

frmAbout::frmAbout(platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , platform_(platform)
{
    setObjectName(QStringLiteral("frmAbout"));
    platform_.windowLoaded(*this);
    setWindowTitle(platform::Platform::applicationTitle() + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
}

frmAbout::~frmAbout() = default;
