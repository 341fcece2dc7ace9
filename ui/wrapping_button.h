#pragma once

#include <QPushButton>

namespace velmora {

// A push button whose caption wraps onto further lines, centred in the button, when it is
// wider than the button. text() is the caption as set; only the drawing differs from QPushButton.
class WrappingButton : public QPushButton
{
public:
    explicit WrappingButton(const QString &text, QWidget *parent = nullptr);

    // Where the caption is laid out, in the button's own coordinates: the style's contents
    // rectangle of the button as it stands, unpressed. The caption is centred in it and wraps at
    // its width.
    QRect captionRect() const;

    // How the caption is laid out in captionRect().
    static constexpr int CaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

    // The height at which the button shows its whole caption, wrapped at the given button width.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
