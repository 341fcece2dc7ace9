/*
 * Shows one transient text balloon beside a control and takes it away again. Showing it installs
 * the balloon as an event filter on the whole application and starts a one-shot timer; whichever
 * sees its moment first, input or timeout, hides it, and the hide event undoes both.
 */
#include "ui/hint_balloon.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace velmora {

HintBalloon::HintBalloon(QWidget *window)
    : QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Hint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A tooltip's look, from the style.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(4);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void HintBalloon::showAt(QWidget *anchor, const QString &text)
{
    setText(text);
    // As wide as the text's longest line wants, within half the screen and at least the
    // anchor's width.
    const QRect screen = anchor->screen()->availableGeometry();
    const int widest = fontMetrics()
                           .boundingRect(QRect(0, 0, screen.width() / 2, 0), Qt::TextWordWrap, text)
                           .width();
    // With a 4-pixel margin and a 1-pixel frame, text 200 wide gives 200 + 10 + 2 = 212, while
    // text 60 wide is raised to 120.
    const int width = std::max(widest + 2 * (margin() + frameWidth()) + 2, 120);
    resize(width, heightForWidth(width));
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when the balloon is wider than the screen.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - this->width())));
    if (at.y() + height() > screen.bottom() + 1) // no room below: above the control
        at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 2);
    move(at);
    show();
    raise();
    // Installing the filter again while a hint is already up does not double it, and starting the
    // timer again gives the new text its full time.
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.start(ShownMs);
}

bool HintBalloon::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
        hide();
        break;
    default:
        break;
    }
    // The event is only observed, so the key or click that hides the hint still reaches its
    // target.
    return QLabel::eventFilter(watched, event);
}

void HintBalloon::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    QLabel::hideEvent(event);
}

} // namespace velmora
