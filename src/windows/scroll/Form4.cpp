#include "windows/scroll/Form4.h"

#include "core/Module1.h"
#include "platform/Platform.h"

Form4::Form4(Module1& module, platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , module_(module)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form4"));
    platform_.windowLoaded(*this);
    setWindowTitle(module_.SelectedFile);
}

Form4::~Form4() = default;
