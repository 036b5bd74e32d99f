#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <memory>
#include <stdexcept>

class QPrinter;

// A failure of the printing service: no printer, or a document that cannot start.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString &message);
};

// No PDF file chosen and no printer to print on: nothing was printed at all.
class NoPrinterError : public PrintError
{
public:
    NoPrinterError();
};

// The few printing operations the reports use, over QPrinter and QPainter, on
// US letter paper. Positions and sizes are in the dots of the printable page.
// Font sizes are in 1/96 inch, the unit the report columns are laid out for.
// Each document gets a printer of its own, so a document that failed to start
// leaves nothing behind that stops the next one.
class ReportPrinter
{
public:
    ReportPrinter();
    ~ReportPrinter(); // ends a document still open

    // Print into a PDF file instead of the current printer; an empty path goes
    // back to the printer.
    void setPdfOutput(const QString &path);

    QString Title() const;
    void setTitle(const QString &title);

    // Starts a document with its first page open. A document left open by a
    // report that failed is ended first. Throws PrintError, also when no
    // printer is installed and no PDF file is chosen.
    void BeginDoc();
    bool Printing() const;
    int PageWidth() const;
    int PageHeight() const;
    void NewPage();
    void EndDoc();

    void setFontSize(double size);
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;
    // Draws the text from the rectangle's top-left corner: one line, never
    // cut; a text wider than the rectangle is narrowed to its width.
    void FillText(const QRectF &rect, const QString &text);

    // The printable page within the sheet, in points (1/72 inch).
    QRectF paintRectPoints() const;

private:
    // A fresh printer for the chosen output.
    std::unique_ptr<QPrinter> makePrinter() const;
    void requireDocument() const;
    QFontMetricsF metrics() const;

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QString m_title;
    QString m_pdfPath;
    double m_fontSize = 11;
};

// Ends the printer's document when the scope is left, also by an exception, so
// that a report failing part-way leaves the printer ready for the next one.
class DocumentGuard
{
public:
    explicit DocumentGuard(ReportPrinter &printer)
        : m_printer(printer)
    {
    }
    ~DocumentGuard();
    DocumentGuard(const DocumentGuard &) = delete;
    DocumentGuard &operator=(const DocumentGuard &) = delete;

private:
    ReportPrinter &m_printer;
};
