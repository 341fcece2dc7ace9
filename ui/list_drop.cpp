/*
 * Turns a file drop into list text for a batch, or into a message saying why there is none. The
 * event filter accepts URL drops and passes them to the handler from the event loop; the reading
 * functions check the file, load its bytes and parse them. A table with no recognisable account
 * column keeps its bytes, so a second parse on a chosen column needs no second read of the file.
 */
#include "ui/list_drop.h"

#include "ui/texts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

} // namespace

DroppedList readDroppedList(const QList<QUrl> &urls)
{
    DroppedList dropped;
    if (urls.size() != 1) {
        dropped.message = text(ui_texts::DropSeveral);
        return dropped;
    }
    // A URL that is not a local file gives an empty path here; it is then shown as the URL itself
    // and reported as not found.
    const QString path = urls.first().toLocalFile();
    const QString shown =
        path.isEmpty() ? urls.first().toDisplayString() : QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        dropped.message = text(ui_texts::DropNotFound).arg(shown);
        return dropped;
    }
    if (info.isDir()) {
        dropped.message = text(ui_texts::DropFolder).arg(shown);
        return dropped;
    }
    if (!isListFileName(path)) {
        dropped.message = text(ui_texts::DropNotList).arg(shown);
        return dropped;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Two failures are caught: a file that never opened, and one that opened but failed while
    // being read, whose partial bytes must not be parsed as a list.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        dropped.message = text(ui_texts::DropUnreadable).arg(shown, file.errorString());
        return dropped;
    }
    dropped.shown = shown;
    dropped.path = path;
    dropped.bytes = std::move(bytes);
    DroppedList read = readDroppedColumn(dropped, {});
    if (read.noAccountColumn)
        return read;
    // Kept only while the user may still pick a column.
    read.bytes.clear();
    return read;
}

DroppedList readDroppedColumn(const DroppedList &table, const ListOptions &options)
{
    DroppedList dropped;
    dropped.shown = table.shown;
    const ListRead list = readAccountList(table.bytes, table.path, options);
    if (!list.ok) {
        dropped.message = list.noAccountColumn
                              ? text(ui_texts::DropNoAccountColumn).arg(table.shown)
                              : text(ui_texts::DropUnreadable).arg(table.shown, list.error);
        // Only a failure without a requested column offers the choice; if a column was named and
        // still not found, the caller gets just the message.
        dropped.noAccountColumn = list.noAccountColumn && options.requestedColumn.isEmpty();
        if (dropped.noAccountColumn) {
            dropped.path = table.path;
            dropped.bytes = table.bytes;
        }
        return dropped;
    }
    dropped.ok = true;
    dropped.text = list.text;
    return dropped;
}

ListDrop::ListDrop(QWidget *window, const QList<QWidget *> &alsoOn, Handler dropped)
    : QObject(window), m_dropped(std::move(dropped))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget *widget : alsoOn)
        widget->installEventFilter(this);
}

bool ListDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData()->hasUrls())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasUrls())
            break;
        drop->acceptProposedAction();
        // The URLs are copied now because the mime data need not outlive the drop event. With this
        // object as the timer's context, the handler is not called if the object is destroyed
        // first.
        QTimer::singleShot(0, this, [this, urls = drop->mimeData()->urls()] { m_dropped(urls); });
        // Returning true keeps the watched widget from also handling the drop itself.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
