// The .xlsx reader of a build without the zip library: every workbook is refused, saying why.
#include "lists/texts.h"
#include "lists/xlsx.h"

namespace velmora {

struct XlsxSheet::Data
{
};

XlsxSheet::XlsxSheet(std::unique_ptr<Data> data) : d(std::move(data)) {}

XlsxSheet::~XlsxSheet() = default;

bool canReadXlsx()
{
    return false;
}

std::unique_ptr<XlsxSheet> XlsxSheet::open(const QByteArray &, const QString &, QString &error,
                                           const XlsxLimits &)
{
    error = QString::fromUtf16(list_texts::XlsxUnavailable);
    return nullptr;
}

QString XlsxSheet::name() const
{
    return {};
}

bool XlsxSheet::scan(const CellSink &, QString &error)
{
    error = QString::fromUtf16(list_texts::XlsxUnavailable);
    return false;
}

} // namespace velmora
