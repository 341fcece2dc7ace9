#pragma once

#include <QPushButton>

namespace velmora {

// A push button whose caption wraps onto further lines, centred in the button, when it is
// wider than the button. text() is the caption as set; only the drawing differs from QPushButton.
class WrappingButton : public QPushButton
{
public:
    explicit WrappingButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
