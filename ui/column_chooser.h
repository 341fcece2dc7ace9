#pragma once

#include "lists/table_preview.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace velmora {

// The column (and a workbook's sheet) a user picked for a table's accounts.
struct ChosenColumn
{
    QString sheet;        // empty for a text table
    qsizetype column = 0; // from 0
};

// Asks which column of a dropped table holds the accounts, in a small modal dialog over parent
// (object name "ColumnChooser"): each column with its letters, its first row and the cells
// below, and for a workbook of several sheets a choice of the sheet, whose columns then show.
// The first sheet shown is preview's. Nothing when the user cancels.
std::optional<ChosenColumn> chooseColumn(QWidget *parent, const QString &shownFile,
                                         const QByteArray &bytes, const QString &fileName,
                                         const TablePreview &preview);

} // namespace velmora
