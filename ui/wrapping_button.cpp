#include "ui/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora {

WrappingButton::WrappingButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // A window's buttons are never its default: Enter does not press them.
    setAutoDefault(false);
    setDefault(false);
}

QRect WrappingButton::captionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

int WrappingButton::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setWidth(width);
    const QRect caption = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Laid out from the top: the height of the text does not depend on where it is centred.
    constexpr int flags = (CaptionFlags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, caption.width(), 1 << 16), flags, text()).height();
    return textHeight + option.rect.height() - caption.height();
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // The style draws the bevel and the focus frame; the caption is drawn here because the
    // style's button label never wraps.
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect textRect = captionRect();
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    style()->drawItemText(&painter, textRect, CaptionFlags, option.palette, isEnabled(), caption,
                          QPalette::ButtonText);
}

} // namespace velmora
