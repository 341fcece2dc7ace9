#include "ui/column_chooser.h"

#include "ui/texts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// The list's rows: one per column, the first column with a cell below its first row selected.
void fillColumns(QTreeWidget &list, const TablePreview &preview)
{
    list.clear();
    QTreeWidgetItem *first = nullptr;
    for (const ColumnPreview &column : preview.columns) {
        QStringList cells;
        for (const QString &cell : column.cells) {
            if (!cell.isEmpty())
                cells.append(cell);
        }
        auto *item =
            new QTreeWidgetItem(&list, {column.letters, column.header, cells.join(u"，"_qs)});
        item->setData(0, Qt::UserRole, column.column);
        if (!first && !cells.isEmpty())
            first = item;
    }
    if (!first && list.topLevelItemCount() > 0)
        first = list.topLevelItem(0);
    list.setCurrentItem(first);
    for (int c = 0; c < list.columnCount(); ++c)
        list.resizeColumnToContents(c);
}

} // namespace

std::optional<ChosenColumn> chooseColumn(QWidget *parent, const QString &shownFile,
                                         const QByteArray &bytes, const QString &fileName,
                                         const TablePreview &preview)
{
    QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("ColumnChooser"));
    dialog.setWindowTitle(text(ui_texts::ChooserTitle));
    auto *layout = new QVBoxLayout(&dialog);

    auto *intro = new QLabel(text(ui_texts::ChooserText).arg(shownFile), &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    QComboBox *sheets = nullptr;
    if (preview.sheets.size() > 1) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(text(ui_texts::ChooserSheet), &dialog));
        sheets = new QComboBox(&dialog);
        sheets->setObjectName(QStringLiteral("Sheet"));
        sheets->addItems(preview.sheets);
        sheets->setCurrentText(preview.sheet);
        row->addWidget(sheets, 1);
        layout->addLayout(row);
    }

    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("Columns"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({text(ui_texts::ChooserColumn), text(ui_texts::ChooserHeader),
                           text(ui_texts::ChooserCells)});
    list->setMinimumWidth(480);
    layout->addWidget(list);
    fillColumns(*list, preview);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton *run = buttons->addButton(text(ui_texts::ChooserRun), QDialogButtonBox::AcceptRole);
    run->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(list, &QTreeWidget::currentItemChanged, run,
                     [run](QTreeWidgetItem *current) { run->setEnabled(current != nullptr); });
    run->setEnabled(list->currentItem() != nullptr);
    if (sheets) {
        QObject::connect(sheets, &QComboBox::currentTextChanged, list,
                         [list, &bytes, &fileName](const QString &sheet) {
                             // A sheet that cannot be read shows no columns to pick.
                             fillColumns(*list, previewTable(bytes, fileName, sheet));
                         });
    }

    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return ChosenColumn{sheets ? sheets->currentText() : preview.sheet,
                        list->currentItem()->data(0, Qt::UserRole).value<qsizetype>()};
}

} // namespace velmora
