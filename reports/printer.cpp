#include "reports/printer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The default printer, else the first one installed; empty without any.
QString installedPrinterName()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        return name;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    return printers.isEmpty() ? QString() : printers.constFirst().printerName();
}

// A condensed face fits more of a column's text at the report's sizes; without
// it the service's own face stays and wide texts are narrowed instead.
QFont reportFont(QFont font)
{
    const QString condensed = QStringLiteral("DejaVu Sans Condensed");
    if (QFontDatabase::hasFamily(condensed))
        font.setFamilies({ condensed });
    return font;
}

} // namespace

PrintError::PrintError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

NoPrinterError::NoPrinterError()
    : PrintError(QStringLiteral("No printer is installed."))
{
}

// The printer is made once the members it reads are.
ReportPrinter::ReportPrinter()
{
    m_printer = makePrinter();
}

ReportPrinter::~ReportPrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

std::unique_ptr<QPrinter> ReportPrinter::makePrinter() const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_pdfPath.isEmpty()) {
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPrinterName(installedPrinterName());
    } else {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfPath);
    }
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setDocName(m_title);
    return printer;
}

void ReportPrinter::setPdfOutput(const QString &path)
{
    if (m_painter.isActive())
        m_painter.end();
    m_pdfPath = path;
    m_printer = makePrinter();
}

QString ReportPrinter::Title() const
{
    return m_title;
}

void ReportPrinter::setTitle(const QString &title)
{
    m_title = title;
}

void ReportPrinter::BeginDoc()
{
    if (m_painter.isActive())
        m_painter.end();
    // Without a printer QPrinter quietly falls back to PDF output with no
    // file, which can only fail: say what is missing instead.
    if (m_pdfPath.isEmpty() && installedPrinterName().isEmpty())
        throw NoPrinterError();
    m_printer = makePrinter();
    if (!m_painter.begin(m_printer.get()))
        throw PrintError(QStringLiteral("The printer could not start the document."));
    m_painter.setFont(reportFont(m_painter.font()));
    setFontSize(m_fontSize);
}

bool ReportPrinter::Printing() const
{
    return m_painter.isActive();
}

int ReportPrinter::PageWidth() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int ReportPrinter::PageHeight() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

void ReportPrinter::NewPage()
{
    requireDocument();
    if (!m_printer->newPage())
        throw PrintError(QStringLiteral("The printer could not start a new page."));
}

void ReportPrinter::EndDoc()
{
    if (m_painter.isActive())
        m_painter.end();
}

void ReportPrinter::setFontSize(double size)
{
    m_fontSize = size;
    if (!m_painter.isActive())
        return;
    QFont font = m_painter.font();
    font.setPointSizeF(size * 72.0 / 96.0);
    m_painter.setFont(font);
}

double ReportPrinter::TextWidth(const QString &text) const
{
    requireDocument();
    return metrics().horizontalAdvance(text);
}

double ReportPrinter::TextHeight(const QString &) const
{
    requireDocument();
    return metrics().height();
}

void ReportPrinter::FillText(const QRectF &rect, const QString &text)
{
    requireDocument();
    // Leading alignment in both directions, whatever the text's direction: the
    // reports rely on every text starting at its given point.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    const double natural = metrics().horizontalAdvance(text);
    // Half a dot of slack: callers round the width they measured.
    if (natural <= rect.width() + 0.5) {
        m_painter.drawText(rect, flags, text);
        return;
    }
    m_painter.save();
    m_painter.translate(rect.topLeft());
    m_painter.scale(rect.width() / natural, 1.0);
    m_painter.drawText(QRectF(0, 0, natural, rect.height()), flags, text);
    m_painter.restore();
}

QRectF ReportPrinter::paintRectPoints() const
{
    return m_printer->pageLayout().paintRect(QPageLayout::Point);
}

QFontMetricsF ReportPrinter::metrics() const
{
    return QFontMetricsF(m_painter.font(), m_printer.get());
}

void ReportPrinter::requireDocument() const
{
    if (!m_painter.isActive())
        throw PrintError(QStringLiteral("No document has been started."));
}

DocumentGuard::~DocumentGuard()
{
    m_printer.EndDoc();
}
