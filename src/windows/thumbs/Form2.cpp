#include "windows/thumbs/Form2.h"

#include "core/Module1.h"
#include "platform/Platform.h"

Form2::Form2(Module1& module, platform::Platform& platform, Form1& main)
    : module_(module)
    , platform_(platform)
    , main_(main)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    platform_.windowLoaded(*this);
    setWindowTitle(module_.CurrentFolder);
}

Form2::~Form2() = default;
