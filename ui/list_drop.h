#pragma once

#include "lists/list_file.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace velmora {

// A list file dropped: the text the batch takes as pasted, or the message that says why there
// is none.
struct DroppedList
{
    bool ok = false;
    QString text;
    QString message;
    QString shown; // the file, as the user is shown it (native separators); empty: none
    // A table whose account column the default rule cannot tell: the file's path and bytes, for
    // readDroppedColumn() once the user has picked one (message then says why none was found).
    bool noAccountColumn = false;
    QString path;
    QByteArray bytes;
};

// Reads what was dropped: exactly one local file, a .txt, .csv, .tsv or .xlsx, read by the list
// rules (its account column by the default rule). Several files, a folder, any other file or one
// that cannot be read give the message.
DroppedList readDroppedList(const QList<QUrl> &urls);

// Reads a dropped table again on the column (and sheet) the user named: options as
// readAccountList() takes them. The same message as readDroppedList() when it cannot.
DroppedList readDroppedColumn(const DroppedList &table, const ListOptions &options);

// Takes files dropped on a window and on the widgets given (which would take them otherwise),
// and hands each drop on once the drop is over, so the program that dragged is not kept waiting.
// Drops are input: a window that holds input off during a command refuses them before they come
// here.
class ListDrop : public QObject
{
public:
    using Handler = std::function<void(const QList<QUrl> &urls)>;

    ListDrop(QWidget *window, const QList<QWidget *> &alsoOn, Handler dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_dropped;
};

} // namespace velmora
