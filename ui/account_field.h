#pragma once

#include <QLineEdit>

namespace velmora {

// The one-line account-number field. Emits doubleClicked() after the line edit's own handling
// of a double-click (its word selection), so a handler may replace the text afterwards.
class AccountField : public QLineEdit
{
    Q_OBJECT

public:
    explicit AccountField(const QString &text, QWidget *parent = nullptr);

    // The height at which the field shows a line of its font whole, inside its frame and margins.
    int heightForLine() const;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace velmora
