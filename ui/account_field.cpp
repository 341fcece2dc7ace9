#include "ui/account_field.h"

#include <limits>

namespace velmora {

AccountField::AccountField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    // The field has no length limit: a pasted text goes in whole, however long.
    setMaxLength(std::numeric_limits<int>::max());
}

void AccountField::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace velmora
