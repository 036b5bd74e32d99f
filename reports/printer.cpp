#include "reports/printer.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

PrintError::PrintError(const QString &message) : std::runtime_error(message.toStdString()) {}

ReportPrinter::ReportPrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

ReportPrinter::~ReportPrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

void ReportPrinter::setPdfOutput(const QString &path)
{
    m_pdfPath = path;
    if (path.isEmpty()) {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(QPrinterInfo::defaultPrinterName());
    } else {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(path);
    }
}

QString ReportPrinter::pdfOutput() const
{
    return m_pdfPath;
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
    if (m_printer->outputFormat() == QPrinter::NativeFormat && m_printer->printerName().isEmpty()) {
        const QString name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            throw PrintError(QStringLiteral("No printer is installed."));
        m_printer->setPrinterName(name);
    }
    m_printer->setDocName(m_title);
    if (!m_painter.begin(m_printer.get()))
        throw PrintError(QStringLiteral("The printer could not start the document."));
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

double ReportPrinter::fontSize() const
{
    return m_fontSize;
}

double ReportPrinter::TextWidth(const QString &text) const
{
    requireDocument();
    return QFontMetricsF(m_painter.font(), m_printer.get()).horizontalAdvance(text);
}

double ReportPrinter::TextHeight(const QString &) const
{
    requireDocument();
    return QFontMetricsF(m_painter.font(), m_printer.get()).height();
}

void ReportPrinter::FillText(const QRectF &rect, const QString &text)
{
    requireDocument();
    // Leading alignment in both directions, whatever the text's direction: the
    // reports rely on every text starting at its given point.
    m_painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                       text);
}

QRectF ReportPrinter::paintRectPoints() const
{
    return m_printer->pageLayout().paintRect(QPageLayout::Point);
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
