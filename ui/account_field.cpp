#include "ui/account_field.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <limits>

namespace velmora {

AccountField::AccountField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    // The field has no length limit: a pasted text goes in whole, however long.
    setMaxLength(std::numeric_limits<int>::max());
}

int AccountField::heightForLine() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    // The line edit centres a line this tall in its contents and clips it there.
    const int line = std::max(fontMetrics().height(), fontMetrics().boundingRect(text()).height());
    return line + height() - contents.height();
}

void AccountField::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace velmora
