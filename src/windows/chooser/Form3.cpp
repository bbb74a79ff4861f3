#include "windows/chooser/Form3.h"

#include "core/Module1.h"
#include "platform/Platform.h"

Form3::Form3(Module1& module, platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , module_(module)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form3"));
    platform_.windowLoaded(*this);
    setWindowTitle(QStringLiteral("フォルダ選択"));
}

Form3::~Form3() = default;
