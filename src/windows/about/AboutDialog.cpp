/*
 * Builds a fixed-size dialog with the program's icon, title and version, from which a system
 * information program can be started. The constructor lays out the controls from the twip table
 * Design, through helpers that create, name and place them. It then calls onLoad(), which fills in
 * the texts that depend on the running program. After that the buttons drive it: OK and plain Esc
 * meet in onOkClicked(), while the other button looks its program up through Platform's registry
 * and file test.
 */
#include "windows/about/AboutDialog.h"

#include "core/SystemInfo.h"
#include "platform/Icon.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "windows/about/SeparatorLine.h"
#include "windows/controls/DialogSetup.h"
#include "windows/controls/PictureBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

struct LineEnds
{
    QPointF from;
    QPointF to;
};

// The dialog's inner size and its controls' places, in twips.
constexpr struct
{
    QSizeF inner { 5730, 3555 };
    // At 96 DPI 540 twips are 36 pixels: the 32-pixel icon plus a border of 2 on each side.
    QRectF icon { 240, 240, 540, 540 };
    QRectF title { 1050, 240, 3885, 480 };
    QRectF version { 1050, 780, 3885, 225 };
    QRectF description { 1050, 1125, 3885, 1170 };
    // An etched line: a grey one with a white one a pixel below.
    LineEnds greyLine { { 90, 2445 }, { 5654, 2445 } };
    LineEnds whiteLine { { 105, 2460 }, { 5654, 2460 } };
    QRectF disclaimer { 255, 2625, 3870, 825 };
    // Both edges are rounded to pixels: at 96 DPI the left is 4260 / 15 = 284 and the right 5570 /
    // 15 = 371.3, so the button is 87 pixels wide.
    QRectF ok { 4260, 2625, 1310, 345 };
    QRectF systemInfo { 4260, 3075, 1310, 345 };
} Design;

constexpr QStringView SysInfoUnavailable = u"現時点ではｼｽﾃﾑ情報を使用できません";

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRectF& twips, bool black)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    // Without black the label keeps the text colour it inherits.
    if (black) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
    platform::setGeometry(*label, twips);
    return label;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, const QRectF& twips)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    platform::setGeometry(*button, twips);
    return button;
}

SeparatorLine* addLine(
    QWidget* parent, const char* name, const QPointF& from, const QPointF& to, int width, const QColor& color)
{
    auto* line = new SeparatorLine(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setEnds(from, to, width);
    line->setColor(color);
    return line;
}

} // namespace

AboutDialog::AboutDialog(platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , platform_(platform)
{
    // As a dialog owned by the main window it stays out of the task bar; OK answers Esc.
    prepareFixedDialog(*this, "frmAbout", Design.inner, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), DialogEscape::Kept,
        Qt::WindowSystemMenuHint);

    auto* iconPicture = new PictureBox(this);
    iconPicture->setObjectName(QStringLiteral("picIcon"));
    platform::setGeometry(*iconPicture, Design.icon);
    // A raised-style border two pixels wide: with the 32-pixel icon the box keeps its 540 twips.
    iconPicture->setLineWidth(2);
    iconPicture->setAutoSize(true);
    iconPicture->setPicture(platform::programIconImage(32));
    iconPicture->setFocusPolicy(Qt::StrongFocus);
    // It takes the focus: a screen reader says what it is.
    iconPicture->setAccessibleName(platform::Platform::applicationTitle() + QStringLiteral("のアイコン"));

    // onLoad() replaces this text and the version's before the constructor returns; the
    // description and disclaimer keep theirs.
    titleLabel_ = addLabel(this, "lblTitle", QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ﾀｲﾄﾙ"), Design.title, true);
    versionLabel_ = addLabel(this, "lblVersion", QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), Design.version, false);
    addLabel(this, "lblDescription", QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの説明"), Design.description, true);
    addLine(this, "Line1_1", Design.greyLine.from, Design.greyLine.to, 1, QColor(128, 128, 128));
    // Created after the grey line, so Qt stacks it on top where the two overlap.
    addLine(this, "Line1_0", Design.whiteLine.from, Design.whiteLine.to, 2, Qt::white);
    addLabel(this, "lblDisclaimer", QStringLiteral("警告: ..."), Design.disclaimer, true);
    okButton_ = addButton(this, "cmdOK", QStringLiteral("OK"), Design.ok);
    auto* systemInfoButton
        = addButton(this, "cmdSysInfo", QStringLiteral("ｼｽﾃﾑ情報(&S)..."), Design.systemInfo);
    // Enter presses OK unless another push button has the focus, as buttons in a QDialog are
    // auto-default.
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &AboutDialog::onOkClicked);
    connect(systemInfoButton, &QPushButton::clicked, this, &AboutDialog::onSystemInfoClicked);

    // Tab goes from OK to the icon, then to system information; by order of creation the icon
    // would come first.
    setTabOrder(okButton_, iconPicture);
    setTabOrder(iconPicture, systemInfoButton);
    okButton_->setFocus();

    // Must come after the labels are made, since it writes through titleLabel_ and versionLabel_.
    onLoad();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::onLoad()
{
    setWindowTitle(platform::Platform::applicationTitle() + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    const platform::ApplicationVersion version = platform_.applicationVersion();
    // Each arg() fills the lowest-numbered marker left, so 1, 2 and 3 give "1.2.3".
    versionLabel_->setText(
        QStringLiteral("ﾊﾞｰｼﾞｮﾝ %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision));
    titleLabel_->setText(platform::Platform::applicationTitle());
}

void AboutDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc presses OK, the cancel button, rather than only rejecting the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        okButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutDialog::onOkClicked()
{
    // OK ends with the same result as the close box, so a caller cannot tell them apart.
    done(QDialog::Rejected);
}

void AboutDialog::onSystemInfoClicked()
{
    const std::optional<QString> program = systemInfoProgram(
        platform_.registry(), [this](const QString& path) { return platform_.fileExists(path); });
    // With no program found, startProgram() is not called; that case and a failed start both lead
    // to the message below.
    if (program && platform_.startProgram(*program))
        return;
    platform_.messageBox(SysInfoUnavailable.toString(), QString(), platform::MessageIcon::None,
        platform::MessageButtons::Ok, this);
}
