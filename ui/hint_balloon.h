#pragma once

#include <QLabel>
#include <QTimer>

namespace velmora {

// A short word at a control, as a tooltip shows one: a small frameless balloon just below it,
// kept on the control's screen, gone at the next key, click or wheel anywhere in the program or
// after a few seconds. It takes no focus and changes nothing else. Its object name is "Hint".
class HintBalloon : public QLabel
{
public:
    explicit HintBalloon(QWidget *window);

    // How long a hint stays when nothing happens.
    static constexpr int ShownMs = 8000;

    // Shows text below anchor, replacing any hint shown.
    void showAt(QWidget *anchor, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
};

} // namespace velmora
